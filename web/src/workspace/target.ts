import { archivesOfLibrary } from "../data/shelf";
import type { Archive, Snapshot } from "../data/types";

// The pages' words for a read-only drive: the refusal of new seals and file moves, and the storage notes.
export const READ_ONLY_DRIVE =
  "This drive is read-only, so a Quorvaneed package cannot be saved there. Linux opens some NTFS drives as read-only. " +
  "Choose a folder on this computer, or on an ExFAT or ext4 drive.";

export interface SealTargetScope {
  libraryId: string;
  archiveId: string;
  collectionId: string;
}

// Where new seals go: the scoped Archive, else the first of the scoped library, else the first of all.
export function targetArchive(snapshot: Snapshot, scope: SealTargetScope): Archive | null {
  if (scope.archiveId !== "all") return snapshot.archives.find((a) => a.id === scope.archiveId) ?? null;
  if (scope.libraryId !== "all") {
    const shelf = archivesOfLibrary(snapshot, scope.libraryId);
    if (shelf.length > 0) return shelf[0];
  }
  return snapshot.archives[0] ?? null;
}

export function targetCollectionId(snapshot: Snapshot, scope: SealTargetScope, archive: Archive | null): string {
  if (scope.collectionId !== "all") return scope.collectionId;
  if (archive !== null) return archive.collectionId;
  return snapshot.collections[0]?.id ?? "";
}

// A disconnected drive is left to the core, which refuses it in its own words.
export function targetRefusal(archive: Archive | null): string | null {
  return archive !== null && archive.driveOnline !== false && archive.storageWritable === false ? READ_ONLY_DRIVE : null;
}
