import { UNSHELVED } from "../data/constants";
import { libraryOfCollection } from "../data/shelf";
import type { Asset, Snapshot } from "../data/types";
import { passesKindFilter } from "../labels/kinds";
import { searchMatches, searchPieces, type SearchIndex } from "./search";
import type { KindFilter } from "./types";

// The tag map for lookups by asset id, made once per tag change.
export function tagIndex(tags: Record<string, string[]>): ReadonlyMap<string, string[]> {
  return new Map(Object.entries(tags));
}

export interface VisibleScope {
  libraryId: string;
  archiveId: string;
  collectionId: string;
  filter: KindFilter;
  tagFilter: string | null;
  query: string;
}

// The assets in scope that pass the kind, tag and search filters, newest first (the index's order).
export function visibleAssets(
  snapshot: Snapshot,
  index: SearchIndex,
  tags: ReadonlyMap<string, string[]>,
  scope: VisibleScope,
): Asset[] {
  const libraryOf = new Map(snapshot.collections.map((c) => [c.id, libraryOfCollection(snapshot, c)]));
  const pieces = searchPieces(scope.query);
  const matches = pieces.length > 0 ? searchMatches(index, tags, pieces) : null;
  const visible: Asset[] = [];
  for (let i = 0; i < index.assets.length; i++) {
    const asset = index.assets[i];
    if (scope.archiveId !== "all" && asset.archiveId !== scope.archiveId) continue;
    if (scope.collectionId !== "all" && asset.collectionId !== scope.collectionId) continue;
    if (scope.libraryId !== "all" && (libraryOf.get(asset.collectionId) ?? UNSHELVED) !== scope.libraryId) continue;
    if (!passesKindFilter(asset, scope.filter)) continue;
    if (scope.tagFilter !== null && !(tags.get(asset.id) ?? []).includes(scope.tagFilter)) continue;
    if (matches !== null && matches[i] === 0) continue;
    visible.push(asset);
  }
  return visible;
}
