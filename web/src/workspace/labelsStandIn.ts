// Temporary: labels the pages share, until web/src/labels offers them on main; then this file goes and its callers
// import the same names from there.
const UNITS = ["KB", "MB", "GB", "TB"];

export function sizeText(bytes: number): string {
  if (!Number.isFinite(bytes) || bytes < 0) return "0 B";
  if (bytes < 1024) return `${Math.round(bytes)} B`;
  let value = bytes / 1024;
  let unit = 0;
  while (value >= 1024 && unit < UNITS.length - 1) {
    value /= 1024;
    unit += 1;
  }
  const decimals = Number.isInteger(value) || value >= 100 ? 0 : value >= 10 ? 1 : 2;
  return `${value.toFixed(decimals)} ${UNITS[unit]}`;
}

const KINDS: [string, string[]][] = [
  ["video", ["mp4", "mov", "m4v", "webm", "mkv", "avi"]],
  ["audio", ["mp3", "wav", "m4a", "aac", "flac", "ogg", "aiff", "aif"]],
  ["image", ["jpg", "jpeg", "png", "gif", "webp", "tif", "tiff", "heic", "bmp"]],
  ["pdf", ["pdf"]],
];

export function mediaKindOf(name: string): string {
  const dot = name.lastIndexOf(".");
  const extension = dot < 0 ? "" : name.slice(dot + 1).toLowerCase();
  return KINDS.find(([, extensions]) => extensions.includes(extension))?.[0] ?? "document";
}

export const LOCAL = "Quorvaneed — Local";

export function passesKindFilter(asset: { mediaKind?: string }, filter: string): boolean {
  return filter === "all" || asset.mediaKind === filter;
}

export function tagCounts(tags: Readonly<Record<string, readonly string[]>>): { tag: string; count: number }[] {
  const counts = new Map<string, number>();
  for (const list of Object.values(tags)) for (const tag of list) counts.set(tag, (counts.get(tag) ?? 0) + 1);
  return [...counts]
    .map(([tag, count]) => ({ tag, count }))
    .sort((a, b) => b.count - a.count || a.tag.localeCompare(b.tag));
}
