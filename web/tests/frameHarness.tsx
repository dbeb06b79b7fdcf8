import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { createMemoryRouter, RouterProvider } from "react-router-dom";
import { AppFrame } from "../src/frame/AppFrame";
import { WorkspaceContext } from "../src/workspace/context";
import type { Workspace } from "../src/workspace/types";

type Router = ReturnType<typeof createMemoryRouter>;

let root: Root | null = null;
export let router: Router | null = null;

// The frame around stand-in pages, on the given workspace; the stages carry an input named like the
// inspector's tag field so window keys have something to reach.
export async function mountFrame(path: string, workspace: Workspace): Promise<void> {
  await unmountFrame();
  const page = (name: string) => (
    <main data-page={name}>
      <input id="asset-tag-input" aria-label="Add a tag" />
    </main>
  );
  router = createMemoryRouter(
    [
      {
        element: (
          <WorkspaceContext.Provider value={workspace}>
            <AppFrame />
          </WorkspaceContext.Provider>
        ),
        children: [
          { path: "/archive", element: page("archive") },
          { path: "/proof-studio", element: page("proof-studio") },
          { path: "/certificate-studio", element: page("certificate-studio") },
          { path: "/certificate", element: page("certificate") },
        ],
      },
      { path: "/home", element: <main data-page="home" /> },
      { path: "/login", element: <main data-page="login" /> },
    ],
    { initialEntries: [path] },
  );
  const container = document.createElement("div");
  document.body.append(container);
  root = createRoot(container);
  const shown = router;
  await act(async () => root?.render(<RouterProvider router={shown} />));
}

export async function unmountFrame(): Promise<void> {
  if (root !== null) await act(async () => root?.unmount());
  root = null;
  router = null;
  document.body.replaceChildren();
}

export function location(): string {
  const { pathname, search } = router?.state.location ?? { pathname: "", search: "" };
  return pathname + search;
}

export async function keyDown(init: KeyboardEventInit, target: Element | null = document.activeElement): Promise<KeyboardEvent> {
  const event = new KeyboardEvent("keydown", { bubbles: true, cancelable: true, ...init });
  await act(async () => {
    (target ?? document.body).dispatchEvent(event);
  });
  return event;
}

export async function typeInto(input: HTMLInputElement, text: string): Promise<void> {
  const setter = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value")?.set;
  await act(async () => {
    setter?.call(input, text);
    input.dispatchEvent(new Event("input", { bubbles: true }));
  });
}

export async function click(element: Element): Promise<void> {
  await act(async () => {
    (element as HTMLElement).click();
  });
}

export function buttonNamed(label: string): HTMLButtonElement {
  const found = [...document.querySelectorAll("button")].find((b) => b.textContent === label);
  if (found === undefined) throw new Error(`no button ${label}`);
  return found;
}

export function text(selector: string): string[] {
  return [...document.querySelectorAll(selector)].map((element) => element.textContent ?? "");
}
