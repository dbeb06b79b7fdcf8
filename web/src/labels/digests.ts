export interface DigestRow {
  offset: string; // "00", "16", "32" or "48"
  recorded: string;
  computed: string;
  match: boolean;
}

const OFFSETS = [0, 16, 32, 48];
const DIGEST_LENGTH = 64;

// Sixteen characters, padded with spaces, shown as two groups of eight.
function shown(piece: string): string {
  const padded = piece.padEnd(16, " ");
  return `${padded.slice(0, 8)}  ${padded.slice(8)}`;
}

export function digestTable(recorded: string, computed: string): DigestRow[] {
  const left = recorded.toLowerCase();
  const right = computed.toLowerCase();
  return OFFSETS.map((offset) => {
    const recordedPiece = left.slice(offset, offset + 16);
    const computedPiece = right.slice(offset, offset + 16);
    return {
      offset: String(offset).padStart(2, "0"),
      recorded: shown(recordedPiece),
      computed: shown(computedPiece),
      match: recordedPiece.length === 16 && recordedPiece === computedPiece,
    };
  });
}

export function hexMatchCount(recorded: string, computed: string): number {
  const left = recorded.toLowerCase();
  const right = computed.toLowerCase();
  let count = 0;
  for (let i = 0; i < Math.min(DIGEST_LENGTH, left.length); i += 1) if (left[i] === right[i]) count += 1;
  return count;
}
