// The window shell's bridge object, present only in the desktop window's own pages.
export interface BackendSettings {
  url: string;
  key: string;
}

export interface Bridge {
  // onFirstPart takes the first part of the answer when the core sends one ahead of it (a large listing's first
  // screen); the answer is parsed and settles only once the promise it returns, if any, has settled.
  invoke(cmd: string, args?: Record<string, unknown>, onFirstPart?: (part: unknown) => void | Promise<void>): Promise<unknown>;
  on(event: string, listener: (payload: unknown) => void): () => void;
  authStorage: {
    get(key: string): Promise<string | null>;
    set(key: string, value: string): Promise<void>;
    remove(key: string): Promise<void>;
  };
  backend: BackendSettings | null;
}

declare global {
  interface Window {
    __bridge?: Bridge;
  }
}

export function isDesktop(): boolean {
  return typeof window !== "undefined" && window.__bridge !== undefined;
}

export function bridge(): Bridge {
  const found = typeof window === "undefined" ? undefined : window.__bridge;
  if (found === undefined) throw new Error("This page runs only inside the ZizaroduDava window.");
  return found;
}
