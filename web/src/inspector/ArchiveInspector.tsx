import "./inspector.css";
import { useWorkspace } from "../workspace/context";
import { AssetView } from "./AssetView";
import { InspectorGuide } from "./InspectorGuide";
import { statusLabel } from "../labels/status";

// The inspector of the Archive page: the selected file, or a guide to picking one.
export function ArchiveInspector() {
  const { asset } = useWorkspace();
  return (
    <aside className="inspector" aria-label="Package Inspector">
      <header className="inspector-head">
        <span>Package Inspector</span>
        {asset !== null && <span className="inspector-chip">{statusLabel(asset)}</span>}
      </header>
      {asset === null ? <InspectorGuide /> : <AssetView key={asset.id} asset={asset} />}
    </aside>
  );
}
