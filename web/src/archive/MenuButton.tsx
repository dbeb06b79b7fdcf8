import { useRef } from "react";
import type { Asset } from "../data/types";
import { TileMenu } from "./TileMenu";

// "⋮" with the file's menu beside it; the wrapper is what counts as inside for closing the menu.
export function MenuButton({ asset, open, onMenu }: { asset: Asset; open: boolean; onMenu: (assetId: string | null) => void }) {
  const anchor = useRef<HTMLSpanElement>(null);
  return (
    <span className="archive-menu-anchor" ref={anchor}>
      <button
        type="button"
        className="archive-menu-button"
        aria-label={`Actions for ${asset.filename}`}
        aria-haspopup="menu"
        aria-expanded={open}
        onClick={() => onMenu(open ? null : asset.id)}
      >
        ⋮
      </button>
      {open && <TileMenu asset={asset} anchor={anchor} onClose={() => onMenu(null)} />}
    </span>
  );
}
