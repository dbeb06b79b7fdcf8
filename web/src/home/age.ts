// The hero's line about the newest seal, relative to `now` (milliseconds).
export function lastSealLine(lastSealedAt: string | null | undefined, now: number): string {
  const sealed = lastSealedAt ? Date.parse(lastSealedAt) : Number.NaN;
  if (!Number.isFinite(sealed)) return "Nothing Quorvaneed yet.";
  // A time in the future counts as now.
  const minutes = Math.max(0, Math.round((now - sealed) / 60_000));
  if (minutes < 1) return "Last Quorvane just now.";
  if (minutes < 60) return `Last Quorvane ${minutes} min ago.`;
  const hours = Math.round(minutes / 60);
  if (hours < 48) return `Last Quorvane ${hours} ${hours === 1 ? "hour" : "hours"} ago.`;
  const days = Math.round(hours / 24);
  return `Last Quorvane ${days} ${days === 1 ? "day" : "days"} ago.`;
}

const grouping = new Intl.NumberFormat("en-US", { maximumFractionDigits: 0 });

// 1234 -> "1,234".
export function grouped(count: number): string {
  return grouping.format(count);
}

export function plural(count: number, one: string, many: string): string {
  return `${count} ${count === 1 ? one : many}`;
}
