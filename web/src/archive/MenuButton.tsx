import { useRef } from "react";
import type { Asset } from "../data/types";
import { TileMenu } from "./TileMenu";

// "⋮" with the file's menu beside it; the wrapper is what counts as inside for closing the menu.
export function MenuButton({ asset, open, onMenu }: { asset: Asset; open: boolean; onMenu: (assetId: string | null) => void }) {
  const anchor = useRef<HTMLSpanElement>(null);
  const button = useRef<HTMLButtonElement>(null);
  // A close by the keyboard or by one of the menu's actions leaves the focus on the button, not on the page.
  const close = (refocus: boolean) => {
    onMenu(null);
    if (refocus) button.current?.focus();
  };
  return (
    <span className="archive-menu-anchor" ref={anchor}>
      <button
        type="button"
        className="archive-menu-button"
        aria-label={`Actions for ${asset.filename}`}
        aria-haspopup="menu"
        aria-expanded={open}
        ref={button}
        onClick={() => onMenu(open ? null : asset.id)}
      >
        ⋮
      </button>
      {open && <TileMenu asset={asset} anchor={anchor} onClose={close} />}
    </span>
  );
}
