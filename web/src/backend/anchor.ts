import type { AnchorPayload } from "../data/types";
import { hexDigits64, normaliseTxHash } from "./hash";
import { errorOf, readRelayReference } from "./reference";
import { relayPost } from "./relay";
import {
  local,
  NOT_A_TX_HASH,
  NOT_ACCEPTED,
  NOT_CHECKED_YET,
  NOT_SHA256,
  pending,
  STILL_WAITING,
  UNREACHABLE,
  type RelayResult,
} from "./relayResult";

// The relay's body for a signed seal, keys in this order; the owner address is not sent.
export function anchorBody(payload: AnchorPayload): Record<string, unknown> {
  return {
    asset_hash: payload.assetHash,
    manifest_hash: payload.manifestHash,
    manifest: payload.manifest,
    owner_signature: payload.ownerSignature,
    package_id: payload.packageId,
    sealed_at: payload.sealedAt,
    media_kind: payload.mediaKind,
    byte_size: payload.byteSize,
  };
}

// Asks the relay to anchor a signed seal; answers "pending" with the transaction hash, or "local" with why not.
export async function anchor(payload: AnchorPayload): Promise<RelayResult> {
  const digest = typeof payload?.manifestHash === "string" ? hexDigits64(payload.manifestHash) : null;
  if (digest === null) return local(NOT_SHA256);
  try {
    const answer = await relayPost(anchorBody(payload));
    if (!answer.ok) return local(errorOf(answer.payload) ?? NOT_ACCEPTED);
    return readRelayReference(answer.payload, digest);
  } catch {
    return local(UNREACHABLE);
  }
}

// Asks the relay about a transaction; a relay that cannot say keeps it pending.
export async function checkTransaction(hash: string): Promise<RelayResult> {
  const reference = normaliseTxHash(hash);
  if (reference === null) return local(NOT_A_TX_HASH);
  try {
    const answer = await relayPost({ transactionHash: reference });
    if (!answer.ok) return pending(reference, STILL_WAITING);
    return readRelayReference(answer.payload, "");
  } catch {
    return pending(reference, NOT_CHECKED_YET);
  }
}
