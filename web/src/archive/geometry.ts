import type { Asset } from "../data/types";

// Grid and timeline geometry of the scroll area, in whole pixels.

export const GAP = 10;
export const MONTH_HEAD_HEIGHT = 40;
export const DAY_ROW_HEIGHT = 132;
export const DRAW_MARGIN = 600;
export const UNMEASURED_HEIGHT = 900;
export const SCROLL_TARGET_OFFSET = 40;
const TILE_TEXT_HEIGHT = 52;
const MIN_TILE_WIDTH = 80;
const DAY_DATE_WIDTH = 170;

export function targetTileWidth(tile: number): number {
  return tile === 220 ? 150 : tile === 380 ? 256 : 196;
}

export interface GridMetrics {
  inner: number; // W
  columns: number;
  tileWidth: number;
  rowHeight: number;
}

export function gridMetrics(width: number, tile: number): GridMetrics {
  const inner = Math.max(0, Math.floor(width) - 2);
  const target = targetTileWidth(tile);
  const columns = Math.max(1, Math.floor((inner + GAP) / (target + GAP)));
  const tileWidth = Math.max(MIN_TILE_WIDTH, Math.floor((inner - GAP * (columns - 1)) / columns));
  return { inner, columns, tileWidth, rowHeight: Math.round((9 * tileWidth) / 16) + TILE_TEXT_HEIGHT + GAP };
}

// At most how many tiles the grid shows in a window of this size: the columns that fit its width, the rows its
// height (the stage is narrower than the window, so this errs on the side of more).
export function windowTileCount(width: number, height: number, tile: number): number {
  const { columns, rowHeight } = gridMetrics(width, tile);
  return columns * Math.ceil(Math.max(0, height) / rowHeight);
}

// How many files a day row's strip shows.
export function stripCount(inner: number): number {
  return Math.max(1, Math.floor((inner - DAY_DATE_WIDTH) / DAY_ROW_HEIGHT));
}

export type LayoutRow =
  | { kind: "month"; key: string; top: number; height: number; first: Asset; count: number }
  | { kind: "tiles"; key: string; top: number; height: number; assets: Asset[] }
  | { kind: "day"; key: string; top: number; height: number; assets: Asset[] };

// Consecutive runs of equal keys, in order.
function runs(assets: readonly Asset[], length: number): Asset[][] {
  const groups: Asset[][] = [];
  let key: string | null = null;
  for (const asset of assets) {
    const own = asset.sealedAt.slice(0, length);
    if (own !== key) {
      groups.push([]);
      key = own;
    }
    groups[groups.length - 1].push(asset);
  }
  return groups;
}

export function gridRows(assets: readonly Asset[], columns: number, rowHeight: number): LayoutRow[] {
  const rows: LayoutRow[] = [];
  let top = 0;
  for (const month of runs(assets, 7)) {
    rows.push({ kind: "month", key: `m:${month[0].id}`, top, height: MONTH_HEAD_HEIGHT, first: month[0], count: month.length });
    top += MONTH_HEAD_HEIGHT;
    for (let start = 0; start < month.length; start += columns) {
      const slice = month.slice(start, start + columns);
      rows.push({ kind: "tiles", key: `t:${slice[0].id}`, top, height: rowHeight, assets: slice });
      top += rowHeight;
    }
  }
  return rows;
}

export function timelineRows(assets: readonly Asset[]): LayoutRow[] {
  return runs(assets, 10).map((day, index) => ({
    kind: "day",
    key: `d:${day[0].id}`,
    top: index * DAY_ROW_HEIGHT,
    height: DAY_ROW_HEIGHT,
    assets: day,
  }));
}

export function canvasHeight(rows: readonly LayoutRow[]): number {
  const last = rows[rows.length - 1];
  return last === undefined ? 0 : last.top + last.height;
}

// The rows that meet [scrollTop - margin, scrollTop + height + margin]: found by binary search for the first
// row whose bottom reaches the window's top, then taken while their top is within its bottom.
export function rowsInWindow(rows: readonly LayoutRow[], scrollTop: number, height: number): { start: number; end: number } {
  const windowTop = scrollTop - DRAW_MARGIN;
  const windowBottom = scrollTop + (height > 0 ? height : UNMEASURED_HEIGHT) + DRAW_MARGIN;
  let low = 0;
  let high = rows.length;
  while (low < high) {
    const middle = (low + high) >>> 1;
    if (rows[middle].top + rows[middle].height >= windowTop) high = middle;
    else low = middle + 1;
  }
  let end = low;
  while (end < rows.length && rows[end].top <= windowBottom) end += 1;
  return { start: low, end };
}

// Where to scroll so the file shows: just above the first tile or day row that holds it.
export function scrollTopFor(rows: readonly LayoutRow[], assetId: string): number | null {
  const row = rows.find((r) => r.kind !== "month" && r.assets.some((asset) => asset.id === assetId));
  return row === undefined ? null : Math.max(0, row.top - SCROLL_TARGET_OFFSET);
}
