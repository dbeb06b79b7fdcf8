import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { MemoryRouter, Route, Routes, useNavigate, type NavigateFunction } from "react-router-dom";
import type { Snapshot } from "../src/data/types";
import { QueueSection } from "../src/queue/QueueSection";
import { WorkspaceSlot } from "../src/shell/slots";
import type { TagMap } from "../src/data/tags";
import { useWorkspace, useWorkspaceTags } from "../src/workspace/context";
import type { Workspace } from "../src/workspace/types";
import type { FakeCore } from "./fakeCore";
import { until } from "./harness";

// The workspace as its pages see it, mounted on a path, with the queue section shown below.
export interface Mounted {
  current(): Workspace;
  tags(): TagMap; // as the tags' readers see them
  renders(): Workspace[];
  go(path: string): Promise<void>;
  unmount(): Promise<void>;
}

let root: Root | null = null;

export async function mountWorkspace(path: string): Promise<Mounted> {
  const seen: Workspace[] = [];
  let tags: TagMap | null = null;
  let navigate: NavigateFunction | null = null;
  function Probe() {
    const workspace = useWorkspace();
    if (seen[seen.length - 1] !== workspace) seen.push(workspace);
    tags = useWorkspaceTags().tags;
    navigate = useNavigate();
    return <QueueSection />;
  }
  const container = document.createElement("div");
  document.body.append(container);
  root = createRoot(container);
  await act(async () =>
    root?.render(
      <MemoryRouter initialEntries={[path]} future={{ v7_startTransition: true, v7_relativeSplatPath: true }}>
        <Routes>
          <Route element={<WorkspaceSlot />}>
            <Route path="*" element={<Probe />} />
          </Route>
        </Routes>
      </MemoryRouter>,
    ),
  );
  return {
    current: () => seen[seen.length - 1],
    tags: () => {
      if (tags === null) throw new Error("the workspace has not rendered");
      return tags;
    },
    renders: () => seen,
    go: async (to) => act(async () => navigate?.(to)),
    unmount: async () => {
      await act(async () => root?.unmount());
      root = null;
      document.body.replaceChildren();
    },
  };
}

export async function unmountWorkspace(): Promise<void> {
  if (root !== null) await act(async () => root?.unmount());
  root = null;
  document.body.replaceChildren();
}

// Runs an operation inside act and answers how it ended: its value, or the text it was refused with.
export async function settle<T>(run: () => Promise<T>): Promise<{ value?: T; refused?: unknown }> {
  let outcome: { value?: T; refused?: unknown } = {};
  await act(async () => {
    try {
      outcome = { value: await run() };
    } catch (failure) {
      outcome = { refused: failure };
    }
  });
  return outcome;
}

// Until every call made of the core has had its answer, then one turn of the event loop more, in which whatever the
// answers set off (promises, React's effects) has run: what a test then sees no longer changes, however slow the
// machine.
export async function untilAnswered(core: FakeCore, what: string): Promise<void> {
  await until(() => core.idle(), what);
  await settle(() => new Promise((resolve) => setTimeout(resolve, 0)));
}

// The three answers a mount asks for; the catalogue is read at each listing, so a test may change it.
export function scriptMount(core: FakeCore, catalogue: () => Snapshot, tagFile = "{}"): void {
  core.answer("refresh_video_posters", 0);
  core.answer("list_local_archive", () => catalogue());
  core.answer("read_archive_tags", tagFile);
}
