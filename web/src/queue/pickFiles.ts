import { errorText } from "../platform/errorText";
import type { Workspace } from "../workspace/types";
import { SEAL_FAILED } from "./sealQueue";

// Opens the seal queue's file picker from a button or command; a failed pick shows in the notice.
export function pickFilesShowingFailure(workspace: Pick<Workspace, "pickFiles" | "setNotice">): void {
  workspace.pickFiles().catch((failure: unknown) => workspace.setNotice(errorText(failure, SEAL_FAILED)));
}
