import { backendClient, backendConfigured } from "../shell/backend";
import { sessionUserId } from "./session";

export const PHONE_COPIES_KEY = "quorvane:mac-copies-queue";

// The digest-list rule: texts only, trimmed and lower-cased, exactly 64 hex digits, first occurrence kept.
export function cleanDigests(values: unknown): string[] {
  if (!Array.isArray(values)) return [];
  const kept = new Set<string>();
  for (const value of values) {
    if (typeof value !== "string") continue;
    const digest = value.trim().toLowerCase();
    if (/^[0-9a-f]{64}$/.test(digest)) kept.add(digest);
  }
  return [...kept];
}

function readQueue(): string[] {
  try {
    const text = window.localStorage.getItem(PHONE_COPIES_KEY);
    return text === null ? [] : cleanDigests(JSON.parse(text));
  } catch {
    return [];
  }
}

// An empty queue is no key at all.
function writeQueue(digests: string[]): void {
  try {
    if (digests.length === 0) window.localStorage.removeItem(PHONE_COPIES_KEY);
    else window.localStorage.setItem(PHONE_COPIES_KEY, JSON.stringify(digests));
  } catch {
    // Storage refused: the digests are recorded again with the next phone import.
  }
}

// Sends and listings run side by side, so the queue is re-read as it stands before it is changed: a send drops
// only what it delivered, a failed send adds what it carried.
function dropDelivered(sent: string[]): void {
  const delivered = new Set(sent);
  writeQueue(readQueue().filter((digest) => !delivered.has(digest)));
}

function keepUndelivered(unsent: string[]): void {
  writeQueue(cleanDigests([...readQueue(), ...unsent]));
}

async function send(digests: string[]): Promise<boolean> {
  if (!backendConfigured()) return false;
  try {
    if ((await sessionUserId()) === null) return false;
    const { error } = await backendClient().rpc("record_mac_copies", { p_fingerprints: digests });
    return error === null;
  } catch {
    return false;
  }
}

// Records that these files now have a copy on this computer, with whatever waited in the queue.
export async function recordPhoneCopies(digests: readonly unknown[]): Promise<void> {
  const fresh = cleanDigests(digests);
  if (fresh.length === 0) return;
  const joined = cleanDigests([...readQueue(), ...fresh]);
  if (await send(joined)) dropDelivered(joined);
  else keepUndelivered(joined);
}

export async function flushPhoneCopies(): Promise<void> {
  const queued = readQueue();
  if (queued.length === 0) return;
  if (await send(queued)) dropDelivered(queued);
}
