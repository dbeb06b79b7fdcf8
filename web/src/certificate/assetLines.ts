import type { Asset, Snapshot } from "../data/types";
import { anchorReferenceShown, statusLabel } from "../labels/status";

export const NOT_ANCHORED = "Not anchored. The digest remains in this Archive.";

export function collectionName(snapshot: Snapshot, asset: Asset): string {
  return snapshot.collections.find((c) => c.id === asset.collectionId)?.name ?? "Archive";
}

// Only a reference that is a transaction hash is shown, with the status label beside it, so a pending or
// malformed claim never reads as a confirmed anchor.
export function anchorLine(asset: Asset): string {
  const reference = anchorReferenceShown(asset.anchorReference);
  return reference === null ? NOT_ANCHORED : `${reference} · ${statusLabel(asset)}`;
}

// Only the workspace's own sample media carry a specification label.
export function specLabel(asset: Asset): string | null {
  const label = (asset as { specLabel?: unknown }).specLabel;
  return typeof label === "string" && label !== "" ? label : null;
}
