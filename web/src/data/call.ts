import { errorText } from "../platform/errorText";
import { invoke } from "../platform/invoke";
import { fail, ok, type Result } from "./result";

// The one way the pages reach the core: a command with its argument object, answered as a result. A refusal
// keeps the core's own text (empty when it gave none, so the caller's fallback applies). `onFirstPart` takes the
// first part of the answer, when the core sends one ahead of it; the answer waits for the promise it returns.
export async function call<T>(
  cmd: string,
  args: Record<string, unknown> = {},
  onFirstPart?: (part: unknown) => void | Promise<void>,
): Promise<Result<T>> {
  try {
    return ok((await invoke<T>(cmd, args, onFirstPart)) as T);
  } catch (failure) {
    return fail(errorText(failure, ""));
  }
}
