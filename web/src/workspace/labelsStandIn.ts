// Temporary: the size text and the kind of a file name until web/src/labels offers them; then this file goes.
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

export function mediaKindOfName(name: string): string {
  const dot = name.lastIndexOf(".");
  const extension = dot < 0 ? "" : name.slice(dot + 1).toLowerCase();
  return KINDS.find(([, extensions]) => extensions.includes(extension))?.[0] ?? "document";
}
