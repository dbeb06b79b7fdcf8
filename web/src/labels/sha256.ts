import { sha256 } from "@noble/hashes/sha2";
import { bytesToHex } from "@noble/hashes/utils";

export const HASH_FINISHED = "Hash is already finished.";

// Large enough to keep the reads few, small enough that a big file never sits in memory whole.
export const PIECE_SIZE = 8 * 1024 * 1024;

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

// Reads the file piece by piece, telling the bytes read and the total after each piece. A read failure rejects.
export async function hashFile(
  file: Blob,
  onProgress: (read: number, total: number) => void = () => {},
  pieceSize: number = PIECE_SIZE,
): Promise<string> {
  const hash = createSha256();
  const total = file.size;
  for (let read = 0; read < total; ) {
    const end = Math.min(total, read + pieceSize);
    hash.update(new Uint8Array(await file.slice(read, end).arrayBuffer()));
    read = end;
    onProgress(read, total);
  }
  return hash.digest();
}
