import type { TagLookup } from "../data/tags";
import type { Asset, Snapshot } from "../data/types";
import { searchIndex } from "../workspace/search";
import type { KindFilter } from "../workspace/types";
import { visibleAssets } from "../workspace/visible";
import type { ArchiveAddress } from "./address";

export interface FirstScreenView {
  filter: KindFilter;
  tagFilter: string | null;
  query: string;
  tags: TagLookup;
}

// The files the Archive page shows of a large catalogue's first screen while the whole catalogue is on its way:
// those of the address's Archive (or of everything) that pass the page's filters, newest first. The first screen
// holds the newest files of the whole catalogue, so this is the start of what the whole catalogue will show. An
// address that needs the whole catalogue (a file, a library or a collection) shows none of it.
export function firstScreenAssets(firstScreen: Snapshot | null, address: ArchiveAddress, view: FirstScreenView): Asset[] {
  if (firstScreen === null || address.asset !== null || address.library !== null || address.collection !== null) return [];
  // An Archive's files are those of its collection and library too, so the Archive alone scopes them.
  const scope = { libraryId: "all", archiveId: address.archive ?? "all", collectionId: "all", ...view };
  return visibleAssets(firstScreen, searchIndex(firstScreen), view.tags, scope);
}
