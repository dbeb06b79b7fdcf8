import "./drawers.css";
import { useMemo } from "react";
import { useWorkspace } from "../workspace/context";
import { CaptionDrawer } from "./CaptionDrawer";
import { DeleteDrawer } from "./DeleteDrawer";
import { StorageDrawer } from "./StorageDrawer";

// The drawers the workspace's request fields open.
export function Drawers() {
  const { snapshot, captionAssetId, deleteAssetId, settingsArchiveId } = useWorkspace();
  // Each a look through every file: again only when the catalogue or the request changes.
  const captioned = useMemo(() => snapshot.assets.find((asset) => asset.id === captionAssetId), [snapshot, captionAssetId]);
  const deleted = useMemo(() => snapshot.assets.find((asset) => asset.id === deleteAssetId), [snapshot, deleteAssetId]);
  const moved = snapshot.archives.find((archive) => archive.id === settingsArchiveId);
  return (
    <>
      {captioned !== undefined && <CaptionDrawer key={captioned.id} asset={captioned} />}
      {deleted !== undefined && <DeleteDrawer key={deleted.id} asset={deleted} />}
      {moved !== undefined && <StorageDrawer key={moved.id} archive={moved} />}
    </>
  );
}
