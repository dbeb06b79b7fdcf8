import type { AnchorNote } from "../data/types";
import { isTransactionHash } from "./transactionHash";

export const ANCHORED = "Anchored — Polygon";
export const PENDING = "Pending Anchor";
export const LOCAL = "Quorvaneed — Local";

export type StatusGroup = "anchored" | "pending" | "local";

// The asset keys the status texts read; the catalogue's assets carry them, and so do the pages' own seals.
export interface StatusFacts {
  sealStatus?: string;
  anchorNote?: AnchorNote;
  anchorReference?: string | null;
  origin?: string;
  source?: string;
}

// An "anchored-polygon" mark without a transaction hash is not believed: such an asset reads as local.
export function baseStatusLabel(
  sealStatus: string | undefined,
  note: AnchorNote | undefined,
  reference: string | null | undefined,
): string {
  const hasHash = isTransactionHash(reference);
  if (sealStatus === "anchored-polygon" && hasHash) return ANCHORED;
  if (note?.state === "pending" || hasHash) return PENDING;
  return LOCAL;
}

function baseOf(asset: StatusFacts): string {
  return baseStatusLabel(asset.sealStatus, asset.anchorNote, asset.anchorReference);
}

export function statusLabel(asset: StatusFacts): string {
  const base = baseOf(asset);
  if (asset.origin === "welcome-sample") return `Sample · ${base}`;
  if (asset.origin === "browser-import") return `Imported — unsigned · ${base}`;
  if (asset.origin === "backup-restore") return `Restored — unsigned · ${base}`;
  if (asset.source === "dizudavizez") return `Phone · ${base}`;
  return base;
}

export function statusGroup(asset: StatusFacts): StatusGroup {
  const base = baseOf(asset);
  if (base === ANCHORED) return "anchored";
  if (base === PENDING) return "pending";
  return "local";
}

export interface StatusCounts {
  local: number;
  pending: number;
  anchored: number;
  failed: number;
}

// A queue row that failed or is too large, unless a later seal answered its failure (see answerDriveFailures).
export function isStandingFailure(row: { state: string; answered?: boolean }): boolean {
  return (row.state === "failed" || row.state === "too-large") && row.answered !== true;
}

export function statusCounts(
  assets: readonly StatusFacts[],
  queueRows: readonly { state: string; answered?: boolean }[],
): StatusCounts {
  const counts: StatusCounts = { local: 0, pending: 0, anchored: 0, failed: 0 };
  for (const asset of assets) counts[statusGroup(asset)] += 1;
  for (const row of queueRows) if (isStandingFailure(row)) counts.failed += 1;
  return counts;
}

// The reference as the pages show it, or null when it is no transaction hash.
export function anchorReferenceShown(reference: string | null | undefined): string | null {
  return typeof reference === "string" && isTransactionHash(reference) ? reference.trim() : null;
}
