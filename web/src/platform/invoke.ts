import { bridge } from "./bridge";

// Calls a core command with one argument object (camelCase keys). A failure rejects with the core's own text.
export function invoke<T>(cmd: string, args: Record<string, unknown> = {}): Promise<T> {
  return bridge().invoke(cmd, args) as Promise<T>;
}
