import { call } from "./call";
import type { Result } from "./result";
import type { DesktopDevice, ReplacedSigningKey, SigningKeyStatus } from "./types";

export function signingKeyStatus(): Promise<Result<SigningKeyStatus | null>> {
  return call("signing_key_status");
}

// The first signed proof makes the key: whoever shows its status is told to read it again.
const keyUsers = new Set<() => void>();

export function onSigningKeyUsed(listener: () => void): () => void {
  keyUsers.add(listener);
  return () => keyUsers.delete(listener);
}

export function signingKeyUsed(): void {
  for (const listener of [...keyUsers]) listener();
}

// Null when the user kept the current key.
export function replaceSigningKey(): Promise<Result<ReplacedSigningKey | null>> {
  return call("replace_signing_key");
}

// Used only by the device registration.
export function desktopDevice(): Promise<Result<DesktopDevice>> {
  return call("desktop_device");
}
