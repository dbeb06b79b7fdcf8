import { defaultCollection } from "../data/catalogue";
import { safeThumbnail } from "../data/safeValues";
import { inspectMedia, pickFilesToSeal, sealPath } from "../data/seal";
import type { Asset } from "../data/types";
import { mediaKindOf } from "../labels/kinds";
import { sizeRefusal } from "../labels/sizeLimits";
import { LOCAL } from "../labels/status";
import { errorText } from "../platform/errorText";
import { speaksOfADriveAway } from "../workspace/operations";
import type { WorkspaceStore } from "../workspace/store";
import type { QueueItem, Workspace } from "../workspace/types";

export const RUNNING_AT_ONCE = 2;
export const SEAL_FAILED = "The file could not be Quorvaneed.";

// Where a row starting now is sealed, and the refusal of that place, read when the row starts.
export interface QueueTarget {
  archiveId: string | null;
  collectionId: string;
  collectionName: string;
  refusal: string | null;
}

export interface QueueDeps {
  store: WorkspaceStore;
  target(): QueueTarget;
  // Runs after a row is sealed, with the batch tags of the moment the row started.
  afterSeal(asset: Asset, batchTags: string[]): Promise<void>;
}

export type SealQueue = Pick<Workspace, "pickFiles" | "enqueuePaths" | "cancelSeal" | "retrySeal" | "clearQueue">;

const ACTIVE = new Set(["queued", "checking", "sealing"]);

export function isActive(row: QueueItem): boolean {
  return ACTIVE.has(row.state);
}

// The rows once a seal into `archiveId` succeeded: each failure there that said the Archive's drive was away is
// answered, as the drive is plainly back. The other rows keep their objects, and an unchanged queue is the same one.
export function answerDriveFailures(queue: QueueItem[], archiveId: string | null): QueueItem[] {
  const answers = (row: QueueItem) =>
    row.state === "failed" && row.answered !== true && row.archiveId === archiveId && speaksOfADriveAway(row.error ?? null);
  if (!queue.some(answers)) return queue;
  return queue.map((row) => (answers(row) ? { ...row, answered: true } : row));
}

export function shownName(path: string): string {
  const last = path.split(/[/\\]/).pop() ?? "";
  return last === "" ? path : last;
}

async function inspectedRow(path: string): Promise<QueueItem> {
  const name = shownName(path);
  const info = await inspectMedia(path);
  if (!info.ok) {
    // Without its path the row cannot be retried; choosing the file again queues it anew.
    return { id: crypto.randomUUID(), name, size: 0, kind: mediaKindOf(name), state: "failed", step: "Failed",
             error: errorText(info.error, SEAL_FAILED), read: 0 };
  }
  const { filename, byteSize, mediaKind } = info.value;
  const row: QueueItem = { id: crypto.randomUUID(), name: filename || name, size: byteSize, kind: mediaKind,
                           state: "queued", step: "Queued", read: 0, path };
  const refusal = sizeRefusal(mediaKind, byteSize);
  return refusal === null ? row : { ...row, state: "too-large", step: "Too large", error: refusal };
}

export function sealQueue({ store, target, afterSeal }: QueueDeps): SealQueue {
  const running = new Set<string>();
  const cancelled = new Set<string>();

  // Replaces one row; the others keep their identity, so only the changed row's line renders again.
  function change(id: string, fields: Partial<QueueItem>): void {
    store.update((state) => ({ queue: state.queue.map((row) => (row.id === id ? { ...row, ...fields } : row)) }));
  }

  async function run(row: QueueItem, at: QueueTarget, batchTags: string[]): Promise<void> {
    let collectionId = at.collectionId;
    let collectionName = at.collectionName;
    if (collectionId === "") {
      const fallback = await defaultCollection();
      if (!fallback.ok) throw fallback.error;
      collectionId = fallback.value.id;
      collectionName = fallback.value.name;
    }
    const sealed = await sealPath(row.path ?? "", { collectionId, collectionName, archiveId: at.archiveId }, (text) =>
      change(row.id, { state: "sealing", step: text.replace(/…$/, "") }),
    );
    if (!sealed.ok) throw sealed.error;
    const asset = sealed.value;
    // Once stored, the seal stands: neither a cancel nor what follows turns the row into a failed one.
    change(row.id, { state: "sealed", step: LOCAL, assetId: asset.id, thumb: safeThumbnail(asset.thumbnailDataUrl) ?? undefined,
                     read: row.size });
    store.update((state) => ({ queue: answerDriveFailures(state.queue, at.archiveId) }));
    await afterSeal(asset, batchTags).catch(() => undefined);
  }

  function start(row: QueueItem): void {
    const at = target();
    if (at.refusal !== null) {
      change(row.id, { state: "failed", step: "Failed", error: at.refusal, archiveId: at.archiveId });
      return;
    }
    running.add(row.id);
    const batchTags = [...store.get().batchTags];
    change(row.id, { state: "checking", step: "Checking size", startedAt: Date.now(), archiveId: at.archiveId });
    run(row, at, batchTags)
      .catch((failure: unknown) => {
        if (cancelled.has(row.id)) change(row.id, { state: "cancelled", step: "Cancelled" });
        else change(row.id, { state: "failed", step: "Failed", error: errorText(failure, SEAL_FAILED) });
      })
      .finally(() => {
        running.delete(row.id);
        cancelled.delete(row.id);
        pump();
      });
  }

  function pump(): void {
    while (running.size < RUNNING_AT_ONCE) {
      const next = store.get().queue.find((row) => row.state === "queued");
      if (next === undefined) return;
      start(next);
    }
  }

  async function enqueuePaths(paths: string[]): Promise<void> {
    const rows: QueueItem[] = [];
    for (const path of paths) rows.push(await inspectedRow(path));
    if (rows.length === 0) return;
    store.update((state) => ({ queue: [...state.queue, ...rows] }));
    pump();
  }

  return {
    enqueuePaths,

    async pickFiles() {
      const picked = await pickFilesToSeal();
      if (!picked.ok) throw errorText(picked.error, SEAL_FAILED);
      await enqueuePaths(picked.value ?? []);
    },

    cancelSeal(id) {
      const row = store.get().queue.find((r) => r.id === id);
      if (row === undefined) return;
      if (row.state === "queued") change(id, { state: "cancelled", step: "Cancelled" });
      else if (running.has(id)) cancelled.add(id);
    },

    retrySeal(id) {
      const row = store.get().queue.find((r) => r.id === id);
      if (row === undefined || row.state !== "failed" || row.path === undefined) return;
      change(id, { state: "queued", step: "Queued", error: undefined, answered: undefined, read: 0 });
      pump();
    },

    clearQueue() {
      store.update((state) => ({ queue: state.queue.filter(isActive) }));
    },
  };
}
