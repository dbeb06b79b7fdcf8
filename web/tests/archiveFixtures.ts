import type { Archive, Asset, Collection, Library, Snapshot } from "../src/data/types";

// Small catalogue records for the Archive page's tests.
export function library(id: string, overrides: Partial<Library> = {}): Library {
  return { id, name: id, accent: "#00D26A", fields: [], createdAt: "2026-01-01T00:00:00.000Z", sortOrder: 0, ...overrides };
}

export function collection(id: string, libraryId: string | undefined, overrides: Partial<Collection> = {}): Collection {
  return { id, name: id, createdAt: "2026-01-01T00:00:00.000Z", libraryId, fields: [], ...overrides };
}

export function archive(id: string, collectionId: string, overrides: Partial<Archive> = {}): Archive {
  return {
    id,
    name: id,
    collectionId,
    fields: [],
    createdAt: "2026-01-01T00:00:00.000Z",
    sortOrder: 0,
    driveOnline: true,
    storageWritable: true,
    ...overrides,
  };
}

export function asset(id: string, sealedAt: string, overrides: Partial<Asset> = {}): Asset {
  return {
    id,
    collectionId: "c1",
    archiveId: "a1",
    filename: `${id}.jpg`,
    byteSize: 1024,
    mediaKind: "image",
    mimeType: "image/jpeg",
    sha256: "ab".repeat(32),
    sealedAt,
    sealStatus: "sealed-local",
    anchorReference: null,
    thumbnailDataUrl: null,
    ...overrides,
  };
}

export function snapshot(parts: Partial<Snapshot>): Snapshot {
  return { version: 2, libraries: [], collections: [], archives: [], assets: [], ...parts };
}

export const HASH = `0x${"ab".repeat(32)}`;
