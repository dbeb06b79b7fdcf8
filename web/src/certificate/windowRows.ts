// The rows of a fixed-height list worth rendering: those in the viewport plus an overscan on either side, so a
// list of any length keeps about the same number of elements.
export interface RowWindow {
  start: number;
  end: number; // exclusive
}

export function windowRows(count: number, rowHeight: number, scrollTop: number, viewport: number, overscan: number): RowWindow {
  const first = Math.floor(Math.max(0, scrollTop) / rowHeight);
  const last = Math.ceil((Math.max(0, scrollTop) + Math.max(0, viewport)) / rowHeight);
  return { start: Math.max(0, first - overscan), end: Math.min(count, last + overscan) };
}
