// A scroll step of the Archive grid with 100,000 files against one with 2,000, in the same run: the rows near
// the viewport are found by binary search, so the larger catalogue should cost at most twice as much. Each step
// moves the scroll area by one screen, and React draws the rows that come into view.
// Run: vite-node bench/archive_scroll_bench.ts (scripts/bench.sh), or with NODE_ENV=production and
// --mode production for React's production build, which the window runs.
import { JSDOM } from "jsdom";
import { verdict } from "./verdict";


const dom = new JSDOM("<!doctype html><html><body></body></html>", { pretendToBeVisual: true });
const globals = globalThis as Record<string, unknown>;
for (const key of ["window", "document", "navigator", "HTMLElement", "Node", "Event", "MouseEvent", "KeyboardEvent"]) {
  Object.defineProperty(globals, key, { configurable: true, value: (dom.window as unknown as Record<string, unknown>)[key] });
}
// The scroll area reads the grid's padding from the computed style.
globals.getComputedStyle = dom.window.getComputedStyle.bind(dom.window);

const AREA = { width: 1440, height: 900 };
for (const [property, value] of [["clientWidth", AREA.width], ["clientHeight", AREA.height]] as const) {
  Object.defineProperty(dom.window.HTMLElement.prototype, property, {
    configurable: true,
    get(this: HTMLElement) {
      return this.classList.contains("archive-scroll") ? value : 0;
    },
  });
}

const { createElement } = await import("react");
const { flushSync } = await import("react-dom");
const { createRoot } = await import("react-dom/client");
const { ScrollArea } = await import("../src/archive/ScrollArea");
const { WorkspaceContext } = await import("../src/workspace/context");
const { initialWorkspaceState } = await import("../src/workspace/initialState");
type Workspace = import("../src/workspace/types").Workspace;
type Asset = import("../src/data/types").Asset;

const STEPS = 60;
const SMALL_REACH = 30_000;
const RUNS = 5;
const THUMBNAIL = `data:image/jpeg;base64,${"A".repeat(1024)}`;

function files(count: number): Asset[] {
  const start = Date.UTC(2026, 11, 1, 12);
  return Array.from({ length: count }, (_, i) => ({
    id: `f${i}`,
    collectionId: "c1",
    archiveId: "a1",
    filename: `IMG_${i}.jpg`,
    byteSize: 2_000_000,
    mediaKind: "image",
    mimeType: "image/jpeg",
    sha256: "ab".repeat(32),
    sealedAt: new Date(start - Math.floor(i / 40) * 86_400_000 - (i % 40) * 1000).toISOString(),
    sealStatus: "sealed-local",
    anchorReference: null,
    thumbnailDataUrl: THUMBNAIL,
  }));
}

function workspace(visible: Asset[]): Workspace {
  const state = initialWorkspaceState();
  const nothing = () => undefined;
  return new Proxy(
    { ...state, ready: true, snapshot: { ...state.snapshot, assets: visible }, visible, select: nothing },
    { get: (target, key) => (key in target ? target[key as keyof typeof target] : nothing) },
  ) as unknown as Workspace;
}

// Waits until the first drawn row starts at most one row above the drawing window's top.
async function drawn(area: HTMLElement, container: HTMLElement): Promise<void> {
  for (let task = 0; task < 1000; task++) {
    await new Promise((resolve) => setImmediate(resolve));
    const firstTop = parseFloat((container.querySelector(".archive-row") as HTMLElement).style.top);
    if (Math.abs(firstTop - Math.max(0, area.scrollTop - 600)) <= 400) return;
  }
  throw new Error("the drawn rows did not follow the scroll");
}

function median(times: number[]): number {
  return [...times].sort((a, b) => a - b)[Math.floor(times.length / 2)];
}

async function scrollSteps(count: number): Promise<number> {
  const container = document.createElement("div");
  document.body.append(container);
  const root = createRoot(container);
  const value = workspace(files(count));
  flushSync(() =>
    root.render(
      createElement(
        WorkspaceContext.Provider,
        { value },
        createElement(ScrollArea, {
          head: null,
          assets: value.visible,
          complete: true,
          scrollTarget: null,
          onScrollTargetDone: () => undefined,
          menuFor: null,
          onMenu: () => undefined,
        }),
      ),
    ),
  );
  const area = container.querySelector(".archive-scroll") as HTMLElement;
  // Steps stay within the first 2,000 files' height, so both catalogues draw the same kind of rows.
  const reach = parseFloat((container.querySelector(".archive-canvas") as HTMLElement).style.height) - AREA.height;
  const times: number[] = [];
  for (let run = 0; run < RUNS; run++) {
    const start = performance.now();
    for (let step = 1; step <= STEPS; step++) {
      area.scrollTop = ((run * STEPS + step) * AREA.height) % Math.min(reach, SMALL_REACH);
      area.dispatchEvent(new dom.window.Event("scroll"));
      // A scroll is a continuous event: React draws it in a later task; the step ends when the rows are drawn.
      await drawn(area, container);
    }
    times.push((performance.now() - start) / STEPS);
  }
  const tiles = container.querySelectorAll(".archive-tile").length;
  root.unmount();
  container.remove();
  if (tiles === 0) throw new Error("the benchmark drew no tiles");
  return median(times);
}

await scrollSteps(2000); // warm-up
const small = await scrollSteps(2000);
const large = await scrollSteps(100_000);
console.log(`scroll step, 1440x900 grid: 2,000 files ${small.toFixed(2)} ms; 100,000 files ${large.toFixed(2)} ms; no goal`);
console.log(`ratio: ${(large / small).toFixed(2)}x (target at most 2x): ${verdict(large / small <= 2)}`);
