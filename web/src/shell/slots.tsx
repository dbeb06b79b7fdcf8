import { useContext } from "react";
import { Outlet } from "react-router-dom";
import { AppFrame } from "../frame/AppFrame";
import { WorkspaceContext } from "../workspace/context";

// Kept mounted while the user moves between the pages of the frame's group; later parts fill them in.
export function WorkspaceSlot() {
  return <Outlet />;
}

// The frame reads the workspace; until its provider is mounted above, the pages show alone.
export function FrameSlot() {
  return useContext(WorkspaceContext) === null ? <Outlet /> : <AppFrame />;
}

export function EmptyPage({ name }: { name: string }) {
  return <main className="page" data-page={name} />;
}
