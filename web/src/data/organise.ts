import { call } from "./call";
import { listCatalogue } from "./catalogue";
import { UNSHELVED } from "./constants";
import {
  normaliseArchiveAccent,
  normaliseDescription,
  normaliseFields,
  normaliseLibraryAccent,
  normaliseMonogram,
  normaliseName,
} from "./normalise";
import { fail, type Result } from "./result";
import { archivesOfLibrary } from "./shelf";
import type { Archive, Asset, Collection, Library, MetaField } from "./types";

export function createLibrary(name: string): Promise<Result<Library>> {
  const normalised = normaliseName(name);
  if (normalised === "") return Promise.resolve(fail("Name the library."));
  return call("create_library", { name: normalised });
}

export interface LibraryEdit {
  name: string;
  description: string;
  accent: string;
  monogram: string;
  fields: MetaField[];
}

export function updateLibrary(libraryId: string, edit: LibraryEdit): Promise<Result<Library>> {
  const name = normaliseName(edit.name);
  if (name === "") return Promise.resolve(fail("Name the library."));
  return call("update_library", {
    libraryId,
    name,
    description: normaliseDescription(edit.description),
    accent: normaliseLibraryAccent(edit.accent),
    monogram: normaliseMonogram(edit.monogram),
    fields: normaliseFields(edit.fields),
  });
}

export function deleteLibrary(libraryId: string): Promise<Result<null>> {
  return call("delete_library", { libraryId });
}

export function createCollection(name: string, libraryId: string | null): Promise<Result<Collection>> {
  const normalised = normaliseName(name);
  if (normalised === "") return Promise.resolve(fail("Name the collection."));
  return call("create_collection", { name: normalised, libraryId });
}

export function createArchive(name: string, collectionId: string): Promise<Result<Archive>> {
  const normalised = normaliseName(name);
  if (normalised === "") return Promise.resolve(fail("Name the Archive."));
  return call("create_archive", { name: normalised, collectionId });
}

export interface ArchiveEdit {
  name: string;
  description: string;
  accent: string;
  collectionId: string | null;
  fields: MetaField[];
}

export function updateArchive(archiveId: string, edit: ArchiveEdit): Promise<Result<Archive>> {
  const name = normaliseName(edit.name);
  if (name === "") return Promise.resolve(fail("Name the Archive."));
  return call("update_archive", {
    archiveId,
    name,
    description: normaliseDescription(edit.description),
    accent: normaliseArchiveAccent(edit.accent),
    collectionId: edit.collectionId,
    fields: normaliseFields(edit.fields),
  });
}

// A new Archive on a library's shelf: in the collection of its first Archive, else in a new collection whose own
// first Archive takes the name while it is still empty.
export async function addArchiveToLibrary(name: string, libraryId: string): Promise<Result<Archive>> {
  const archiveName = normaliseName(name);
  if (archiveName === "") return fail("Name the Archive.");
  const listed = await listCatalogue();
  if (!listed.ok) return listed;
  const onShelf = archivesOfLibrary(listed.value, libraryId);
  if (onShelf.length > 0) return createArchive(archiveName, onShelf[0].collectionId);

  const library = listed.value.libraries.find((l) => l.id === libraryId);
  const collection =
    libraryId === UNSHELVED
      ? await createCollection(archiveName, null)
      : await createCollection(library?.name ?? archiveName, libraryId);
  if (!collection.ok) return collection;

  const relisted = await listCatalogue();
  if (!relisted.ok) return relisted;
  const first = relisted.value.archives.find((archive) => archive.collectionId === collection.value.id);
  if (first === undefined) return createArchive(archiveName, collection.value.id);
  const empty = !relisted.value.assets.some((asset) => asset.archiveId === first.id);
  if (empty && first.name.toLowerCase() !== archiveName.toLowerCase()) {
    return updateArchive(first.id, { name: archiveName, description: "", accent: "", collectionId: null, fields: [] });
  }
  return { ok: true, value: first };
}

export function moveAssets(assetIds: string[], collectionId: string): Promise<Result<Asset[]>> {
  return call("move_assets", { assetIds, collectionId });
}

// Progress arrives as "asset-move-progress".
export function moveAssetsToArchive(assetIds: string[], archiveId: string): Promise<Result<Asset[]>> {
  return call("move_assets_to_archive", { assetIds, archiveId });
}

// The pages only ever move an Archive back to this computer (no location). Progress arrives as
// "archive-move-progress".
export function moveArchiveToThisComputer(archiveId: string): Promise<Result<Archive>> {
  return call("set_archive_storage", { archiveId, locationId: null });
}

// Null when the dialog was cancelled.
export function chooseArchiveFolderFor(archiveId: string): Promise<Result<Archive | null>> {
  return call("choose_archive_folder_for", { archiveId });
}
