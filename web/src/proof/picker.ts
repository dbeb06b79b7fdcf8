import type { Archive, Asset, Snapshot } from "../data/types";

// The page's URL parameters; an absent one counts as the empty text.
export interface ProofParams {
  archive: string;
  asset: string;
  suspect: string;
}

// What the user picked on this page; null until they pick, the empty text for "none" or "all".
export interface PickerChoice {
  archive: string | null;
  asset: string | null;
}

export function baseAssetId(choice: PickerChoice, params: ProofParams, currentAssetId: string | null): string {
  if (choice.asset !== null) return choice.asset;
  if (params.asset !== "") return params.asset;
  return currentAssetId ?? "";
}

export function archiveFilter(snapshot: Snapshot, choice: PickerChoice, params: ProofParams): string {
  if (choice.archive !== null) return choice.archive;
  const named = choice.asset ?? params.asset;
  const asset = named === "" ? undefined : snapshot.assets.find((a) => a.id === named);
  return asset?.archiveId || params.archive;
}

export function listedAssets(snapshot: Snapshot, filter: string): Asset[] {
  return filter === "" ? snapshot.assets : snapshot.assets.filter((a) => a.archiveId === filter);
}

// "library / collection / Archive", leaving out a missing name with its separator.
export function archiveOptions(snapshot: Snapshot): { id: string; label: string }[] {
  const collections = new Map(snapshot.collections.map((c) => [c.id, c]));
  const libraries = new Map(snapshot.libraries.map((l) => [l.id, l]));
  return snapshot.archives.map((archive: Archive) => {
    const collection = collections.get(archive.collectionId);
    const library = collection?.libraryId === undefined ? undefined : libraries.get(collection.libraryId);
    const names = [library?.name, collection?.name, archive.name].filter((name): name is string => Boolean(name));
    return { id: archive.id, label: names.join(" / ") };
  });
}

// Which file the suspect is compared with, said plainly: without a choice it is merely the first one in view.
export function baseLine(base: Asset, chosen: boolean): string {
  return chosen
    ? `Comparing against ${base.filename}.`
    : `Comparing against ${base.filename}, as no file was picked. Pick the file you mean under Base asset.`;
}

export const OTHER_FILES = 6;

export function otherFiles(listed: Asset[], baseId: string): Asset[] {
  const others: Asset[] = [];
  for (const asset of listed) {
    if (others.length === OTHER_FILES) break;
    if (asset.id !== baseId) others.push(asset);
  }
  return others;
}

export const WELCOME_SAMPLE = "welcome-sample";

export function kindLabel(asset: Asset): string {
  return asset.origin === WELCOME_SAMPLE ? "Sample" : asset.mediaKind;
}
