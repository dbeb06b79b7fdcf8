import { useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState, type ReactNode } from "react";
import type { Asset } from "../data/types";
import { useWorkspace } from "../workspace/context";
import { monthLabel, counted } from "./archiveText";
import { DayRow } from "./DayRow";
import {
  canvasHeight,
  gridMetrics,
  gridRows,
  rowsInWindow,
  scrollTopFor,
  stripCount,
  timelineRows,
  DAY_ROW_HEIGHT,
  GAP,
} from "./geometry";
import { Tile } from "./Tile";

export interface ScrollAreaProps {
  head: ReactNode; // what stands above the files: it stays while it leaves the files room, else scrolls away with them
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

// The grid or timeline of the given files under the level's head, the page's one scrolling region. Only the rows
// near the viewport are in the page, however many files the scope holds. The head stays in place while it leaves
// room for two rows of files; a taller one (a short window, the queue, a notice) scrolls away with them, so that
// the files can take the whole height.
export function ScrollArea({ head, assets, complete, scrollTarget, onScrollTargetDone, menuFor, onMenu }: ScrollAreaProps) {
  const { view, tile, selectedId, moves, snapshot, select, libraryId, archiveId, collectionId } = useWorkspace();
  const area = useRef<HTMLDivElement>(null);
  const headBox = useRef<HTMLDivElement>(null);
  const [size, setSize] = useState<Size>({ width: 0, height: 0 });
  const [headHeight, setHeadHeight] = useState(0);
  const [scrollTop, setScrollTop] = useState(0);

  useLayoutEffect(() => {
    const element = area.current;
    const top = headBox.current;
    if (element === null || top === null) return;
    const measure = () => {
      const next = { width: Math.floor(contentWidth(element)), height: Math.floor(element.clientHeight) };
      setSize((last) => (last.width === next.width && last.height === next.height ? last : next));
      setHeadHeight(Math.ceil(top.offsetHeight));
    };
    measure();
    if (typeof ResizeObserver !== "undefined") {
      const observer = new ResizeObserver(measure);
      observer.observe(element);
      observer.observe(top);
      return () => observer.disconnect();
    }
    window.addEventListener("resize", measure);
    return () => window.removeEventListener("resize", measure);
  }, []);

  // Another Archive (or library, or collection) opens at its top, its title in view, not where the last one was left.
  useLayoutEffect(() => {
    if (area.current === null || area.current.scrollTop === 0) return;
    area.current.scrollTop = 0;
    setScrollTop(0);
  }, [libraryId, archiveId, collectionId]);

  const { inner, columns, tileWidth, rowHeight } = gridMetrics(size.width, tile);
  const pinned = size.height - headHeight >= 2 * (view === "grid" ? rowHeight : DAY_ROW_HEIGHT);
  // Where the rows begin in the scrolled content, less the part of the view the head covers while it stays.
  const rowsOffset = pinned ? 0 : headHeight;
  const measured = size.width > 0;
  const rows = useMemo(
    () => (!measured ? [] : view === "grid" ? gridRows(assets, columns, rowHeight) : timelineRows(assets)),
    [measured, assets, view, columns, rowHeight],
  );

  useEffect(() => {
    if (scrollTarget === null || !measured) return;
    const found = scrollTopFor(rows, scrollTarget);
    if (found !== null && area.current !== null) {
      const top = found + rowsOffset;
      area.current.scrollTop = top;
      setScrollTop(top);
    }
    onScrollTargetDone();
  }, [rows, scrollTarget, measured, onScrollTargetDone, rowsOffset]);

  const collectionNames = useMemo(() => new Map(snapshot.collections.map((c) => [c.id, c.name])), [snapshot.collections]);
  const collectionName = useCallback((id: string) => collectionNames.get(id), [collectionNames]);
  const onSelect = useCallback((id: string) => select(id), [select]);

  // Only the scroll top: an open tile menu follows its button, and closes itself on a scroll the user makes.
  const onScroll = () => {
    if (area.current !== null) setScrollTop(area.current.scrollTop);
  };

  const { start, end } = rowsInWindow(rows, scrollTop - headHeight, size.height);
  const shown = stripCount(inner);

  return (
    <div className={`archive-scroll archive-scroll-${view}`} ref={area} onScroll={onScroll}>
      <div className={pinned ? "archive-head archive-head-pinned" : "archive-head"} ref={headBox}>
        {head}
      </div>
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
