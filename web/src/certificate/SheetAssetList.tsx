import { useLayoutEffect, useRef, useState } from "react";
import type { Asset } from "../data/types";
import { statusLabel } from "../labels/status";
import { packageIdText } from "../labels/assetText";
import { listWindow } from "../layout/listWindow";

const ROW_HEIGHT = 52;
const OVERSCAN = 6;
const FALLBACK_VIEWPORT = 480; // before the list has been laid out

interface Props {
  assets: Asset[];
  currentId: string | null;
  onSelect(id: string): void;
}

// Every asset of the catalogue, in catalogue order; only the rows near the viewport are in the document.
export function SheetAssetList({ assets, currentId, onSelect }: Props) {
  const list = useRef<HTMLDivElement>(null);
  const [scrollTop, setScrollTop] = useState(0);
  const [viewport, setViewport] = useState(FALLBACK_VIEWPORT);

  useLayoutEffect(() => {
    const element = list.current;
    if (element === null) return;
    const measure = () => setViewport(element.clientHeight || FALLBACK_VIEWPORT);
    measure();
    if (typeof ResizeObserver === "undefined") return;
    const observer = new ResizeObserver(measure);
    observer.observe(element);
    return () => observer.disconnect();
  }, []);

  const { start, end } = listWindow(scrollTop, viewport, ROW_HEIGHT, assets.length, OVERSCAN);
  return (
    <div className="certificate-assets" ref={list} onScroll={(event) => setScrollTop(event.currentTarget.scrollTop)}>
      <ul style={{ height: assets.length * ROW_HEIGHT }}>
        {assets.slice(start, end).map((asset, offset) => (
          <li key={asset.id} style={{ top: (start + offset) * ROW_HEIGHT, height: ROW_HEIGHT }}>
            <button
              type="button"
              aria-current={asset.id === currentId ? "true" : undefined}
              onClick={() => onSelect(asset.id)}
            >
              <span className="certificate-asset-name">{asset.filename}</span>
              <span className="certificate-asset-line">{`${packageIdText(asset.id)} · ${statusLabel(asset)}`}</span>
            </button>
          </li>
        ))}
      </ul>
    </div>
  );
}
