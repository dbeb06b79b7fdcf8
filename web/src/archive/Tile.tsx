import { memo } from "react";
import type { Asset } from "../data/types";
import type { FileMove } from "../workspace/types";
import { AssetFace } from "./AssetFace";
import { displayName } from "../labels/assetText";
import { sizeText } from "../labels/sizes";
import { statusLabel } from "../labels/status";
import { MenuButton } from "./MenuButton";

export interface TileProps {
  asset: Asset;
  width: number;
  selected: boolean;
  move: FileMove | undefined;
  menuOpen: boolean;
  onSelect: (assetId: string) => void;
  onMenu: (assetId: string | null) => void;
}

export const Tile = memo(function Tile({ asset, width, selected, move, menuOpen, onSelect, onMenu }: TileProps) {
  const name = displayName(asset);
  const status = statusLabel(asset);
  const classes = ["archive-tile", selected || menuOpen ? "archive-tile-selected" : "", move !== undefined ? "archive-tile-busy" : ""];
  return (
    <div className={classes.filter(Boolean).join(" ")} style={{ width }}>
      <button
        type="button"
        id={`asset-${asset.id}`}
        className="archive-hit"
        aria-label={`${name} · ${status}`}
        aria-pressed={selected}
        onClick={() => onSelect(asset.id)}
      >
        <AssetFace asset={asset} move={move} busy="overlay" />
      </button>
      <div className="archive-tile-text">
        <span className="archive-tile-name">{name}</span>
        <span className="archive-tile-line">
          {sizeText(asset.byteSize)} · {status}
        </span>
      </div>
      <MenuButton
        asset={asset}
        open={menuOpen}
        onMenu={(id) => {
          if (id !== null) onSelect(asset.id);
          onMenu(id);
        }}
      />
    </div>
  );
});
