import { deleteAsset, updateAssetMeta } from "../data/assets";
import { backupArchive, backupAsset, restoreArchive } from "../data/backups";
import { listCatalogue } from "../data/catalogue";
import { UNSHELVED } from "../data/constants";
import {
  addArchiveToLibrary,
  chooseArchiveFolderFor,
  createCollection,
  moveArchiveToThisComputer,
  moveAssetsToArchive,
  updateArchive,
} from "../data/organise";
import { exportProof } from "../data/proofs";
import type { Result } from "../data/result";
import { updateTags } from "../data/tags";
import { withAssets } from "../data/snapshot";
import type { Archive, Asset, Snapshot } from "../data/types";
import { DRIVE_NOT_CONNECTED } from "../data/constants";
import { errorText } from "../platform/errorText";
import type { WorkspaceStore } from "./store";
import { CHOOSING_A_FOLDER } from "./moveTexts";
import { READ_ONLY_DRIVE } from "./target";
import type { Workspace } from "./types";

const EVERY_PACKAGE_MOVED = "Every Quorvaneed package was copied, checked against its digest, and removed from the old folder.";
const NO_PACKAGE_YET = "It holds no Quorvaneed package yet, so there was nothing to copy.";

const ON_A_DRIVE_AWAY = "is on a drive that is not connected.";

function driveAwayText(archiveName: string): string {
  return `${archiveName} ${ON_A_DRIVE_AWAY} Connect it, then move the file.`;
}

// Whether a notice speaks of a drive that was away: a change of the drives makes it stale.
export function speaksOfADriveAway(notice: string | null): boolean {
  return notice !== null && (notice.includes(DRIVE_NOT_CONNECTED) || notice.includes(ON_A_DRIVE_AWAY));
}

// Operations reject with the text the user is shown, the operation's fallback standing in for a failure without one.
function valueOf<T>(result: Result<T>, fallback: string): T {
  if (!result.ok) throw errorText(result.error, fallback);
  return result.value;
}

export type WorkspaceOperations = Pick<
  Workspace,
  | "reload"
  | "setAssetTags"
  | "backupArchive"
  | "backupAsset"
  | "restoreArchive"
  | "chooseArchiveFolder"
  | "useDefaultArchiveFolder"
  | "moveAssetToArchive"
  | "setAssetCaption"
  | "deleteAsset"
  | "renameArchive"
  | "addArchiveInLibrary"
  | "addCollection"
  | "sendProof"
>;

// What the Archive move events need to know: whether a folder move of this workspace runs.
export interface MoveFlags {
  archiveMoveRunning: boolean;
  fileMoves: Set<string>;
}

export function workspaceOperations(store: WorkspaceStore, flags: MoveFlags): WorkspaceOperations {
  const { get, update } = store;
  const applyRechecks = (assets: Asset[]) => update((state) => ({ snapshot: withAssets(state.snapshot, assets) }));
  // The notice of an operation belongs to the page it was started on, wherever the user is when it ends.
  const noticeFrom = () => {
    const { page } = get();
    return (text: string) => update(() => ({ notice: text, noticePage: page }));
  };

  async function reload(): Promise<Snapshot> {
    const snapshot = valueOf(await listCatalogue(undefined, 0, applyRechecks), "The Archive could not be opened.");
    update((state) => ({
      snapshot,
      selectedId:
        state.selectedId !== null && snapshot.assets.some((a) => a.id === state.selectedId) ? state.selectedId : null,
    }));
    return snapshot;
  }

  // After a change the core has made, a failed reload leaves the catalogue as it was until the next one; the
  // change itself still stands and is reported.
  const reloadAfterChange = () => reload().catch(() => undefined);

  // Whether a backup was saved: null, a cancelled dialog, is none.
  function backedUp(answer: Result<string | null>): boolean {
    const folder = valueOf(answer, "The backup could not be saved.");
    return typeof folder === "string" && folder !== "";
  }

  // A backup of an Archive whose drive is away is refused before its folder is asked for.
  function refuseDriveAway(archiveId: string | undefined): void {
    if (get().snapshot.archives.find((a) => a.id === archiveId)?.driveOnline === false) throw DRIVE_NOT_CONNECTED;
  }

  function archiveName(archiveId: string): string {
    return get().snapshot.archives.find((a) => a.id === archiveId)?.name || "Archive";
  }

  // `saved` words the move's notice; `moved` is what it says of the packages. A move that asks for its folder first
  // starts as that choice, and its first progress event says that it runs.
  async function moveArchive(archiveId: string, asksForAFolder: boolean, move: () => Promise<Result<Archive | null>>,
                             saved: (archive: Archive, name: string, moved: string) => string): Promise<void> {
    const name = archiveName(archiveId);
    const held = get().snapshot.assets.some((asset) => asset.archiveId === archiveId);
    const notice = noticeFrom();
    const step = asksForAFolder ? CHOOSING_A_FOLDER : "starting";
    flags.archiveMoveRunning = true;
    update(() => ({ archiveMove: { archiveId, name, filename: "", step, done: 0, total: 0 } }));
    try {
      const moved = valueOf(await move(), "The Archive could not be moved.");
      if (moved === null) return;
      await reloadAfterChange();
      notice(saved(moved, moved.name || name, held ? EVERY_PACKAGE_MOVED : NO_PACKAGE_YET));
    } finally {
      flags.archiveMoveRunning = false;
      update(() => ({ archiveMove: null }));
    }
  }

  return {
    reload,

    async setAssetTags(assetId, tags) {
      const updated = valueOf(await updateTags(assetId, tags, false), "The tags could not be saved.");
      update((state) => ({ tags: state.tags.with(assetId, updated) }));
    },

    async backupArchive(archiveId) {
      refuseDriveAway(archiveId);
      const notice = noticeFrom();
      if (backedUp(await backupArchive(archiveId))) notice("Backup saved.");
    },

    async backupAsset(assetId) {
      refuseDriveAway(get().snapshot.assets.find((a) => a.id === assetId)?.archiveId);
      const notice = noticeFrom();
      if (backedUp(await backupAsset(assetId))) notice("Backup saved.");
    },

    async restoreArchive(archiveId) {
      const notice = noticeFrom();
      const restored = valueOf(await restoreArchive(archiveId), "The backup could not be restored.");
      if (restored === null) return;
      await reloadAfterChange();
      notice(
        restored === 0
          ? "Nothing new to restore. Items already in this Archive are kept as they are."
          : restored === 1
            ? "Restored 1 item. It is marked Restored — unsigned."
            : `Restored ${restored} items. They are marked Restored — unsigned.`,
      );
    },

    chooseArchiveFolder(archiveId) {
      return moveArchive(archiveId, true, () => chooseArchiveFolderFor(archiveId), (archive, name, moved) => {
        const path = (archive.storagePath ?? "").trim();
        return path !== "" ? `Moved ${name} to ${path}. ${moved}` : `Moved ${name}. ${moved}`;
      });
    },

    useDefaultArchiveFolder(archiveId) {
      return moveArchive(archiveId, false, () => moveArchiveToThisComputer(archiveId),
                         (_, name, moved) => `Moved ${name} back to this computer. ${moved}`);
    },

    async moveAssetToArchive(assetId, archiveId) {
      if (flags.fileMoves.has(assetId)) return;
      const { snapshot } = get();
      const asset = snapshot.assets.find((a) => a.id === assetId);
      const target = snapshot.archives.find((a) => a.id === archiveId);
      if (asset === undefined || target === undefined) throw "The Archive is not in this library.";
      if (target.driveOnline === false) throw driveAwayText(target.name);
      if (target.storageWritable === false) throw READ_ONLY_DRIVE;
      const source = snapshot.archives.find((a) => a.id === asset.archiveId);
      const acrossDrives = (source?.storagePath ?? "") !== (target.storagePath ?? "");
      const { filename } = asset;
      const notice = noticeFrom();

      flags.fileMoves.add(assetId);
      update((state) => ({
        moves: { ...state.moves, [assetId]: { filename, target: target.name, step: "starting", copied: 0, total: asset.byteSize } },
        noticePage: state.page,
        notice: acrossDrives
          ? `Moving ${filename} and its Quorvaneed package to ${target.name}…`
          : `Moving ${filename} to ${target.name}…`,
      }));
      try {
        const moved = await moveAssetsToArchive([assetId], archiveId);
        if (!moved.ok) {
          // The core's words for an Archive whose drive is away name no Archive: here it is the target's.
          const refusal = errorText(moved.error, "The package could not be moved.");
          const away = refusal === DRIVE_NOT_CONNECTED;
          if (away) await reloadAfterChange();
          throw `${filename} stayed in ${source?.name || "its Archive"}. ${away ? driveAwayText(target.name) : refusal}`;
        }
        await reloadAfterChange();
        notice(
          acrossDrives
            ? `Moved ${filename} to ${target.name}. The Quorvaneed package was copied, checked against its digest, and removed from the old folder.`
            : `Moved ${filename} to ${target.name}.`,
        );
      } finally {
        flags.fileMoves.delete(assetId);
        update((state) => {
          const { [assetId]: _ended, ...moves } = state.moves;
          return { moves };
        });
      }
    },

    async setAssetCaption(assetId, title, description) {
      const notice = noticeFrom();
      valueOf(await updateAssetMeta(assetId, title, description), "The title could not be saved.");
      await reloadAfterChange();
      notice("Title and description saved. They print on the certificate.");
    },

    async deleteAsset(assetId) {
      const notice = noticeFrom();
      valueOf(await deleteAsset(assetId), "The package could not be deleted.");
      const cleared = await updateTags(assetId, [], false);
      if (cleared.ok) update((state) => ({ tags: state.tags.with(assetId, cleared.value) }));
      await reloadAfterChange();
      notice("Removed from this Archive.");
    },

    async renameArchive(archiveId, edit) {
      const notice = noticeFrom();
      valueOf(await updateArchive(archiveId, { ...edit, collectionId: null }), "The Archive could not be saved.");
      await reloadAfterChange();
      notice("Archive label saved.");
    },

    async addArchiveInLibrary(name, libraryId) {
      const added = valueOf(await addArchiveToLibrary(name, libraryId ?? UNSHELVED), "The Archive could not be saved.");
      await reloadAfterChange();
      update(() => ({ archiveId: "all", collectionId: "all", ...(libraryId !== null ? { libraryId } : {}) }));
      return added.id;
    },

    async addCollection(name) {
      const { libraryId } = get();
      const scoped = libraryId === "all" || libraryId === UNSHELVED ? null : libraryId;
      const added = valueOf(await createCollection(name, scoped), "");
      await reloadAfterChange();
      update(() => ({ collectionId: added.id, archiveId: "all" }));
      return added.id;
    },

    async sendProof(assetId) {
      const exported = valueOf(await exportProof(assetId), "");
      if (exported === null) return null;
      // Kept for the asset so the unlock link and password reach the user whoever started the export. The notice
      // is the command list's to give: the inspector shows the saved proof in its own block.
      update((state) => ({ exports: { ...state.exports, [assetId]: exported } }));
      return exported;
    },
  };
}
