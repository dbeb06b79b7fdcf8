import type { SupportedStorage } from "@supabase/supabase-js";
import { bridge } from "./bridge";

// The backend session lives in the system keyring, never in the web view's storage files. When the keyring
// cannot keep it, it is kept in memory for this run only.
//
// This page is the only writer of its items, so what it read or wrote stays true while it lives: each item is read
// from the keyring once, and the backend client, which reads its session again for every check and token use,
// answers from memory. A read the keyring failed is tried again next time.
export function keyringStorage(): SupportedStorage {
  const values = new Map<string, Promise<string | null>>();
  const keep = (key: string, value: string | null) => values.set(key, Promise.resolve(value));
  return {
    getItem(key) {
      const known = values.get(key);
      if (known !== undefined) return known;
      const read: Promise<string | null> = bridge()
        .authStorage.get(key)
        .catch(() => {
          if (values.get(key) === read) values.delete(key);
          return null;
        });
      values.set(key, read);
      return read;
    },
    async setItem(key, value) {
      keep(key, value);
      await bridge().authStorage.set(key, value).catch(() => undefined);
    },
    async removeItem(key) {
      keep(key, null);
      // Nothing was stored, or the keyring is unreachable: either way no session is kept here.
      await bridge().authStorage.remove(key).catch(() => undefined);
    },
  };
}
