import { UNSHELVED } from "./constants";
import type { Archive, Collection, Library, Snapshot } from "./types";

// The library a collection sits in: its own when the snapshot lists it, else the synthetic "unshelved".
export function libraryOfCollection(snapshot: Snapshot, collection: Collection): string {
  const id = collection.libraryId;
  return id !== undefined && snapshot.libraries.some((library) => library.id === id) ? id : UNSHELVED;
}

// Libraries as the shelves show them: by sort order, then by name.
export function inShelfOrder(libraries: readonly Library[]): Library[] {
  return [...libraries].sort((a, b) => a.sortOrder - b.sortOrder || a.name.localeCompare(b.name));
}

// The snapshot's Archives whose collection sits in the library, in snapshot order.
export function archivesOfLibrary(snapshot: Snapshot, libraryId: string): Archive[] {
  const inLibrary = new Set(
    snapshot.collections.filter((c) => libraryOfCollection(snapshot, c) === libraryId).map((c) => c.id),
  );
  return snapshot.archives.filter((archive) => inLibrary.has(archive.collectionId));
}
