const HOME = "/home";

function hasControl(text: string): boolean {
  return /[\u0000-\u001f\u007f]/.test(text);
}

function safeLocalText(text: string): boolean {
  return text.startsWith("/") && !text.startsWith("//") && !hasControl(text) && !text.includes("\\");
}

function decoded(text: string): string | null {
  try {
    return decodeURIComponent(text);
  } catch {
    return null;
  }
}

function underApi(pathname: string): boolean {
  const lower = pathname.toLowerCase();
  return lower === "/api" || lower.startsWith("/api/");
}

function splitOwnSuffix(value: string): string {
  const at = value.search(/[?#]/);
  return at < 0 ? "" : value.slice(at);
}

// Where a successful sign-in leads: the "next" value when it stays on this origin, else "/home". The address's
// own fragment is kept when the destination has none.
export function destinationAfterSignIn(next: string | null, fragment: string, origin: string): string {
  const destination = acceptedNext(next, origin) ?? HOME;
  if (destination.includes("#")) return destination;
  if (fragment.startsWith("#") && fragment.length > 1 && !hasControl(fragment) && !fragment.includes("://")) {
    return destination + fragment;
  }
  return destination;
}

function acceptedNext(next: string | null, origin: string): string | null {
  if (next === null || !safeLocalText(next)) return null;
  let resolved: URL;
  let base: URL;
  try {
    base = new URL(origin);
    resolved = new URL(next, base);
  } catch {
    return null;
  }
  // URL.origin is "null" for the app's own scheme, so compare its parts.
  if (resolved.protocol !== base.protocol || resolved.host !== base.host) return null;
  const path = decoded(resolved.pathname);
  const query = decoded(resolved.search);
  const hash = decoded(resolved.hash);
  if (path === null || query === null || hash === null) return null;
  if (!safeLocalText(path) || hasControl(query) || hasControl(hash)) return null;
  if (query.includes("\\") || hash.includes("\\")) return null;
  if (underApi(resolved.pathname) || underApi(path)) return null;
  if (resolved.pathname === "/") return null;
  return resolved.pathname + splitOwnSuffix(next);
}
