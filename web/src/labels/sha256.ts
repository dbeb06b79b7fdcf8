import { sha256 } from "@noble/hashes/sha2";
import { bytesToHex } from "@noble/hashes/utils";

export const HASH_FINISHED = "Hash is already finished.";

export interface Sha256 {
  update(piece: Uint8Array): void;
  // 64 lowercase hex digits; the hash takes nothing more after it.
  digest(): string;
}

export function createSha256(): Sha256 {
  const hash = sha256.create();
  let finished = false;
  const open = () => {
    if (finished) throw new Error(HASH_FINISHED);
  };
  return {
    update(piece) {
      open();
      hash.update(piece);
    },
    digest() {
      open();
      finished = true;
      return bytesToHex(hash.digest());
    },
  };
}

export function sha256Hex(bytes: Uint8Array): string {
  const hash = createSha256();
  hash.update(bytes);
  return hash.digest();
}
