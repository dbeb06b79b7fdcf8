import { describe, expect, it } from "vitest";
import { queueRowsOf } from "../src/queue/queueRows";
import { initialWorkspaceState } from "../src/workspace/initialState";
import { WorkspaceStore } from "../src/workspace/store";
import type { QueueItem } from "../src/workspace/types";

const row = (id: string, state: QueueItem["state"] = "queued"): QueueItem =>
  ({ id, name: `${id}.jpg`, size: 10, kind: "image", state, step: "Queued", read: 0 });

function setUp() {
  const store = new WorkspaceStore({ ...initialWorkspaceState(), queue: [row("a"), row("b"), row("c")] });
  const rows = queueRowsOf(store);
  const woken: string[] = [];
  for (const id of ["a", "b", "c"]) rows.subscribeRow(id, () => woken.push(id));
  rows.subscribeShape(() => woken.push("shape"));
  const change = (id: string, fields: Partial<QueueItem>) =>
    store.update((s) => ({ queue: s.queue.map((r) => (r.id === id ? { ...r, ...fields } : r)) }));
  return { store, rows, woken, change };
}

describe("queue rows followed one by one", () => {
  it("wakes only the changed row on progress, and the section too when its state changes or its failure is answered", () => {
    const { rows, woken, change } = setUp();
    const shape = rows.shape();
    change("b", { read: 5, step: "Hashing" });
    expect(woken).toEqual(["b"]);
    expect(rows.row("b")?.read).toBe(5);
    expect(rows.shape()).toBe(shape);
    woken.length = 0;
    change("c", { state: "sealing" });
    expect(woken).toEqual(["c", "shape"]);
    expect(rows.shape().queue.map((r) => r.state)).toEqual(["queued", "queued", "sealing"]);
    woken.length = 0;
    change("a", { state: "failed" });
    woken.length = 0;
    change("a", { answered: true });
    expect(woken).toEqual(["a", "shape"]);
  });

  it("wakes every row and the section when rows come or go, and forgets removed rows", () => {
    const { store, rows, woken } = setUp();
    store.update((s) => ({ queue: s.queue.filter((r) => r.id !== "a") }));
    expect(woken).toEqual(["a", "b", "c", "shape"]);
    expect(rows.row("a")).toBeUndefined();
    expect(rows.shape().ids).toEqual(["b", "c"]);
  });

  it("leaves the rows asleep when only other state changes", () => {
    const { store, woken } = setUp();
    store.update(() => ({ notice: "Backup saved." }));
    expect(woken).toEqual([]);
  });
});
