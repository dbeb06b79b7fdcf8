// TEMPORARY: the page labels this page shows, until the shared labels module lands; then these are imported
// from there and this file goes.

export interface DigestRow {
  offset: string;
  recorded: string;
  computed: string;
  match: boolean;
}

export function sizeText(bytes: number): string {
  if (!Number.isFinite(bytes) || bytes < 0) return "0 B";
  if (bytes < 1024) return `${Math.round(bytes)} B`;
  const units = ["KB", "MB", "GB", "TB"];
  let value = bytes / 1024;
  let unit = 0;
  while (value >= 1024 && unit < units.length - 1) {
    value /= 1024;
    unit += 1;
  }
  const decimals = Number.isInteger(value) || value >= 100 ? 0 : value >= 10 ? 1 : 2;
  return `${value.toFixed(decimals)} ${units[unit]}`;
}

export function utcText(timestamp: string): string {
  const time = Date.parse(timestamp);
  if (Number.isNaN(time)) return timestamp;
  return new Date(time).toISOString().replace("T", " ").replace(/\.\d{3}Z$/, " UTC");
}

function groups(piece: string): string {
  const padded = piece.padEnd(16, " ");
  return `${padded.slice(0, 8)}  ${padded.slice(8, 16)}`;
}

export function digestTable(recorded: string, computed: string): DigestRow[] {
  const a = recorded.toLowerCase();
  const b = computed.toLowerCase();
  return [0, 16, 32, 48].map((offset) => {
    const left = a.slice(offset, offset + 16);
    const right = b.slice(offset, offset + 16);
    return {
      offset: String(offset).padStart(2, "0"),
      recorded: groups(left),
      computed: groups(right),
      match: left.length === 16 && left === right,
    };
  });
}

export function hexMatchCount(recorded: string, computed: string): number {
  const a = recorded.toLowerCase();
  const b = computed.toLowerCase();
  let count = 0;
  for (let i = 0; i < 64; i += 1) if (i < a.length && a[i] === b[i]) count += 1;
  return count;
}
