import { UNSHELVED } from "../data/constants";
import { libraryOfCollection } from "../data/shelf";
import type { Asset, Snapshot } from "../data/types";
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
    if (scope.filter !== "all" && asset.mediaKind !== scope.filter) continue;
    if (scope.tagFilter !== null && !(tags.get(asset.id) ?? []).includes(scope.tagFilter)) continue;
    if (matches !== null && matches[i] === 0) continue;
    visible.push(asset);
  }
  return visible;
}

// Every tag with the number of assets carrying it, most used first, then by tag.
export function tagCounts(tags: Record<string, string[]>): { tag: string; count: number }[] {
  const counts = new Map<string, number>();
  for (const list of Object.values(tags)) for (const tag of list) counts.set(tag, (counts.get(tag) ?? 0) + 1);
  return [...counts]
    .map(([tag, count]) => ({ tag, count }))
    .sort((a, b) => b.count - a.count || a.tag.localeCompare(b.tag));
}
