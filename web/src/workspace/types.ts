import type { ArchiveEdit } from "../data/organise";
import type { ExportedProof } from "../data/proofs";
import type { TagMap } from "../data/tags";
import type { Archive, Asset, ComparisonResult, Snapshot } from "../data/types";

export type KindFilter = "all" | "image" | "video" | "audio" | "pdf" | "document";
export type ViewMode = "grid" | "timeline";
export type TileSize = 220 | 300 | 380;
export type Paper = "archival" | "obsidian";

export interface FileMove {
  filename: string;
  target: string; // the target Archive's name
  step: string; // "starting", then the event's "copying", "checking", "done"
  copied: number;
  total: number;
}

export interface ArchiveMove {
  archiveId: string;
  name: string;
  filename: string;
  step: string;
  done: number;
  total: number;
}

export type QueueState = "queued" | "checking" | "sealing" | "sealed" | "failed" | "too-large" | "cancelled";

export interface QueueItem {
  id: string;
  name: string;
  size: number;
  kind: string;
  state: QueueState;
  step: string;
  error?: string;
  read: number;
  path?: string;
  thumb?: string;
  assetId?: string;
  startedAt?: number;
  archiveId?: string | null; // where the row was sealed, once it started
  answered?: boolean; // a failure a later seal into the same Archive answered
}

export type PreviewStatus = "idle" | "loading" | "ready" | "failed";

// The shared state of the four frame pages, kept while the user moves between them.
export interface WorkspaceState {
  snapshot: Snapshot;
  ready: boolean;
  // Of a large catalogue, the first screen of the first listing, which the Archive page shows until `ready`.
  firstScreen: Snapshot | null;
  error: string | null;
  libraryId: string; // "all", a library id or "unshelved"
  archiveId: string; // "all" or an Archive id
  collectionId: string; // "all" or a collection id
  selectedId: string | null;
  query: string;
  filter: KindFilter;
  tagFilter: string | null;
  tags: TagMap;
  batchTags: string[];
  view: ViewMode;
  tile: TileSize;
  notice: string | null;
  // The frame page the notice was given on ("archive", "proof" or "certificate"), and the page on screen now.
  noticePage: string | null;
  page: string;
  moves: Record<string, FileMove>;
  archiveMove: ArchiveMove | null;
  preview: { assetId: string; url: string } | null;
  previewFailure: { assetId: string; error: string } | null;
  captionAssetId: string | null;
  deleteAssetId: string | null;
  settingsArchiveId: string | null;
  paper: Paper;
  proofResult: ComparisonResult | null;
  dragging: number | null;
  queue: QueueItem[];
  // The last proof export of each asset, so its link and password reach the inspector whoever started it.
  exports: Record<string, ExportedProof>;
}

// The tags as the elements showing them see them, apart from the workspace: a tag edit changes nothing else.
export interface WorkspaceTags {
  tags: TagMap;
  allTags: { tag: string; count: number }[];
}

export interface Workspace extends Omit<WorkspaceState, "tags"> {
  // Derived.
  visible: Asset[];
  asset: Asset | null;
  targetArchive: Archive | null;
  targetCollectionId: string;
  previewUrl: string | null;
  previewStatus: PreviewStatus;
  previewError: string | null;

  // Scope and view.
  setLibrary(id: string): void;
  setArchive(id: string): void;
  setCollection(id: string): void; // sets the collection scope alone ("all" when the address names nothing)
  select(id: string | null): void;
  setQuery(query: string): void;
  setFilter(filter: KindFilter): void;
  setTagFilter(tag: string | null): void;
  setView(view: ViewMode): void;
  setTile(tile: TileSize): void;
  setPaper(paper: Paper): void;
  setProofResult(result: ComparisonResult | null): void;
  setNotice(notice: string | null): void;
  setBatchTags(tags: string[]): void;
  requestCaption(assetId: string | null): void;
  requestDelete(assetId: string | null): void;
  requestArchiveSettings(archiveId: string | null): void;

  // Catalogue and tags; a failure rejects with its text.
  reload(): Promise<Snapshot>; // the catalogue as it now stands
  setAssetTags(assetId: string, tags: string[]): Promise<void>;

  // Operations: each sets its notice on success and rejects with the failure's text (fallback applied).
  backupArchive(archiveId: string): Promise<void>;
  backupAsset(assetId: string): Promise<void>;
  restoreArchive(archiveId: string): Promise<void>;
  chooseArchiveFolder(archiveId: string): Promise<void>;
  useDefaultArchiveFolder(archiveId: string): Promise<void>;
  moveAssetToArchive(assetId: string, archiveId: string): Promise<void>;
  setAssetCaption(assetId: string, title: string, description: string): Promise<void>;
  deleteAsset(assetId: string): Promise<void>;
  renameArchive(archiveId: string, edit: Omit<ArchiveEdit, "collectionId">): Promise<void>;
  addArchiveInLibrary(name: string, libraryId: string | null): Promise<string>;
  addCollection(name: string): Promise<string>;
  sendProof(assetId: string): Promise<ExportedProof | null>; // no notice; null: the save dialog was cancelled

  // Seal queue.
  pickFiles(): Promise<void>;
  enqueuePaths(paths: string[]): Promise<void>;
  cancelSeal(rowId: string): void;
  retrySeal(rowId: string): void;
  clearQueue(): void;
}
