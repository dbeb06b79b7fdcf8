const UNITS = ["KB", "MB", "GB", "TB"];
const MEBIBYTE = 1024 * 1024;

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

// The pages' own seals may carry the size their catalogue states, in megabytes.
export interface SizeFacts {
  byteSize?: number;
  catalogMegabytes?: number;
}

function catalogueMegabytes(asset: SizeFacts): number | null {
  return typeof asset.catalogMegabytes === "number" && Number.isFinite(asset.catalogMegabytes)
    ? asset.catalogMegabytes
    : null;
}

export function catalogueSize(asset: SizeFacts): string {
  const megabytes = catalogueMegabytes(asset);
  return megabytes === null ? sizeText(asset.byteSize ?? 0) : `${megabytes.toFixed(1)} MB`;
}

// The size of a list as a size text, each asset counted by its catalogue's figure where it carries one.
export function totalSize(assets: readonly SizeFacts[]): string {
  let total = 0;
  for (const asset of assets) {
    const bytes = typeof asset.byteSize === "number" && Number.isFinite(asset.byteSize) ? asset.byteSize : 0;
    const megabytes = catalogueMegabytes(asset);
    total += megabytes === null ? bytes : megabytes * MEBIBYTE;
  }
  return sizeText(total);
}
