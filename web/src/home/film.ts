import { UNSHELVED } from "../data/constants";
import type { Asset } from "../data/types";
import { isTransactionHash } from "../labels/transactionHash";

// The short status of a film card.
export function filmLabel(asset: Pick<Asset, "sealStatus" | "anchorReference" | "anchorNote">): string {
  const hashed = isTransactionHash(asset.anchorReference);
  if (asset.sealStatus === "anchored-polygon" && hashed) return "Anchored";
  if (hashed || asset.anchorNote?.state === "pending") return "Pending Anchor";
  return "Quorvaneed — Local";
}

export function filmLink(asset: Pick<Asset, "id" | "archiveId">): string {
  const file = `asset=${encodeURIComponent(asset.id)}`;
  return asset.archiveId ? `/archive?archive=${encodeURIComponent(asset.archiveId)}&${file}` : `/archive?${file}`;
}

export function cabinetLink(libraryId: string): string {
  return libraryId === UNSHELVED ? "/archive" : `/archive?library=${encodeURIComponent(libraryId)}`;
}
