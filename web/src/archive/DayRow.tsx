import { memo } from "react";
import type { Asset } from "../data/types";
import type { FileMove } from "../workspace/types";
import { dayParts, dayTitle } from "./archiveText";
import { AssetFace } from "./AssetFace";
import { displayName } from "../labels/assetText";
import { statusLabel } from "../labels/status";
import { MenuButton } from "./MenuButton";

export interface DayRowProps {
  assets: Asset[];
  shown: number;
  complete: boolean; // false while the day's files are only known in part
  collectionName: (id: string) => string | undefined;
  selectedId: string | null;
  moves: Record<string, FileMove>;
  menuFor: string | null;
  onSelect: (assetId: string) => void;
  onMenu: (assetId: string | null) => void;
}

export const DayRow = memo(function DayRow({ assets, shown, complete, collectionName, selectedId, moves, menuFor, onSelect, onMenu }: DayRowProps) {
  const date = dayParts(assets[0].sealedAt);
  const strip = assets.slice(0, shown);
  const rest = assets.length - strip.length;
  return (
    <div className="archive-day">
      <div className="archive-day-date">
        <span className="archive-day-weekday">{date.weekday}</span>
        <span className="archive-day-number">{date.day}</span>
        <span className="archive-day-month">{date.monthYear}</span>
      </div>
      <div className="archive-day-body">
        <div className="archive-day-title">{complete ? dayTitle(assets, collectionName) : ""}</div>
        <div className="archive-day-strip">
          {strip.map((asset) => {
            const selected = asset.id === selectedId;
            const open = menuFor === asset.id;
            return (
              <div key={asset.id} className={`archive-strip-item${selected || open ? " archive-tile-selected" : ""}`}>
                <button
                  type="button"
                  id={`asset-${asset.id}`}
                  className="archive-hit"
                  aria-label={`${displayName(asset)} · ${statusLabel(asset)}`}
                  aria-pressed={selected}
                  onClick={() => onSelect(asset.id)}
                >
                  <AssetFace asset={asset} move={moves[asset.id]} busy="spinner" />
                </button>
                <MenuButton
                  asset={asset}
                  open={open}
                  onMenu={(id) => {
                    if (id !== null) onSelect(asset.id);
                    onMenu(id);
                  }}
                />
              </div>
            );
          })}
          {complete && rest > 0 && (
            <button type="button" className="archive-day-more" onClick={() => onSelect(assets[shown].id)}>
              +{rest}
            </button>
          )}
        </div>
      </div>
    </div>
  );
});
