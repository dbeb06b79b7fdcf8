import type { WorkspaceState } from "./types";

// A change of the workspace: given the state as it stands, the fields that change.
export type WorkspaceUpdate = (state: WorkspaceState) => Partial<WorkspaceState>;

export function reduceWorkspace(state: WorkspaceState, update: WorkspaceUpdate): WorkspaceState {
  const changed = update(state);
  return Object.keys(changed).length === 0 ? state : { ...state, ...changed };
}

// The state with its reducer, readable at once by the operations between renders (the queue's pump decides from
// the rows as they are, not as the last render saw them).
export class WorkspaceStore {
  private current: WorkspaceState;
  private readonly listeners = new Set<() => void>();

  constructor(initial: WorkspaceState) {
    this.current = initial;
  }

  readonly get = (): WorkspaceState => this.current;

  readonly update = (update: WorkspaceUpdate): void => {
    const next = reduceWorkspace(this.current, update);
    if (next === this.current) return;
    this.current = next;
    for (const listener of [...this.listeners]) listener();
  };

  readonly subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };
}

// The state as the provider shares it: the same object while only the queue or the tags change, each of which its
// readers follow apart. Its own queue and tags may lag.
export function withoutQueueOrTagChanges(get: () => WorkspaceState): () => WorkspaceState {
  let shared = get();
  return () => {
    const current = get();
    if (current !== shared && !sameApartFromQueueAndTags(current, shared)) shared = current;
    return shared;
  };
}

function sameApartFromQueueAndTags(a: WorkspaceState, b: WorkspaceState): boolean {
  return (Object.keys(a) as (keyof WorkspaceState)[]).every(
    (key) => key === "queue" || key === "tags" || Object.is(a[key], b[key]),
  );
}
