import { phoneSource } from "../shell/signInInput";

// The first run is done once this key holds "desktop" or "browser"; any other value counts as unset.
export const FIRST_RUN_KEY = "quorvane_onboarded";
// Where the user came from, set by the website before the download; never set by these pages.
export const PHONE_ORIGIN_COOKIE = "quorvane_src";

export function firstRunDone(): boolean {
  try {
    const value = window.localStorage.getItem(FIRST_RUN_KEY);
    return value === "desktop" || value === "browser";
  } catch {
    return false;
  }
}

export function markFirstRunDone(): void {
  try {
    window.localStorage.setItem(FIRST_RUN_KEY, "desktop");
  } catch {
    // A window without storage simply shows the first run again.
  }
}

function cookieValue(name: string): string | null {
  for (const part of document.cookie.split(";")) {
    const separator = part.indexOf("=");
    if (separator < 0 || part.slice(0, separator).trim() !== name) continue;
    try {
      return decodeURIComponent(part.slice(separator + 1));
    } catch {
      return part.slice(separator + 1);
    }
  }
  return null;
}

// The window keeps no cookie for the app's own scheme, so this is usually false; reading must never fail.
export function openedFromPhone(): boolean {
  try {
    return phoneSource(cookieValue(PHONE_ORIGIN_COOKIE));
  } catch {
    return false;
  }
}

export function clearPhoneOrigin(): void {
  try {
    document.cookie = `${PHONE_ORIGIN_COOKIE}=; max-age=0; path=/; samesite=lax`;
  } catch {
    // Nothing to clear where cookies are not kept.
  }
}
