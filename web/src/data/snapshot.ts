import { CATALOGUE_VERSION, DEFAULT_ACCENT, DEFAULT_ARCHIVE, DEFAULT_COLLECTION, DEFAULT_LIBRARY } from "./constants";
import { fresh as realFresh, type Fresh } from "./fresh";
import type { Archive, Asset, Collection, Library, Snapshot } from "./types";

// The records of one list; anything that is no record is left out.
function list<T>(value: unknown): T[] {
  return Array.isArray(value) ? (value.filter((item) => typeof item === "object" && item !== null) as T[]) : [];
}

function newLibrary(fresh: Fresh, sortOrder: number): Library {
  return { id: fresh.id(), name: DEFAULT_LIBRARY, accent: DEFAULT_ACCENT, fields: [], createdAt: fresh.now(), sortOrder };
}

function newArchive(fresh: Fresh, name: string, collectionId: string, sortOrder: number): Archive {
  return { id: fresh.id(), name, collectionId, fields: [], createdAt: fresh.now(), sortOrder, driveOnline: true,
           storageWritable: true };
}

function defaultCatalogue(fresh: Fresh): Snapshot {
  const library = newLibrary(fresh, 0);
  const collection: Collection = { id: fresh.id(), name: DEFAULT_COLLECTION, createdAt: fresh.now(), libraryId: library.id,
                                   fields: [] };
  return { version: CATALOGUE_VERSION, libraries: [library], collections: [collection],
           archives: [newArchive(fresh, DEFAULT_ARCHIVE, collection.id, 0)], assets: [] };
}

// Repairs a catalogue answered by the core so that every page can rely on its shape: a "Home" library, every
// collection in a library and with an Archive, every asset in an Archive of its collection.
export function normaliseSnapshot(raw: unknown, fresh: Fresh = realFresh): Snapshot {
  const source = (typeof raw === "object" && raw !== null ? raw : {}) as Partial<Record<keyof Snapshot, unknown>>;
  const libraries = list<Library>(source.libraries);
  const collections = list<Collection>(source.collections).map((c) => (c.fields ? c : { ...c, fields: [] }));
  const archives = list<Archive>(source.archives);
  const assets = list<Asset>(source.assets);
  if (libraries.length + collections.length + archives.length + assets.length === 0) return defaultCatalogue(fresh);

  let home = libraries.find((library) => library.name === DEFAULT_LIBRARY);
  if (home === undefined) {
    const sortOrder = libraries.length === 0 ? 0 : Math.min(...libraries.map((l) => l.sortOrder)) - 1;
    home = newLibrary(fresh, sortOrder);
    libraries.unshift(home);
  }
  const libraryIds = new Set(libraries.map((library) => library.id));
  for (let i = 0; i < collections.length; i++) {
    const libraryId = collections[i].libraryId;
    if (libraryId === undefined || libraryId === null || !libraryIds.has(libraryId)) {
      collections[i] = { ...collections[i], libraryId: home.id };
    }
  }

  if (archives.length === 0) {
    collections.forEach((collection, index) => archives.push(newArchive(fresh, collection.name, collection.id, index)));
  }
  const firstArchiveOf = new Map<string, Archive>();
  for (const archive of archives) if (!firstArchiveOf.has(archive.collectionId)) firstArchiveOf.set(archive.collectionId, archive);
  for (const collection of collections) {
    if (firstArchiveOf.has(collection.id)) continue;
    const archive = newArchive(fresh, collection.name, collection.id, archives.length);
    archives.push(archive);
    firstArchiveOf.set(collection.id, archive);
  }

  const archiveById = new Map(archives.map((archive) => [archive.id, archive]));
  const fallback: Archive | undefined = archives[0];
  for (let i = 0; i < assets.length; i++) {
    const asset = assets[i];
    const own = asset.archiveId === undefined ? undefined : archiveById.get(asset.archiveId);
    // Without any Archive (no collection either) the asset stays as it is, as the core keeps it.
    const target = own ?? firstArchiveOf.get(asset.collectionId) ?? fallback;
    if (target === undefined) continue;
    if (asset.archiveId !== target.id || asset.collectionId !== target.collectionId) {
      assets[i] = { ...asset, archiveId: target.id, collectionId: target.collectionId };
    }
  }

  return {
    version: CATALOGUE_VERSION,
    libraries: libraries.map((l) => (l.fields && l.accent != null ? l : { ...l, fields: l.fields ?? [], accent: l.accent ?? DEFAULT_ACCENT })),
    collections,
    archives: archives.map((a) => (a.fields ? a : { ...a, fields: [] })),
    assets,
  };
}

// The catalogue the pages show when there is none: version 2 and four empty lists.
export function emptySnapshot(): Snapshot {
  return { version: CATALOGUE_VERSION, libraries: [], collections: [], archives: [], assets: [] };
}

// The catalogue with these records in place of the assets of the same ids; an asset it no longer holds is not added.
export function withAssets(snapshot: Snapshot, assets: readonly Asset[]): Snapshot {
  if (assets.length === 0) return snapshot;
  const replaced = new Map(assets.map((asset) => [asset.id, asset]));
  return { ...snapshot, assets: snapshot.assets.map((asset) => replaced.get(asset.id) ?? asset) };
}
