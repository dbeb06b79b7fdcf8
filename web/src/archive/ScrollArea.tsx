import { useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState } from "react";
import type { Asset } from "../data/types";
import { useWorkspace } from "../workspace/context";
import { monthLabel, counted } from "./archiveText";
import { DayRow } from "./DayRow";
import { canvasHeight, gridMetrics, gridRows, rowsInWindow, scrollTopFor, stripCount, timelineRows, GAP } from "./geometry";
import { Tile } from "./Tile";

export interface ScrollAreaProps {
  assets: Asset[];
  complete: boolean; // false while `assets` is only the start of the list: its counts are not known yet
  scrollTarget: string | null;
  onScrollTargetDone: () => void;
  menuFor: string | null;
  onMenu: (assetId: string | null) => void;
}

interface Size {
  width: number;
  height: number;
}

// The width inside the area's padding: its right padding keeps the tiles clear of an overlay scrollbar, which takes
// no room but takes the clicks over the last pixels of the area.
function contentWidth(element: HTMLElement): number {
  const style = getComputedStyle(element);
  return element.clientWidth - (parseFloat(style.paddingLeft) || 0) - (parseFloat(style.paddingRight) || 0);
}

// The grid or timeline of the given files. Only the rows near the viewport are in the page, however many files
// the scope holds.
export function ScrollArea({ assets, complete, scrollTarget, onScrollTargetDone, menuFor, onMenu }: ScrollAreaProps) {
  const { view, tile, selectedId, moves, snapshot, select } = useWorkspace();
  const area = useRef<HTMLDivElement>(null);
  const [size, setSize] = useState<Size>({ width: 0, height: 0 });
  const [scrollTop, setScrollTop] = useState(0);

  useLayoutEffect(() => {
    const element = area.current;
    if (element === null) return;
    const measure = () => {
      const next = { width: Math.floor(contentWidth(element)), height: Math.floor(element.clientHeight) };
      setSize((last) => (last.width === next.width && last.height === next.height ? last : next));
    };
    measure();
    if (typeof ResizeObserver !== "undefined") {
      const observer = new ResizeObserver(measure);
      observer.observe(element);
      return () => observer.disconnect();
    }
    window.addEventListener("resize", measure);
    return () => window.removeEventListener("resize", measure);
  }, []);

  const { inner, columns, tileWidth, rowHeight } = gridMetrics(size.width, tile);
  const measured = size.width > 0;
  const rows = useMemo(
    () => (!measured ? [] : view === "grid" ? gridRows(assets, columns, rowHeight) : timelineRows(assets)),
    [measured, assets, view, columns, rowHeight],
  );

  useEffect(() => {
    if (scrollTarget === null || !measured) return;
    const top = scrollTopFor(rows, scrollTarget);
    if (top !== null && area.current !== null) {
      area.current.scrollTop = top;
      setScrollTop(top);
    }
    onScrollTargetDone();
  }, [rows, scrollTarget, measured, onScrollTargetDone]);

  const collectionNames = useMemo(() => new Map(snapshot.collections.map((c) => [c.id, c.name])), [snapshot.collections]);
  const collectionName = useCallback((id: string) => collectionNames.get(id), [collectionNames]);
  const onSelect = useCallback((id: string) => select(id), [select]);

  const onScroll = () => {
    if (area.current !== null) setScrollTop(area.current.scrollTop);
    if (menuFor !== null) onMenu(null);
  };

  const { start, end } = rowsInWindow(rows, scrollTop, size.height);
  const shown = stripCount(inner);

  return (
    <div className={`archive-scroll archive-scroll-${view}`} ref={area} onScroll={onScroll}>
      <div className="archive-canvas" style={{ height: canvasHeight(rows) }}>
        {rows.slice(start, end).map((row) => (
          <div key={row.key} className="archive-row" style={{ top: row.top, height: row.height }}>
            {row.kind === "month" ? (
              <div className="archive-month">
                <span className="archive-month-label">{monthLabel(row.first.sealedAt)}</span>
                {complete && <span className="archive-month-count">{counted(row.count, "file", "files")}</span>}
              </div>
            ) : row.kind === "tiles" ? (
              <div className="archive-tiles" style={{ gap: GAP }}>
                {row.assets.map((asset) => (
                  <Tile
                    key={asset.id}
                    asset={asset}
                    width={tileWidth}
                    selected={asset.id === selectedId}
                    move={moves[asset.id]}
                    menuOpen={menuFor === asset.id}
                    onSelect={onSelect}
                    onMenu={onMenu}
                  />
                ))}
              </div>
            ) : (
              <DayRow
                assets={row.assets}
                shown={shown}
                complete={complete}
                collectionName={collectionName}
                selectedId={selectedId}
                moves={moves}
                menuFor={menuFor}
                onSelect={onSelect}
                onMenu={onMenu}
              />
            )}
          </div>
        ))}
      </div>
    </div>
  );
}
