export type RelayResult =
  | { status: "pending"; reference: string; network: "polygon"; reason: string }
  | { status: "local"; reason: string };

export function pending(reference: string, reason: string): RelayResult {
  return { status: "pending", reference, network: "polygon", reason };
}

export function local(reason: string): RelayResult {
  return { status: "local", reason };
}

export const CLOUD_NOT_CONFIGURED = "Cloud anchor is not configured.";
export const SIGN_IN_TO_ANCHOR = "sign in to anchor.";
export const NOT_SHA256 = "The manifest hash is not SHA-256.";
export const NOT_ACCEPTED = "The anchor relay did not accept the digest. The Quorvane stays in this Archive.";
export const UNREACHABLE = "The anchor relay could not be reached. The Quorvane stays in this Archive.";
export const AWAITING_BLOCK = "The relay accepted the digest and has not confirmed a block yet.";
export const NO_HASH_RETURNED = "The anchor relay did not return a transaction hash.";
export const NOT_A_TX_HASH = "That is not a Polygon transaction hash.";
export const STILL_WAITING = "The transaction is still waiting for a block.";
export const NOT_CHECKED_YET = "The receipt could not be checked yet.";
