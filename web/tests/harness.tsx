import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { App } from "../src/shell/App";
import type { Bridge, BackendSettings } from "../src/platform/bridge";
import { forgetBackendClient } from "../src/shell/backend";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

export interface FakeBridge extends Bridge {
  stored: Map<string, string>;
  failWrites: boolean;
}

// The window shell's bridge as the pages see it, with the keyring kept in a map.
export function installBridge(backend: BackendSettings | null): FakeBridge {
  const stored = new Map<string, string>();
  const fake: FakeBridge = {
    stored,
    failWrites: false,
    backend,
    invoke: () => Promise.reject("no core in this test"),
    on: () => () => undefined,
    authStorage: {
      get: async (key) => stored.get(key) ?? null,
      set: async (key, value) => {
        if (fake.failWrites) throw "The keyring is not available right now.";
        stored.set(key, value);
      },
      remove: async (key) => {
        stored.delete(key);
      },
    },
  };
  Object.defineProperty(window, "__bridge", { value: fake, configurable: true });
  forgetBackendClient();
  return fake;
}

export function removeBridge(): void {
  delete (window as { __bridge?: Bridge }).__bridge;
  forgetBackendClient();
}

let root: Root | null = null;

export async function openPage(path: string): Promise<void> {
  await closePage();
  window.history.replaceState(null, "", path);
  const container = document.createElement("div");
  document.body.append(container);
  root = createRoot(container);
  await act(async () => root?.render(<App />));
}

export async function closePage(): Promise<void> {
  if (root !== null) await act(async () => root?.unmount());
  root = null;
  document.body.replaceChildren();
}

export async function until(condition: () => boolean, what: string): Promise<void> {
  const deadline = Date.now() + 10000;
  while (!condition()) {
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await act(async () => new Promise((resolve) => setTimeout(resolve, 20)));
  }
}

export function field(name: string): HTMLInputElement {
  const input = document.querySelector<HTMLInputElement>(`input[name="${name}"]`);
  if (input === null) throw new Error(`no field ${name}`);
  return input;
}

export async function type(name: string, text: string): Promise<void> {
  const input = field(name);
  const setter = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value")?.set;
  await act(async () => {
    setter?.call(input, text);
    input.dispatchEvent(new Event("input", { bubbles: true }));
  });
}

export function button(label: string): HTMLButtonElement {
  const found = [...document.querySelectorAll("button")].find((b) => b.textContent === label);
  if (found === undefined) throw new Error(`no button ${label}`);
  return found;
}

export async function press(label: string): Promise<void> {
  const target = button(label);
  await act(async () => {
    if (target.type === "submit") target.form?.requestSubmit();
    else target.click();
  });
}

export function statusText(): string {
  return document.querySelector(".sign-in-status")?.textContent ?? "";
}
