import { useEffect, useRef, useState, type RefObject } from "react";
import { errorText } from "../platform/errorText";
import { useWorkspace } from "../workspace/context";
import type { Asset } from "../data/types";
import { captionAction } from "../labels/assetText";
import { moveTargets } from "./menuTargets";

// The actions of one file. Escape, or a press outside the menu and its button, closes it; `refocus` says whether the
// focus goes back to the menu's button (not after a press elsewhere, which put it where the user wanted).
export function TileMenu({ asset, anchor, onClose }: { asset: Asset; anchor: RefObject<HTMLElement | null>; onClose: (refocus: boolean) => void }) {
  const workspace = useWorkspace();
  const [listing, setListing] = useState(false);
  const menu = useRef<HTMLDivElement>(null);
  const moving = workspace.moves[asset.id] !== undefined;

  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (event.key === "Escape") onClose(true);
    };
    const onPress = (event: MouseEvent) => {
      const inside = anchor.current ?? menu.current;
      if (inside !== null && event.target instanceof Node && inside.contains(event.target)) return;
      onClose(false);
    };
    document.addEventListener("keydown", onKey);
    document.addEventListener("mousedown", onPress);
    return () => {
      document.removeEventListener("keydown", onKey);
      document.removeEventListener("mousedown", onPress);
    };
  }, [anchor, onClose]);

  const move = (archiveId: string) => {
    onClose(true);
    workspace
      .moveAssetToArchive(asset.id, archiveId)
      .catch((failure) => workspace.setNotice(errorText(failure, "The package could not be moved.")));
  };
  const backup = () => {
    onClose(true);
    workspace
      .backupAsset(asset.id)
      .catch((failure) => workspace.setNotice(errorText(failure, "The backup could not be saved.")));
  };

  return (
    <div className="archive-menu" role="menu" aria-label={`${asset.filename} actions`} ref={menu}>
      <button
        type="button"
        role="menuitem"
        onClick={() => {
          onClose(true);
          workspace.requestCaption(asset.id);
        }}
      >
        {captionAction(asset)}
      </button>
      <button type="button" role="menuitem" disabled={moving} aria-expanded={listing} onClick={() => setListing(!listing)}>
        {moving ? "Moving…" : "Move to Archive"}
      </button>
      {listing && !moving && (
        <div className="archive-menu-targets" role="group" aria-label="Archives">
          {moveTargets(workspace.snapshot, asset).map((target) => (
            <button key={target.id} type="button" role="menuitem" disabled={target.disabled} onClick={() => move(target.id)}>
              {target.label}
            </button>
          ))}
        </div>
      )}
      <button type="button" role="menuitem" onClick={backup}>
        Backup
      </button>
      <button
        type="button"
        role="menuitem"
        className="archive-danger"
        onClick={() => {
          onClose(true);
          workspace.requestDelete(asset.id);
        }}
      >
        Delete
      </button>
    </div>
  );
}
