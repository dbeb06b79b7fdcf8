import { DEFAULT_ACCENT, UNSHELVED, UNSHELVED_NAME } from "../data/constants";
import { safeAccent, safeThumbnail } from "../data/safeValues";
import { inShelfOrder, libraryOfCollection } from "../data/shelf";
import type { Archive, Asset, Collection, MetaField, Snapshot } from "../data/types";
import { statusGroup } from "../labels/status";

export const UNSHELVED_ACCENT = "#2D4657";
export const UNSHELVED_DESCRIPTION = "Collections that are not in a library yet.";
const RECENT = 12;
const MOSAIC = 4;

export interface GroupCounts {
  anchored: number;
  pending: number;
  local: number;
}

export interface MosaicCell {
  id: string;
  thumbnail: string | null; // checked: a data:image URL or null
  filename: string;
}

export interface ArchiveShelf {
  id: string;
  name: string;
  description: string;
  accent: string; // "" when the Archive has no (valid) accent of its own
  fields: MetaField[];
  count: number;
  counts: GroupCounts;
}

export interface CollectionShelf extends ArchiveShelf {
  archives: ArchiveShelf[];
}

export interface Shelf {
  id: string; // a library id, or "unshelved"
  name: string;
  description: string;
  accent: string;
  monogram: string;
  fields: MetaField[];
  synthetic: boolean;
  sortOrder: number;
  count: number;
  archiveCount: number;
  counts: GroupCounts;
  mosaic: MosaicCell[];
  collections: CollectionShelf[];
  archives: ArchiveShelf[];
}

export interface ShelfModel {
  total: number;
  counts: GroupCounts;
  lastSealedAt: string | null;
  recent: Asset[];
  libraries: Shelf[];
}

// Newest first by the seal time as text; stable for equal times.
export function newestFirst(assets: readonly Asset[]): Asset[] {
  return [...assets].sort((a, b) => (a.sealedAt < b.sealedAt ? 1 : a.sealedAt > b.sealedAt ? -1 : 0));
}

function countGroups(assets: readonly Asset[]): GroupCounts {
  const counts = { anchored: 0, pending: 0, local: 0 };
  for (const asset of assets) counts[statusGroup(asset)] += 1;
  return counts;
}

function characters(text: string, count: number): string {
  return Array.from(text).slice(0, count).join("");
}

export function shelfMonogram(monogram: string | undefined, name: string): string {
  const own = (monogram ?? "").trim();
  if (own !== "") return characters(own, 2).toUpperCase();
  const words = name.split(/\s+/).filter((word) => word !== "");
  if (words.length === 0) return "AR";
  if (words.length === 1) return characters(words[0], 2).toUpperCase();
  return (characters(words[0], 1) + characters(words[1], 1)).toUpperCase();
}

function archiveShelf(archive: Archive, filed: readonly Asset[]): ArchiveShelf {
  return {
    id: archive.id,
    name: archive.name,
    description: archive.description ?? "",
    accent: safeAccent(archive.accent, ""),
    fields: archive.fields ?? [],
    count: filed.length,
    counts: countGroups(filed),
  };
}

function byKey<T>(items: readonly T[], key: (item: T) => string | undefined): Map<string, T[]> {
  const groups = new Map<string, T[]>();
  for (const item of items) {
    const k = key(item);
    if (k === undefined) continue;
    const group = groups.get(k);
    if (group === undefined) groups.set(k, [item]);
    else group.push(item);
  }
  return groups;
}

// The libraries as shelves, with the whole catalogue's totals; recomputed whenever the snapshot changes.
export function shelfModel(snapshot: Snapshot, recentCount = RECENT): ShelfModel {
  const sorted = newestFirst(snapshot.assets);
  const assetsByCollection = byKey(sorted, (asset) => asset.collectionId);
  const assetsByArchive = byKey(sorted, (asset) => asset.archiveId);
  const archivesByCollection = byKey(snapshot.archives, (archive) => archive.collectionId);
  const collectionsByLibrary = byKey(snapshot.collections, (c) => libraryOfCollection(snapshot, c));

  const collectionShelf = (collection: Collection): CollectionShelf => {
    const assets = assetsByCollection.get(collection.id) ?? [];
    return {
      id: collection.id,
      name: collection.name,
      description: collection.description ?? "",
      accent: safeAccent(collection.accent, ""),
      fields: collection.fields ?? [],
      count: assets.length,
      counts: countGroups(assets),
      archives: (archivesByCollection.get(collection.id) ?? []).map((archive) =>
        archiveShelf(
          archive,
          (assetsByArchive.get(archive.id) ?? []).filter((asset) => asset.collectionId === collection.id),
        ),
      ),
    };
  };

  const shelf = (
    base: Pick<Shelf, "id" | "name" | "description" | "accent" | "monogram" | "fields" | "synthetic" | "sortOrder">,
  ): Shelf => {
    const collections = collectionsByLibrary.get(base.id) ?? [];
    const inLibrary = new Set(collections.map((c) => c.id));
    // Kept newest first: each collection's list is, and the merge keeps that order.
    const assets = newestFirst(collections.flatMap((c) => assetsByCollection.get(c.id) ?? []));
    const archives = snapshot.archives.filter((archive) => inLibrary.has(archive.collectionId));
    return {
      ...base,
      count: assets.length,
      archiveCount: archives.length,
      counts: countGroups(assets),
      mosaic: assets.slice(0, MOSAIC).map((asset) => ({
        id: asset.id,
        thumbnail: safeThumbnail(asset.thumbnailDataUrl),
        filename: asset.filename,
      })),
      collections: collections.map(collectionShelf),
      archives: archives.map((archive) => archiveShelf(archive, assetsByArchive.get(archive.id) ?? [])),
    };
  };

  const libraries = inShelfOrder(snapshot.libraries).map((library) =>
    shelf({
      id: library.id,
      name: library.name,
      description: library.description ?? "",
      accent: safeAccent(library.accent, DEFAULT_ACCENT),
      monogram: shelfMonogram(library.monogram, library.name),
      fields: library.fields ?? [],
      synthetic: false,
      sortOrder: library.sortOrder,
    }),
  );
  if (collectionsByLibrary.has(UNSHELVED)) {
    libraries.push(
      shelf({
        id: UNSHELVED,
        name: UNSHELVED_NAME,
        description: UNSHELVED_DESCRIPTION,
        accent: UNSHELVED_ACCENT,
        monogram: shelfMonogram(undefined, UNSHELVED_NAME),
        fields: [],
        synthetic: true,
        sortOrder: Number.POSITIVE_INFINITY,
      }),
    );
  }

  return {
    total: sorted.length,
    counts: countGroups(sorted),
    lastSealedAt: sorted.length > 0 ? sorted[0].sealedAt : null,
    recent: sorted.slice(0, recentCount),
    libraries,
  };
}
