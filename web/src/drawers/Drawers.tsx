import "./drawers.css";
import { useWorkspace } from "../workspace/context";
import { CaptionDrawer } from "./CaptionDrawer";
import { DeleteDrawer } from "./DeleteDrawer";
import { StorageDrawer } from "./StorageDrawer";

// The drawers the workspace's request fields open.
export function Drawers() {
  const { snapshot, captionAssetId, deleteAssetId, settingsArchiveId } = useWorkspace();
  const captioned = snapshot.assets.find((asset) => asset.id === captionAssetId);
  const deleted = snapshot.assets.find((asset) => asset.id === deleteAssetId);
  const moved = snapshot.archives.find((archive) => archive.id === settingsArchiveId);
  return (
    <>
      {captioned !== undefined && <CaptionDrawer key={captioned.id} asset={captioned} />}
      {deleted !== undefined && <DeleteDrawer key={deleted.id} asset={deleted} />}
      {moved !== undefined && <StorageDrawer key={moved.id} archive={moved} />}
    </>
  );
}
