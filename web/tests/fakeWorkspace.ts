import { vi } from "vitest";
import { TagMap } from "../src/data/tags";
import { tagCounts } from "../src/labels/tags";
import { initialWorkspaceState } from "../src/workspace/initialState";
import type { Workspace, WorkspaceTags } from "../src/workspace/types";

// A workspace for elements tested on their own: the initial state, derived values empty, every operation a
// recording mock that succeeds. Tests override what they need.
export function fakeWorkspace(overrides: Partial<Workspace> = {}): Workspace {
  const resolved = () => vi.fn(async () => undefined);
  const { tags: _none, ...state } = initialWorkspaceState();
  return {
    ...state,
    visible: [],
    asset: null,
    targetArchive: null,
    targetCollectionId: "",
    previewUrl: null,
    previewStatus: "idle",
    previewError: null,
    setLibrary: vi.fn(),
    setArchive: vi.fn(),
    setCollection: vi.fn(),
    select: vi.fn(),
    setQuery: vi.fn(),
    setFilter: vi.fn(),
    setTagFilter: vi.fn(),
    setView: vi.fn(),
    setTile: vi.fn(),
    setPaper: vi.fn(),
    setProofResult: vi.fn(),
    setNotice: vi.fn(),
    setBatchTags: vi.fn(),
    requestCaption: vi.fn(),
    requestDelete: vi.fn(),
    requestArchiveSettings: vi.fn(),
    reload: vi.fn(async () => initialWorkspaceState().snapshot),
    setAssetTags: resolved(),
    backupArchive: resolved(),
    backupAsset: resolved(),
    restoreArchive: resolved(),
    chooseArchiveFolder: resolved(),
    useDefaultArchiveFolder: resolved(),
    moveAssetToArchive: resolved(),
    setAssetCaption: resolved(),
    deleteAsset: resolved(),
    renameArchive: resolved(),
    addArchiveInLibrary: vi.fn(async () => "new-archive"),
    addCollection: vi.fn(async () => "new-collection"),
    sendProof: vi.fn(async () => null),
    pickFiles: resolved(),
    enqueuePaths: resolved(),
    cancelSeal: vi.fn(),
    retrySeal: vi.fn(),
    clearQueue: vi.fn(),
    ...overrides,
  };
}

// The tags as the provider shares them, of a map from asset id to its tags.
export function workspaceTags(entries: Record<string, string[]> = {}): WorkspaceTags {
  const tags = TagMap.of(entries);
  return { tags, allTags: tagCounts(tags.counts) };
}
