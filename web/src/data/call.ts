import { errorText } from "../platform/errorText";
import { invoke } from "../platform/invoke";
import { fail, ok, type Result } from "./result";

// The one way the pages reach the core: a command with its argument object, answered as a result. A refusal
// keeps the core's own text (empty when it gave none, so the caller's fallback applies).
export async function call<T>(cmd: string, args: Record<string, unknown> = {}): Promise<Result<T>> {
  try {
    return ok((await invoke<T>(cmd, args)) as T);
  } catch (failure) {
    return fail(errorText(failure, ""));
  }
}
