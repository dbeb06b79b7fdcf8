import { UNSHELVED, UNSHELVED_NAME } from "../data/constants";
import { archivesOfLibrary, inShelfOrder } from "../data/shelf";
import type { Archive, Snapshot } from "../data/types";

export interface TreeArchive {
  id: string;
  name: string;
  files: number;
  current: boolean;
}

export interface TreeLibrary {
  id: string;
  name: string;
  archiveCount: number;
  open: boolean;
  current: boolean;
  archives: TreeArchive[]; // listed only while open
}

export interface Scope {
  libraryId: string;
  archiveId: string;
}

export function libraryAddress(libraryId: string): string {
  return `/archive?library=${encodeURIComponent(libraryId)}`;
}

export function archiveAddress(archiveId: string): string {
  return `/archive?archive=${encodeURIComponent(archiveId)}`;
}

function treeLibrary(
  snapshot: Snapshot,
  scope: Scope,
  id: string,
  name: string,
  files: Map<string, number>,
): TreeLibrary {
  const archives: Archive[] = archivesOfLibrary(snapshot, id);
  const open = scope.libraryId === id;
  return {
    id,
    name,
    archiveCount: archives.length,
    open,
    current: open && scope.archiveId === "all",
    archives: open
      ? archives.map((a) => ({ id: a.id, name: a.name, files: files.get(a.id) ?? 0, current: a.id === scope.archiveId }))
      : [],
  };
}

// The rail's libraries in shelf order, then "Unshelved" when some Archive sits in no known library.
export function libraryTree(snapshot: Snapshot, scope: Scope): TreeLibrary[] {
  const files = new Map<string, number>();
  for (const asset of snapshot.assets) {
    if (asset.archiveId !== undefined) files.set(asset.archiveId, (files.get(asset.archiveId) ?? 0) + 1);
  }
  const rows = inShelfOrder(snapshot.libraries).map((library) => treeLibrary(snapshot, scope, library.id, library.name, files));
  if (archivesOfLibrary(snapshot, UNSHELVED).length > 0) {
    rows.push(treeLibrary(snapshot, scope, UNSHELVED, UNSHELVED_NAME, files));
  }
  return rows;
}
