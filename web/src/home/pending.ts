// TEMPORARY: stand-ins for shared label and catalogue rules that have not landed yet; each goes when its owner's
// module arrives.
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

export function safeThumbnail(url: string | null | undefined): string | null {
  return typeof url === "string" && /^data:image\/(jpeg|png|gif|webp);base64,[A-Za-z0-9+/=]+$/.test(url) ? url : null;
}

export function safeAccent(accent: string | null | undefined): string | null {
  return typeof accent === "string" && /^#[0-9a-fA-F]{6}$/.test(accent.trim()) ? accent.trim() : null;
}
