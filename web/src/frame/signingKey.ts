import type { Result } from "../data/result";
import type { SigningKeyStatus } from "../data/types";

export const NO_KEY_YET =
  "No signing key yet. One is made on this computer when it first signs a seal or a proof.";
export const KEY_STATUS_UNAVAILABLE = "Signing key status is unavailable right now.";
export const KEY_REPLACED =
  "Signing key replaced. Proofs you already sent stay verifiable: each one carries the public key that signed it. New proofs are signed with the new key.";
export const KEY_NOT_REPLACED = "The signing key could not be replaced.";

const STORE_LABELS: Record<string, string> = {
  protected: "Keyring, this computer only",
  legacy: "Keyring (login)",
  credentialManager: "Credential Manager",
};

// A store this page does not know is shown by its own name rather than hidden.
export function storeLabel(store: string): string {
  return Object.hasOwn(STORE_LABELS, store) ? STORE_LABELS[store] : store;
}

const SHORTEN_ABOVE = 14;

export function shortAddress(address: string): string {
  return address.length > SHORTEN_ABOVE ? `${address.slice(0, 8)}…${address.slice(-4)}` : address;
}

export function keyLine(status: SigningKeyStatus | null): string {
  return status === null ? NO_KEY_YET : `${shortAddress(status.address)} · ${storeLabel(status.store)}`;
}

// The panel's status of the key: not read yet, or the answer of the last read.
export type KeyState = { read: false } | { read: true; answer: Result<SigningKeyStatus | null> };

export function showsAKey(state: KeyState): boolean {
  return state.read && state.answer.ok && state.answer.value !== null;
}
