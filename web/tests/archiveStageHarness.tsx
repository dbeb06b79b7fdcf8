import { MemoryRouter, useLocation } from "react-router-dom";
import { ArchiveStage } from "../src/archive/ArchiveStage";
import { WorkspaceContext, WorkspaceTagsContext } from "../src/workspace/context";
import type { Workspace, WorkspaceTags } from "../src/workspace/types";
import { mount, rerender } from "./archiveHarness";
import { workspaceTags } from "./fakeWorkspace";

export let location = "";

function Where() {
  const here = useLocation();
  location = `${here.pathname}${here.search}`;
  return null;
}

function tree(workspace: Workspace, path: string, tags: WorkspaceTags) {
  return (
    <MemoryRouter initialEntries={[path]} future={{ v7_startTransition: true, v7_relativeSplatPath: true }}>
      <WorkspaceContext.Provider value={workspace}>
        <WorkspaceTagsContext.Provider value={tags}>
          <ArchiveStage />
          <Where />
        </WorkspaceTagsContext.Provider>
      </WorkspaceContext.Provider>
    </MemoryRouter>
  );
}

let lastPath = "/archive";
let lastTags = workspaceTags();

export async function mountStage(workspace: Workspace, path = "/archive", tags = workspaceTags()): Promise<void> {
  lastPath = path;
  lastTags = tags;
  await mount(tree(workspace, path, tags));
}

// The same page with a changed workspace (the router keeps its place).
export async function updateStage(workspace: Workspace): Promise<void> {
  await rerender(tree(workspace, lastPath, lastTags));
}

// jsdom lays nothing out: the scroll area reports the size a test gives it.
export function measureScrollArea(width: number, height: number): () => void {
  const proto = HTMLElement.prototype;
  const original = {
    width: Object.getOwnPropertyDescriptor(proto, "clientWidth"),
    height: Object.getOwnPropertyDescriptor(proto, "clientHeight"),
  };
  const sized = (value: number) => ({
    configurable: true,
    get(this: HTMLElement) {
      return this.classList.contains("archive-scroll") ? value : 0;
    },
  });
  Object.defineProperty(proto, "clientWidth", sized(width));
  Object.defineProperty(proto, "clientHeight", sized(height));
  return () => {
    if (original.width) Object.defineProperty(proto, "clientWidth", original.width);
    if (original.height) Object.defineProperty(proto, "clientHeight", original.height);
  };
}
