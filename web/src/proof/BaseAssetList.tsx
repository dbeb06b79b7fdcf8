import { useLayoutEffect, useRef, useState } from "react";
import type { Asset } from "../data/types";
import { listWindow } from "../layout/listWindow";
import { kindLabel } from "./picker";

const ROW_HEIGHT = 48;
const OVERSCAN = 6;
const FALLBACK_VIEWPORT = 336; // before the list is laid out

interface Props {
  assets: Asset[];
  currentId: string;
  onPick(asset: Asset): void;
}

// The base asset list draws only the rows in view, however large the catalogue.
export function BaseAssetList({ assets, currentId, onPick }: Props) {
  const scroller = useRef<HTMLDivElement>(null);
  const [scrollTop, setScrollTop] = useState(0);
  const [viewport, setViewport] = useState(FALLBACK_VIEWPORT);

  useLayoutEffect(() => {
    const element = scroller.current;
    if (element === null) return;
    if (element.clientHeight > 0) setViewport(element.clientHeight);
    // Bring the current asset into view when it changes from outside the list (a link, the workspace).
    const index = assets.findIndex((a) => a.id === currentId);
    if (index < 0) return;
    const top = index * ROW_HEIGHT;
    const height = element.clientHeight || FALLBACK_VIEWPORT;
    if (top < element.scrollTop || top + ROW_HEIGHT > element.scrollTop + height) {
      element.scrollTop = top;
      setScrollTop(top);
    }
  }, [currentId]);

  const { start, end } = listWindow(scrollTop, viewport, ROW_HEIGHT, assets.length, OVERSCAN);
  const rows = assets.slice(start, end);

  return (
    <div
      className="proof-base-list"
      ref={scroller}
      onScroll={(event) => setScrollTop(event.currentTarget.scrollTop)}
    >
      <ul aria-label="Base asset" style={{ height: assets.length * ROW_HEIGHT }}>
        {rows.map((asset, offset) => (
          <li key={asset.id} style={{ top: (start + offset) * ROW_HEIGHT, height: ROW_HEIGHT }}>
            <button
              type="button"
              className="proof-base-entry"
              aria-current={asset.id === currentId ? "true" : undefined}
              onClick={() => onPick(asset)}
            >
              <span className="proof-base-name">{asset.filename}</span>
              <span className="proof-base-kind">{kindLabel(asset)}</span>
            </button>
          </li>
        ))}
      </ul>
    </div>
  );
}
