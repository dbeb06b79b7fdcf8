import { act, type ReactNode } from "react";
import { createRoot, type Root } from "react-dom/client";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

let root: Root | null = null;

// Renders one element on its own into the document.
export async function mount(node: ReactNode): Promise<void> {
  await unmount();
  const container = document.createElement("div");
  document.body.append(container);
  root = createRoot(container);
  await act(async () => root?.render(node));
}

export async function rerender(node: ReactNode): Promise<void> {
  await act(async () => root?.render(node));
}

export async function unmount(): Promise<void> {
  if (root !== null) await act(async () => root?.unmount());
  root = null;
  document.body.replaceChildren();
}

export function one<T extends Element = HTMLElement>(selector: string): T {
  const found = document.querySelector<T>(selector);
  if (found === null) throw new Error(`nothing matches ${selector}`);
  return found;
}

export function buttonNamed(label: string): HTMLButtonElement {
  const found = [...document.querySelectorAll("button")].find(
    (b) => b.textContent === label || b.getAttribute("aria-label") === label,
  );
  if (found === undefined) throw new Error(`no button ${label}`);
  return found;
}

export async function click(target: Element): Promise<void> {
  await act(async () => {
    if (target instanceof HTMLButtonElement && target.type === "submit") target.form?.requestSubmit();
    else (target as HTMLElement).click();
  });
}

export async function setText(target: HTMLInputElement | HTMLTextAreaElement, text: string): Promise<void> {
  const prototype = target instanceof HTMLTextAreaElement ? HTMLTextAreaElement.prototype : HTMLInputElement.prototype;
  await act(async () => {
    Object.getOwnPropertyDescriptor(prototype, "value")?.set?.call(target, text);
    target.dispatchEvent(new Event("input", { bubbles: true }));
  });
}

export function texts(selector: string): string[] {
  return [...document.querySelectorAll(selector)].map((element) => element.textContent ?? "");
}
