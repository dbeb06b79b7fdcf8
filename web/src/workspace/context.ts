import { createContext, useContext } from "react";
import type { Workspace } from "./types";

export const WorkspaceContext = createContext<Workspace | null>(null);

// The one accessor every frame page element uses.
export function useWorkspace(): Workspace {
  const workspace = useContext(WorkspaceContext);
  if (workspace === null) throw new Error("The Archive workspace is not mounted.");
  return workspace;
}
