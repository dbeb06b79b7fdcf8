import { CATALOGUE_VERSION } from "../data/constants";
import { NO_TAGS } from "../data/tags";
import type { WorkspaceState } from "./types";

export function initialWorkspaceState(): WorkspaceState {
  return {
    snapshot: { version: CATALOGUE_VERSION, libraries: [], collections: [], archives: [], assets: [] },
    ready: false,
    firstScreen: null,
    error: null,
    libraryId: "all",
    archiveId: "all",
    collectionId: "all",
    selectedId: null,
    query: "",
    filter: "all",
    tagFilter: null,
    tags: NO_TAGS,
    batchTags: [],
    view: "grid",
    tile: 300,
    notice: null,
    noticePage: null,
    page: "archive",
    moves: {},
    archiveMove: null,
    preview: null,
    previewFailure: null,
    captionAssetId: null,
    deleteAssetId: null,
    settingsArchiveId: null,
    paper: "archival",
    proofResult: null,
    dragging: null,
    queue: [],
    exports: {},
  };
}
