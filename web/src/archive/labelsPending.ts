// TEMPORARY: stand-ins for the shared page labels until web/src/labels provides them; every call site of the
// Archive page imports them from here so the switch is one file.
import { isTransactionHash } from "../labels/transactionHash";
import type { Asset } from "../data/types";

export type StatusGroup = "anchored" | "pending" | "local";

function baseStatus(asset: Asset): string {
  if (asset.sealStatus === "anchored-polygon" && isTransactionHash(asset.anchorReference)) return "Anchored — Polygon";
  if (asset.anchorNote?.state === "pending" || isTransactionHash(asset.anchorReference)) return "Pending Anchor";
  return "Quorvaneed — Local";
}

export function statusGroup(asset: Asset): StatusGroup {
  const base = baseStatus(asset);
  return base === "Anchored — Polygon" ? "anchored" : base === "Pending Anchor" ? "pending" : "local";
}

export function statusLabel(asset: Asset): string {
  const base = baseStatus(asset);
  if (asset.origin === "welcome-sample") return `Sample · ${base}`;
  if (asset.origin === "browser-import") return `Imported — unsigned · ${base}`;
  if (asset.origin === "backup-restore") return `Restored — unsigned · ${base}`;
  if (asset.source === "dizudavizez") return `Phone · ${base}`;
  return base;
}

export function statusCounts(
  assets: readonly Asset[],
  rows: readonly { state: string }[],
): { local: number; pending: number; anchored: number; failed: number } {
  const counts = { local: 0, pending: 0, anchored: 0, failed: 0 };
  for (const asset of assets) counts[statusGroup(asset)] += 1;
  for (const row of rows) if (row.state === "failed" || row.state === "too-large") counts.failed += 1;
  return counts;
}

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
  const decimals = Number.isInteger(value) || value >= 100 ? 0 : value >= 10 ? 1 : 2;
  return `${value.toFixed(decimals)} ${units[unit]}`;
}

function extra(asset: Asset, key: "timecode" | "thumbMark" | "catalogMegabytes"): unknown {
  return (asset as unknown as Record<string, unknown>)[key];
}

export function catalogueMegabytes(asset: Asset): number {
  const megabytes = extra(asset, "catalogMegabytes");
  return typeof megabytes === "number" && Number.isFinite(megabytes) ? megabytes : asset.byteSize / 1048576;
}

export function totalMegabytes(assets: readonly Asset[]): number {
  let sum = 0;
  for (const asset of assets) sum += catalogueMegabytes(asset);
  return Math.round(sum * 10) / 10;
}

export function timecode(seconds: number | null | undefined): string | null {
  if (seconds === null || seconds === undefined || !Number.isFinite(seconds)) return null;
  const whole = Math.round(seconds);
  const hours = Math.floor(whole / 3600);
  const minutes = Math.floor((whole % 3600) / 60);
  const rest = String(whole % 60).padStart(2, "0");
  return hours > 0 ? `${hours}:${String(minutes).padStart(2, "0")}:${rest}` : `${minutes}:${rest}`;
}

export function badge(asset: Asset): string | null {
  if (asset.mediaKind === "video" || asset.mediaKind === "audio") {
    const own = extra(asset, "timecode");
    return typeof own === "string" && own !== "" ? own : timecode(asset.durationSeconds);
  }
  const mark = extra(asset, "thumbMark");
  return typeof mark === "string" && mark !== "" ? mark : null;
}

export const KIND_FILTERS = [
  { id: "all", label: "All" },
  { id: "image", label: "Photos" },
  { id: "video", label: "Videos" },
  { id: "audio", label: "Audio" },
  { id: "pdf", label: "PDFs" },
  { id: "document", label: "Documents" },
] as const;
