import type { SupportedStorage } from "@supabase/supabase-js";
import { bridge } from "./bridge";

// The backend session lives in the system keyring, never in the web view's storage files. When the keyring
// cannot keep it, it is kept in memory for this run only.
export function keyringStorage(): SupportedStorage {
  const memory = new Map<string, string>();
  return {
    async getItem(key) {
      if (memory.has(key)) return memory.get(key) ?? null;
      try {
        return await bridge().authStorage.get(key);
      } catch {
        return null;
      }
    },
    async setItem(key, value) {
      try {
        await bridge().authStorage.set(key, value);
        memory.delete(key);
      } catch {
        memory.set(key, value);
      }
    },
    async removeItem(key) {
      memory.delete(key);
      try {
        await bridge().authStorage.remove(key);
      } catch {
        // Nothing was stored, or the keyring is unreachable: either way no session is kept here.
      }
    },
  };
}
