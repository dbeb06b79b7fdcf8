import { createClient, processLock, type SupabaseClient } from "@supabase/supabase-js";
import { bridge, isDesktop } from "../platform/bridge";
import { keyringStorage } from "../platform/keyringStorage";
import { SIGN_IN_UNAVAILABLE } from "./signInInput";

export const SESSION_KEY = "zizarodudava-desktop-auth";

let storage = keyringStorage();
let client: SupabaseClient | null = null;

export function backendConfigured(): boolean {
  return isDesktop() && bridge().backend !== null;
}

// The one backend client of the window, made on first use from the build's settings. The window shows one page at
// a time, so the client's session lock need not reach other tabs: a lock within the page spares each session
// read the Web Lock's round trip through the window's process.
export function backendClient(): SupabaseClient {
  if (client !== null) return client;
  const settings = isDesktop() ? bridge().backend : null;
  if (settings === null) throw new Error(SIGN_IN_UNAVAILABLE);
  client = createClient(settings.url, settings.key, {
    auth: {
      storageKey: SESSION_KEY,
      storage,
      persistSession: true,
      autoRefreshToken: true,
      detectSessionInUrl: false,
      lock: processLock,
    },
  });
  return client;
}

// Ends the session everywhere, then here; failures are ignored, the route changes in any case.
export async function endSession(): Promise<void> {
  if (!backendConfigured()) return;
  const auth = backendClient().auth;
  await auth.signOut({ scope: "global" }).catch(() => undefined);
  await auth.signOut({ scope: "local" }).catch(() => undefined);
  await storage.removeItem(SESSION_KEY);
}

// For tests that start each case with a fresh window.
export function forgetBackendClient(): void {
  client = null;
  storage = keyringStorage();
}
