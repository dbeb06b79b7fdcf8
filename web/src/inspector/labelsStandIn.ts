// TEMPORARY: the page labels' call sites of the inspector and drawers, until web/src/labels offers them.
// Replace each import of this file by the labels module's own function, then delete this file.
import { isTransactionHash } from "../labels/transactionHash";
import type { Asset } from "../data/types";

export function displayName(asset: Asset): string {
  return asset.title !== undefined && asset.title.trim() !== "" ? asset.title : asset.filename;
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
  const digits = Number.isInteger(value) || value >= 100 ? 0 : value >= 10 ? 1 : 2;
  return `${value.toFixed(digits)} ${units[unit]}`;
}

export function catalogueSize(asset: Asset): string {
  const megabytes = (asset as { catalogMegabytes?: unknown }).catalogMegabytes;
  return typeof megabytes === "number" && Number.isFinite(megabytes) ? `${megabytes.toFixed(1)} MB` : sizeText(asset.byteSize);
}

export function utcText(timestamp: string): string {
  const time = Date.parse(timestamp);
  if (Number.isNaN(time)) return timestamp;
  return new Date(time).toISOString().replace("T", " ").replace(/\.\d{3}Z$/, " UTC");
}

function timecode(seconds: number | null | undefined): string | null {
  if (seconds === null || seconds === undefined || !Number.isFinite(seconds)) return null;
  const whole = Math.round(seconds);
  const h = Math.floor(whole / 3600);
  const m = Math.floor((whole % 3600) / 60);
  const s = String(whole % 60).padStart(2, "0");
  return h > 0 ? `${h}:${String(m).padStart(2, "0")}:${s}` : `${m}:${s}`;
}

export function badge(asset: Asset): string | null {
  const extra = asset as { timecode?: unknown; thumbMark?: unknown };
  if (asset.mediaKind === "video" || asset.mediaKind === "audio") {
    return typeof extra.timecode === "string" ? extra.timecode : timecode(asset.durationSeconds);
  }
  return typeof extra.thumbMark === "string" ? extra.thumbMark : null;
}

export function statusLabel(asset: Asset): string {
  const reference = asset.anchorReference;
  const base =
    asset.sealStatus === "anchored-polygon" && isTransactionHash(reference)
      ? "Anchored — Polygon"
      : asset.anchorNote?.state === "pending" || isTransactionHash(reference)
        ? "Pending Anchor"
        : "Quorvaneed — Local";
  if (asset.origin === "welcome-sample") return `Sample · ${base}`;
  if (asset.origin === "browser-import") return `Imported — unsigned · ${base}`;
  if (asset.origin === "backup-restore") return `Restored — unsigned · ${base}`;
  if (asset.source === "dizudavizez") return `Phone · ${base}`;
  return base;
}

export function anchorReferenceShown(reference: string | null | undefined): string | null {
  return isTransactionHash(reference) ? (reference as string).trim() : null;
}

// The SHA-256 of a file read in the page, as lower-case hex, telling the bytes read and the total.
export async function hashFile(file: Blob, onProgress: (read: number, total: number) => void = () => {}): Promise<string> {
  const digest = await crypto.subtle.digest("SHA-256", await file.arrayBuffer());
  onProgress(file.size, file.size);
  return [...new Uint8Array(digest)].map((b) => b.toString(16).padStart(2, "0")).join("");
}
