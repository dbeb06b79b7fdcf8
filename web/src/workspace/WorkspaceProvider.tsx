import { useEffect, useLayoutEffect, useMemo, useRef, useState, useSyncExternalStore, type ReactNode } from "react";
import { useLocation } from "react-router-dom";
import { windowTileCount } from "../archive/geometry";
import { openOriginalPreview, refreshVideoPosters } from "../data/assets";
import { listCatalogue } from "../data/catalogue";
import { onArchiveMoveProgress, onAssetMoveProgress, onDrivesChanged, onWindowDrag, sendSuspectDrop } from "../data/events";
import { NO_TAGS, readTags, updateTags } from "../data/tags";
import { withAssets } from "../data/snapshot";
import type { Asset, Snapshot } from "../data/types";
import { frameMode } from "../frame/mode";
import { tagCounts } from "../labels/tags";
import { errorText } from "../platform/errorText";
import { sealQueue } from "../queue/sealQueue";
import { WorkspaceContext, WorkspaceStoreContext, WorkspaceTagsContext } from "./context";
import { initialWorkspaceState } from "./initialState";
import { speaksOfADriveAway, workspaceOperations, type MoveFlags } from "./operations";
import { hasPreview, previewView } from "./preview";
import { oneRunAtATime } from "./refresh";
import { scopeArchive, scopeLibrary } from "./scope";
import { searchIndex, searchPieces } from "./search";
import { WorkspaceStore, withoutQueueOrTagChanges } from "./store";
import { targetArchive, targetCollectionId, targetRefusal } from "./target";
import type { Workspace, WorkspaceState, WorkspaceTags } from "./types";
import { visibleAssets } from "./visible";

function createWorkspace(store: WorkspaceStore, flags: MoveFlags) {
  const { get, update } = store;
  const set = (fields: Partial<WorkspaceState>) => update(() => fields);
  const noticeOn = (page: string, notice: string | null) => set({ notice, noticePage: notice === null ? null : page });
  const operations = workspaceOperations(store, flags);

  const queue = sealQueue({
    store,
    target() {
      const state = get();
      const archive = targetArchive(state.snapshot, state);
      const collectionId = targetCollectionId(state.snapshot, state, archive);
      const collectionName = state.snapshot.collections.find((c) => c.id === collectionId)?.name ?? "";
      return { archiveId: archive?.id ?? null, collectionId, collectionName, refusal: targetRefusal(archive) };
    },
    async afterSeal(asset, batchTags) {
      if (batchTags.length > 0) {
        const merged = await updateTags(asset.id, batchTags, true);
        if (merged.ok) update((state) => ({ tags: state.tags.with(asset.id, merged.value) }));
        else noticeOn(get().page, errorText(merged.error, "The tags could not be saved."));
      }
      await operations.reload().catch(() => undefined);
    },
  });

  return {
    ...operations,
    ...queue,
    setLibrary: (id: string) => update((state) => scopeLibrary(state, id)),
    setArchive: (id: string) => update((state) => scopeArchive(state, id)),
    setCollection: (collectionId: string) => set({ collectionId }),
    select: (id: string | null) => set({ selectedId: id }),
    setQuery: (query: string) => set({ query }),
    setFilter: (filter: WorkspaceState["filter"]) => set({ filter }),
    setTagFilter: (tagFilter: string | null) => set({ tagFilter }),
    setView: (view: WorkspaceState["view"]) => set({ view }),
    setTile: (tile: WorkspaceState["tile"]) => set({ tile }),
    setPaper: (paper: WorkspaceState["paper"]) => set({ paper }),
    setProofResult: (proofResult: WorkspaceState["proofResult"]) => set({ proofResult }),
    noticeOn,
    setBatchTags: (batchTags: string[]) => set({ batchTags }),
    requestCaption: (captionAssetId: string | null) => set({ captionAssetId }),
    requestDelete: (deleteAssetId: string | null) => set({ deleteAssetId }),
    requestArchiveSettings: (settingsArchiveId: string | null) => set({ settingsArchiveId }),
  };
}

// The state the four frame pages share, kept while the user moves between them.
export function WorkspaceProvider({ children }: { children: ReactNode }) {
  const [{ store, shared, flags, actions }] = useState(() => {
    const store = new WorkspaceStore(initialWorkspaceState());
    const flags: MoveFlags = { archiveMoveRunning: false, fileMoves: new Set() };
    return { store, shared: withoutQueueOrTagChanges(store.get), flags, actions: createWorkspace(store, flags) };
  });
  // A queue row's progress reaches the queue's readers through their own subscriptions (useWorkspace, the rows), and
  // a tag edit the tags' readers through theirs (useWorkspaceTags).
  const state = useSyncExternalStore(store.subscribe, shared);
  const tags = useSyncExternalStore(store.subscribe, () => store.get().tags);
  const { pathname } = useLocation();
  const path = useRef(pathname);
  path.current = pathname;
  const page = frameMode(pathname);

  // A notice belongs to the page it was given on: leaving that page ends it.
  useLayoutEffect(() => {
    store.update((state) =>
      state.page === page ? {} : { page, ...(state.noticePage === state.page ? { notice: null, noticePage: null } : {}) },
    );
  }, [store, page]);

  useEffect(() => {
    let mounted = true;
    const { update } = store;
    // The listing first: its catalogue load then waits for no other command's.
    const showFirstScreen = (firstScreen: Snapshot) => {
      if (mounted) update((state) => (state.ready ? {} : { firstScreen }));
    };
    // The first screen's thumbnails are asked for as it arrives, ahead of its tiles and of the whole catalogue.
    const thumbnails = windowTileCount(window.innerWidth, window.innerHeight, store.get().tile);
    // Anchors the relay confirms meanwhile go into the catalogue shown then.
    const rechecked = (assets: Asset[]) =>
      mounted && update((state) => ({ snapshot: withAssets(state.snapshot, assets) }));
    void listCatalogue(showFirstScreen, thumbnails, rechecked).then((listed) => {
      if (!mounted) return;
      if (listed.ok) update(() => ({ snapshot: listed.value, ready: true, firstScreen: null }));
      else update(() => ({ error: errorText(listed.error, "The Archive could not be opened."), ready: true, firstScreen: null }));
    });
    void refreshVideoPosters().then((made) => {
      if (mounted && made.ok && made.value > 0) actions.reload().catch(() => undefined);
    });
    void readTags().then((tags) => mounted && update(() => ({ tags })));

    const ends = [
      onAssetMoveProgress((progress) =>
        update((state) => {
          const move = state.moves[progress.assetId];
          if (move === undefined) return {};
          const { step, copied, total } = progress;
          return { moves: { ...state.moves, [progress.assetId]: { ...move, step, copied, total } } };
        }),
      ),
      onArchiveMoveProgress((progress) =>
        update(() => ({ archiveMove: flags.archiveMoveRunning && progress.step !== "done" ? { ...progress } : null })),
      ),
      // A drive mounted or unmounted: the Archives' drive flags are read again with the catalogue.
      onDrivesChanged(oneRunAtATime(async () => {
        if (!store.get().ready) return;
        await actions.reload();
        update((state) => (speaksOfADriveAway(state.notice) ? { notice: null, noticePage: null } : {}));
      })),
      onWindowDrag({
        enter: (count) => dropTarget(path.current) !== null && update(() => ({ dragging: count })),
        leave: () => dropTarget(path.current) !== null && update(() => ({ dragging: null })),
        drop: (paths) => {
          const target = dropTarget(path.current);
          if (target === null) return;
          update(() => ({ dragging: null }));
          if (target === "queue") void actions.enqueuePaths(paths);
          else sendSuspectDrop(paths);
        },
      }),
    ];
    return () => {
      mounted = false;
      ends.forEach((end) => end());
    };
  }, [store, flags, actions]);

  const { snapshot, libraryId, archiveId, collectionId, filter, tagFilter, query, selectedId } = state;
  const index = useMemo(() => searchIndex(snapshot), [snapshot]);
  // Tags decide what is visible only through a tag filter or a search: without either, a tag edit leaves the list,
  // and the grid of a large catalogue with it, as it was.
  const tagsSeen = tagFilter !== null || searchPieces(query).length > 0 ? tags : null;
  const visible = useMemo(
    () => visibleAssets(snapshot, index, tagsSeen ?? NO_TAGS, { libraryId, archiveId, collectionId, filter, tagFilter, query }),
    [snapshot, index, tagsSeen, libraryId, archiveId, collectionId, filter, tagFilter, query],
  );
  const allTags = useMemo(() => tagCounts(tags.counts), [tags]);
  const shownTags: WorkspaceTags = useMemo(() => ({ tags, allTags }), [tags, allTags]);
  const target = useMemo(() => {
    const archive = targetArchive(snapshot, { libraryId, archiveId, collectionId });
    return { archive, collectionId: targetCollectionId(snapshot, { libraryId, archiveId, collectionId }, archive) };
  }, [snapshot, libraryId, archiveId, collectionId]);
  const onArchivePage = pathname.startsWith("/archive");
  const asset = useMemo(
    () => snapshot.assets.find((a) => a.id === selectedId) ?? (onArchivePage ? null : (visible[0] ?? null)),
    [snapshot, selectedId, onArchivePage, visible],
  );

  // Only the Archive page's inspector shows a preview, and asking for one decrypts the original: the studios,
  // whose asset may be nobody's choice, ask nothing.
  const previewed = onArchivePage ? asset : null;

  // Asks for the previewed asset's player address; an answer for an asset no longer selected is dropped. Each answer
  // is a new address, which starts the player over: the catalogue read again (an anchor the relay confirmed, a drive
  // plugged in) asks again only when the last ask failed, or the file moved to another Archive.
  const previewedId = hasPreview(previewed) ? previewed.id : null;
  const previewedArchive = previewed?.archiveId;
  const [askAgain, setAskAgain] = useState(0);
  const failed = useRef(false);
  failed.current = state.previewFailure !== null && state.previewFailure.assetId === previewedId;
  useEffect(() => {
    if (failed.current) setAskAgain((asked) => asked + 1);
  }, [snapshot]);
  useEffect(() => {
    if (previewedId === null) return;
    let current = true;
    const assetId = previewedId;
    void openOriginalPreview(assetId).then((answer) => {
      if (!current) return;
      store.update(() =>
        answer.ok
          ? { preview: { assetId, url: answer.value }, previewFailure: null }
          : { previewFailure: { assetId, error: errorText(answer.error, "The Quorvaneed copy could not be opened.") } },
      );
    });
    return () => {
      current = false;
    };
  }, [previewedId, previewedArchive, askAgain, store]);

  const { preview, previewFailure } = state;
  const previewState = useMemo(
    () => previewView(previewed, { preview, previewFailure }),
    [previewed, preview, previewFailure],
  );

  // Each page sees only its own notice, and a notice given from a page is that page's, also when it comes after
  // the work the page started ends.
  const { notice, noticePage } = state;
  const workspace: Workspace = useMemo(() => {
    // The shared state's tags lag: their readers have their own context.
    const { tags: _lagging, ...shown } = state;
    return {
      ...shown,
      ...actions,
      notice: noticePage === page ? notice : null,
      setNotice: (text: string | null) => actions.noticeOn(page, text),
      visible,
      asset,
      targetArchive: target.archive,
      targetCollectionId: target.collectionId,
      ...previewState,
    };
  }, [state, actions, page, notice, noticePage, visible, asset, target, previewState]);
  return (
    <WorkspaceStoreContext.Provider value={store}>
      <WorkspaceContext.Provider value={workspace}>
        <WorkspaceTagsContext.Provider value={shownTags}>{children}</WorkspaceTagsContext.Provider>
      </WorkspaceContext.Provider>
    </WorkspaceStoreContext.Provider>
  );
}

// Files dropped on the Archive page are sealed; on a proof page they are the suspect to compare.
function dropTarget(pathname: string): "queue" | "suspect" | null {
  if (pathname.startsWith("/archive")) return "queue";
  if (pathname.startsWith("/proof")) return "suspect";
  return null;
}
