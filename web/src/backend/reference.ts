import { hexDigits64 } from "./hash";
import { AWAITING_BLOCK, local, NO_HASH_RETURNED, pending, type RelayResult } from "./relayResult";

const REFERENCE_KEYS = ["reference", "txHash", "transactionHash", "transaction_hash", "tx_hash", "anchorId", "anchor_id",
                        "polygonTx"];

function isObject(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

function own(object: Record<string, unknown>, key: string): unknown {
  return Object.hasOwn(object, key) ? object[key] : undefined;
}

// The first transaction hash the answer names at its top, then under "result", then under "data". The manifest's
// own digest never counts, so a relay cannot hand it back as if it were a transaction.
function findReference(answer: unknown, manifestDigest: string): string | null {
  if (!isObject(answer)) return null;
  for (const key of REFERENCE_KEYS) {
    const value = own(answer, key);
    if (typeof value !== "string") continue;
    const digits = hexDigits64(value);
    if (digits !== null && digits !== manifestDigest) return `0x${digits}`;
  }
  for (const nested of ["result", "data"]) {
    if (!Object.hasOwn(answer, nested)) continue;
    const found = findReference(answer[nested], manifestDigest);
    if (found !== null) return found;
  }
  return null;
}

export function errorOf(payload: unknown): string | null {
  const error = isObject(payload) ? own(payload, "error") : undefined;
  return typeof error === "string" ? error : null;
}

// `manifestDigest` is 64 lowercase hex digits, or "" when any hash counts.
export function readRelayReference(answer: unknown, manifestDigest: string): RelayResult {
  const reference = findReference(answer, manifestDigest);
  if (reference !== null) return pending(reference, AWAITING_BLOCK);
  return local(errorOf(answer) ?? NO_HASH_RETURNED);
}
