// One row's update in a 1,000-row seal queue against the same update in a 10-row queue, in the same run, with
// React's production build in jsdom: the update goes through the workspace store as the seal queue's does, and only
// the changed row renders again. Target: at most 3x. Run: NODE_ENV=production vite-node bench/queue_bench.ts
import { JSDOM } from "jsdom";
import type { QueueItem, Workspace } from "../src/workspace/types";
import { verdict } from "./verdict";

const dom = new JSDOM("<!doctype html><div id=root></div>");
Object.assign(globalThis, { window: dom.window, document: dom.window.document, navigator: dom.window.navigator,
                            HTMLElement: dom.window.HTMLElement, Node: dom.window.Node });
const { createElement } = await import("react");
const { flushSync } = await import("react-dom");
const { createRoot } = await import("react-dom/client");
const { QueueSection } = await import("../src/queue/QueueSection");
const { WorkspaceContext, WorkspaceStoreContext } = await import("../src/workspace/context");
const { WorkspaceStore } = await import("../src/workspace/store");
const { initialWorkspaceState } = await import("../src/workspace/initialState");

const UPDATES = 1000;

function rowsOf(count: number): QueueItem[] {
  return Array.from({ length: count }, (_, i) => ({ id: `row-${i}`, name: `IMG_${i}.JPG`, size: 1_000_000, kind: "image",
                                                    state: i === 0 ? "sealing" : "queued", step: "Queued", read: 0,
                                                    path: `/in/IMG_${i}.JPG` }));
}

function median(times: number[]): number {
  return [...times].sort((a, b) => a - b)[Math.floor(times.length / 2)];
}

// The time of one row update, rendered at once, in a queue of `count` rows.
function rowUpdate(count: number): number {
  const container = document.createElement("div");
  document.body.append(container);
  const root = createRoot(container);
  const noop = () => undefined;
  const store = new WorkspaceStore({ ...initialWorkspaceState(), queue: rowsOf(count) });
  const workspace = { ...store.get(), targetCollectionId: "", setBatchTags: noop, cancelSeal: noop, retrySeal: noop,
                      clearQueue: noop, select: noop } as unknown as Workspace;
  flushSync(() =>
    root.render(createElement(WorkspaceStoreContext.Provider, { value: store },
                              createElement(WorkspaceContext.Provider, { value: workspace },
                                            createElement(QueueSection)))));
  const times: number[] = [];
  for (let n = 0; n < UPDATES; n++) {
    const queue = store.get().queue.map((row, i) =>
      i === 0 ? { ...row, read: (n * 5000) % 1_000_000, step: `Hashing the file ${n}` } : row);
    const start = performance.now();
    flushSync(() => store.update(() => ({ queue })));
    times.push(performance.now() - start);
  }
  if (container.querySelector(".queue-row .queue-step")?.textContent !== `Hashing the file ${UPDATES - 1}`) {
    throw new Error("the row was not updated");
  }
  root.unmount();
  container.remove();
  return median(times);
}

rowUpdate(10); // warm-up
const small = rowUpdate(10);
const large = rowUpdate(1000);
console.log(`row update, 10 rows (baseline): ${small.toFixed(3)} ms; 1,000 rows: ${large.toFixed(3)} ms; no goal`);
console.log(`ratio: ${(large / small).toFixed(2)}x (target at most 3x): ${verdict(large <= 3 * small)}`);
