import { createContext, use, useContext, useMemo, useSyncExternalStore } from "react";
import { NO_TAGS } from "../data/tags";
import type { WorkspaceStore } from "./store";
import type { Workspace, WorkspaceTags } from "./types";

// The provider's value leaves out changes of the queue alone (a row's progress) and of the tags, so neither a row
// update nor a tag edit passes through every element of the page; the queue's readers follow it through the store,
// the tags' readers through their own context.
export const WorkspaceContext = createContext<Workspace | null>(null);
export const WorkspaceStoreContext = createContext<WorkspaceStore | null>(null);
// Elements mounted without the provider (tests) see no tags unless they are given some.
export const WorkspaceTagsContext = createContext<WorkspaceTags>({ tags: NO_TAGS, allTags: [] });

const noSubscription = () => () => undefined;

// The workspace as the provider shares it; its `queue` may lag, so elements showing the queue read it elsewhere.
export function useProvidedWorkspace(): Workspace {
  const workspace = use(WorkspaceContext);
  if (workspace === null) throw new Error("The Archive workspace is not mounted.");
  return workspace;
}

// Every asset's tags and each tag's count, for the elements that show them.
export function useWorkspaceTags(): WorkspaceTags {
  return use(WorkspaceTagsContext);
}

// The one accessor every frame page element uses. Elements mounted with a plain workspace value (tests) get it as is.
export function useWorkspace(): Workspace {
  const workspace = useProvidedWorkspace();
  const store = useContext(WorkspaceStoreContext);
  const queue = useSyncExternalStore(store?.subscribe ?? noSubscription, () => store?.get().queue ?? workspace.queue);
  return useMemo(() => (queue === workspace.queue ? workspace : { ...workspace, queue }), [workspace, queue]);
}
