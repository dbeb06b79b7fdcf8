import { bridge } from "./bridge";

// Calls a core command with one argument object (camelCase keys). A failure rejects with the core's own text.
// `onFirstPart` takes the first part of the answer, when the core sends one ahead of it; the answer waits for the
// promise it returns.
export function invoke<T>(
  cmd: string,
  args: Record<string, unknown> = {},
  onFirstPart?: (part: unknown) => void | Promise<void>,
): Promise<T> {
  return bridge().invoke(cmd, args, onFirstPart) as Promise<T>;
}
