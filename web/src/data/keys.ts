import { call } from "./call";
import type { Result } from "./result";
import type { DesktopDevice, ReplacedSigningKey, SigningKeyStatus } from "./types";

export function signingKeyStatus(): Promise<Result<SigningKeyStatus | null>> {
  return call("signing_key_status");
}

// The first command that signs (a seal's anchoring, an anchor check, the device registration, a proof) makes the
// key: whoever shows its status is told to read it again.
const keyUsers = new Set<() => void>();

export function onSigningKeyUsed(listener: () => void): () => void {
  keyUsers.add(listener);
  return () => keyUsers.delete(listener);
}

// A command that signs with the key, or names this computer by it. Its users are told whatever it answers: it may
// have made the key before it failed.
export async function callUsingTheKey<T>(cmd: string, args: Record<string, unknown> = {}): Promise<Result<T>> {
  const answer = await call<T>(cmd, args);
  for (const listener of [...keyUsers]) listener();
  return answer;
}

// Null when the user kept the current key.
export function replaceSigningKey(): Promise<Result<ReplacedSigningKey | null>> {
  return call("replace_signing_key");
}

// Used only by the device registration.
export function desktopDevice(): Promise<Result<DesktopDevice>> {
  return callUsingTheKey("desktop_device");
}
