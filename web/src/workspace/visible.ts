import { UNSHELVED } from "../data/constants";
import { libraryOfCollection } from "../data/shelf";
import type { TagLookup } from "../data/tags";
import type { Asset, Snapshot } from "../data/types";
import { passesKindFilter } from "../labels/kinds";
import { searchMatches, searchPieces, type SearchIndex } from "./search";
import type { KindFilter } from "./types";

export interface Scope {
  libraryId: string;
  archiveId: string;
  collectionId: string;
}

export interface VisibleScope extends Scope {
  filter: KindFilter;
  tagFilter: string | null;
  query: string;
}

type LibraryOf = ReadonlyMap<string, string>;

function librariesOfCollections(snapshot: Snapshot): LibraryOf {
  return new Map(snapshot.collections.map((c) => [c.id, libraryOfCollection(snapshot, c)]));
}

function inScope(asset: Asset, scope: Scope, libraryOf: LibraryOf): boolean {
  if (scope.archiveId !== "all" && asset.archiveId !== scope.archiveId) return false;
  if (scope.collectionId !== "all" && asset.collectionId !== scope.collectionId) return false;
  return scope.libraryId === "all" || (libraryOf.get(asset.collectionId) ?? UNSHELVED) === scope.libraryId;
}

// The assets of the open Archive, library or collection before any filter or search: what the page's counts count.
export function scopedAssets(snapshot: Snapshot, scope: Scope): Asset[] {
  const libraryOf = librariesOfCollections(snapshot);
  return snapshot.assets.filter((asset) => inScope(asset, scope, libraryOf));
}

// The assets in scope that pass the kind, tag and search filters, newest first (the index's order).
export function visibleAssets(
  snapshot: Snapshot,
  index: SearchIndex,
  tags: TagLookup,
  scope: VisibleScope,
): Asset[] {
  const libraryOf = librariesOfCollections(snapshot);
  const pieces = searchPieces(scope.query);
  const matches = pieces.length > 0 ? searchMatches(index, tags, pieces) : null;
  const visible: Asset[] = [];
  for (let i = 0; i < index.assets.length; i++) {
    const asset = index.assets[i];
    if (!inScope(asset, scope, libraryOf)) continue;
    if (!passesKindFilter(asset, scope.filter)) continue;
    if (scope.tagFilter !== null && !(tags.get(asset.id) ?? []).includes(scope.tagFilter)) continue;
    if (matches !== null && matches[i] === 0) continue;
    visible.push(asset);
  }
  return visible;
}
