import { Outlet } from "react-router-dom";

// Kept mounted while the user moves between the pages of the frame's group; later parts fill them in.
export function WorkspaceSlot() {
  return <Outlet />;
}

export function FrameSlot() {
  return <Outlet />;
}

export function EmptyPage({ name }: { name: string }) {
  return <main className="page" data-page={name} />;
}
