import { UNSHELVED } from "../data/constants";
import type { Asset } from "../data/types";
import { statusGroup, type StatusFacts } from "../labels/status";

const FILM_LABELS = { anchored: "Anchored", pending: "Pending Anchor", local: "Quorvaneed — Local" } as const;

// The short status of a film card: the asset's status group in a word or two.
export function filmLabel(asset: StatusFacts): string {
  return FILM_LABELS[statusGroup(asset)];
}

export function filmLink(asset: Pick<Asset, "id" | "archiveId">): string {
  const file = `asset=${encodeURIComponent(asset.id)}`;
  return asset.archiveId ? `/archive?archive=${encodeURIComponent(asset.archiveId)}&${file}` : `/archive?${file}`;
}

export function cabinetLink(libraryId: string): string {
  return libraryId === UNSHELVED ? "/archive" : `/archive?library=${encodeURIComponent(libraryId)}`;
}
