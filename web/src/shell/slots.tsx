import { Outlet } from "react-router-dom";
import { AppFrame } from "../frame/AppFrame";
import { WorkspaceProvider } from "../workspace/WorkspaceProvider";

// Kept mounted while the user moves between the pages of the frame's group, so the workspace survives it.
export function WorkspaceSlot() {
  return (
    <WorkspaceProvider>
      <Outlet />
    </WorkspaceProvider>
  );
}

export function FrameSlot() {
  return <AppFrame />;
}
