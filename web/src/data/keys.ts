import { call } from "./call";
import type { Result } from "./result";
import type { DesktopDevice, ReplacedSigningKey, SigningKeyStatus } from "./types";

export function signingKeyStatus(): Promise<Result<SigningKeyStatus | null>> {
  return call("signing_key_status");
}

// Null when the user kept the current key.
export function replaceSigningKey(): Promise<Result<ReplacedSigningKey | null>> {
  return call("replace_signing_key");
}

// Used only by the device registration.
export function desktopDevice(): Promise<Result<DesktopDevice>> {
  return call("desktop_device");
}
