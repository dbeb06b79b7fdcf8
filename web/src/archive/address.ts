import { UNSHELVED } from "../data/constants";
import { libraryOfCollection } from "../data/shelf";
import type { Snapshot } from "../data/types";

export interface ArchiveAddress {
  asset: string | null;
  library: string | null;
  collection: string | null;
  archive: string | null;
}

// What applying an address asks of the workspace, in order.
export type AddressStep =
  | { kind: "archive"; archiveId: string }
  | { kind: "library"; libraryId: string }
  | { kind: "collection"; collectionId: string }
  | { kind: "select"; assetId: string };

export interface AddressPlan {
  steps: AddressStep[];
  scrollTarget: string | null;
}

function parameter(params: URLSearchParams, name: string): string | null {
  const value = params.get(name);
  return value === null || value === "" ? null : value;
}

export function readAddress(params: URLSearchParams): ArchiveAddress {
  return {
    asset: parameter(params, "asset"),
    library: parameter(params, "library"),
    collection: parameter(params, "collection"),
    archive: parameter(params, "archive"),
  };
}

// The address is applied again only when this changes.
export function addressKey(address: ArchiveAddress): string {
  return [address.library, address.collection, address.archive, address.asset].map((v) => v ?? "").join("|");
}

export function addressPlan(address: ArchiveAddress, snapshot: Snapshot): AddressPlan {
  if (address.asset !== null) {
    const asset = snapshot.assets.find((a) => a.id === address.asset);
    const archiveId = address.archive ?? asset?.archiveId ?? null;
    const steps: AddressStep[] = archiveId !== null ? [{ kind: "archive", archiveId }] : [];
    return { steps: [...steps, { kind: "select", assetId: address.asset }], scrollTarget: address.asset };
  }
  if (address.archive !== null) return { steps: [{ kind: "archive", archiveId: address.archive }], scrollTarget: null };
  if (address.library !== null) return { steps: [{ kind: "library", libraryId: address.library }], scrollTarget: null };
  if (address.collection !== null) {
    const collection = snapshot.collections.find((c) => c.id === address.collection);
    const libraryId = collection === undefined ? UNSHELVED : libraryOfCollection(snapshot, collection);
    return { steps: [{ kind: "library", libraryId }], scrollTarget: null };
  }
  return {
    steps: [
      { kind: "library", libraryId: "all" },
      { kind: "archive", archiveId: "all" },
      { kind: "collection", collectionId: "all" },
    ],
    scrollTarget: null,
  };
}

// The library level shows for a scoped library with no Archive open and no file asked for.
export function showsLibraryLevel(libraryId: string, archiveId: string, address: ArchiveAddress): boolean {
  return libraryId !== "all" && archiveId === "all" && address.asset === null;
}

export function libraryHref(libraryId: string): string {
  return `/archive?library=${encodeURIComponent(libraryId)}`;
}

export function archiveHref(archiveId: string): string {
  return `/archive?archive=${encodeURIComponent(archiveId)}`;
}
