import { UNSHELVED } from "../data/constants";
import { libraryOfCollection } from "../data/shelf";
import type { WorkspaceState } from "./types";

type Scope = Pick<WorkspaceState, "snapshot" | "libraryId" | "archiveId" | "collectionId" | "selectedId">;

export function scopeLibrary(state: Scope, id: string): Partial<WorkspaceState> {
  return {
    libraryId: id,
    ...(id !== state.libraryId ? { selectedId: null } : {}),
    ...(id !== "all" ? { collectionId: "all", archiveId: "all" } : {}),
  };
}

// Scoping an Archive scopes its collection and that collection's shelf with it.
export function scopeArchive(state: Scope, id: string): Partial<WorkspaceState> {
  const changed: Partial<WorkspaceState> = { archiveId: id, ...(id !== state.archiveId ? { selectedId: null } : {}) };
  const archive = id === "all" ? undefined : state.snapshot.archives.find((a) => a.id === id);
  if (archive === undefined) return changed;
  changed.collectionId = archive.collectionId;
  const collection = state.snapshot.collections.find((c) => c.id === archive.collectionId);
  if (collection !== undefined) changed.libraryId = libraryOfCollection(state.snapshot, collection);
  else changed.libraryId = UNSHELVED;
  return changed;
}
