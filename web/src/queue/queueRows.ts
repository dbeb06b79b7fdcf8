import { useCallback, useContext, useSyncExternalStore } from "react";
import { useProvidedWorkspace, WorkspaceStoreContext } from "../workspace/context";
import type { WorkspaceStore } from "../workspace/store";
import type { QueueItem } from "../workspace/types";

// What the queue section draws from: the row ids and the rows as of the last change of ids or of a row's state (an
// answered failure counts as one).
export interface QueueShape {
  ids: readonly string[];
  queue: readonly QueueItem[];
}

// The queue's rows by id over the workspace store, with listeners by row: a row's progress wakes that row's line
// alone, not the thousand others, nor the section. Updates keep the other rows' objects, so one pass finds the
// changed ones.
export class QueueRows {
  private seen: readonly QueueItem[] = [];
  private rows = new Map<string, QueueItem>();
  private current: QueueShape = { ids: [], queue: [] };
  private readonly rowListeners = new Map<string, Set<() => void>>();
  private readonly shapeListeners = new Set<() => void>();

  constructor(private readonly store: WorkspaceStore) {
    this.sync();
    store.subscribe(() => this.sync());
  }

  readonly row = (id: string): QueueItem | undefined => {
    this.sync();
    return this.rows.get(id);
  };

  readonly shape = (): QueueShape => {
    this.sync();
    return this.current;
  };

  subscribeRow(id: string, listener: () => void): () => void {
    let listeners = this.rowListeners.get(id);
    if (listeners === undefined) this.rowListeners.set(id, (listeners = new Set()));
    listeners.add(listener);
    return () => {
      listeners.delete(listener);
      if (listeners.size === 0) this.rowListeners.delete(id);
    };
  }

  readonly subscribeShape = (listener: () => void): (() => void) => {
    this.shapeListeners.add(listener);
    return () => this.shapeListeners.delete(listener);
  };

  private sync(): void {
    const queue = this.store.get().queue;
    const before = this.seen;
    if (queue === before) return;
    this.seen = queue;
    let changed: string[] = [];
    let reshaped = false;
    if (sameIds(before, queue)) {
      queue.forEach((row, i) => {
        if (row === before[i]) return;
        this.rows.set(row.id, row);
        changed.push(row.id);
        reshaped ||= row.state !== before[i].state || row.answered !== before[i].answered;
      });
    } else {
      this.rows = new Map(queue.map((row) => [row.id, row]));
      changed = [...this.rowListeners.keys()];
      reshaped = true;
    }
    if (reshaped) this.current = { ids: queue.map((row) => row.id), queue };
    const woken = changed.flatMap((id) => [...(this.rowListeners.get(id) ?? [])]);
    if (reshaped) woken.push(...this.shapeListeners);
    woken.forEach((listener) => listener());
  }
}

function sameIds(before: readonly QueueItem[], after: readonly QueueItem[]): boolean {
  return before.length === after.length && before.every((row, i) => row.id === after[i].id);
}

const byStore = new WeakMap<WorkspaceStore, QueueRows>();

export function queueRowsOf(store: WorkspaceStore): QueueRows {
  let rows = byStore.get(store);
  if (rows === undefined) byStore.set(store, (rows = new QueueRows(store)));
  return rows;
}

const noSubscription = () => () => undefined;

// Elements mounted with a plain workspace value (tests) read its queue as is.
export function useQueueShape(): QueueShape {
  const store = useContext(WorkspaceStoreContext);
  const rows = store === null ? null : queueRowsOf(store);
  const shape = useSyncExternalStore(rows?.subscribeShape ?? noSubscription, () => rows?.shape() ?? null);
  if (shape !== null) return shape;
  const { queue } = useProvidedWorkspace();
  return { ids: queue.map((row) => row.id), queue };
}

export function useQueueRow(id: string): QueueItem | undefined {
  const store = useContext(WorkspaceStoreContext);
  const rows = store === null ? null : queueRowsOf(store);
  const subscribe = useCallback(
    (listener: () => void) => rows?.subscribeRow(id, listener) ?? (() => undefined),
    [rows, id],
  );
  const row = useSyncExternalStore(subscribe, () => rows?.row(id));
  return rows !== null ? row : useProvidedWorkspace().queue.find((r) => r.id === id);
}
