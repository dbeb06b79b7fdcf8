import { describe, expect, test } from "vitest";
import { dayParts, dayTitle, extensionMark, monthLabel, placeText } from "../src/archive/archiveText";
import {
  canvasHeight,
  gridMetrics,
  gridRows,
  rowsInWindow,
  scrollTopFor,
  stripCount,
  timelineRows,
  type LayoutRow,
} from "../src/archive/geometry";
import { menuPlace, menuSide } from "../src/archive/menuPlace";
import { archive, asset } from "./archiveFixtures";

describe("grid metrics", () => {
  test.each([
    // width, density, W, columns, tile width, tile row height
    [1000, 300, 998, 4, 242, 198],
    [100, 380, 98, 1, 98, 117],
    [1000.9, 300, 998, 4, 242, 198],
    [1440, 220, 1438, 9, 150, 146],
    [1440, 380, 1438, 5, 279, 219],
    [1000, 250, 998, 4, 242, 198], // any other density counts as 300's target
    [60, 220, 58, 1, 80, 107], // the tile never falls below 80
    [0, 300, 0, 1, 80, 107],
    [1, 300, 0, 1, 80, 107],
  ])("%d px at density %d: W %d, %d columns, tile %d, rows %d high", (width, tile, inner, columns, tileWidth, rowHeight) => {
    expect(gridMetrics(width, tile)).toEqual({ inner, columns, tileWidth, rowHeight });
  });
});

const oct = (id: string, day: string, extra = {}) => asset(id, `2026-10-${day}T12:00:00.000Z`, extra);

describe("rows", () => {
  test("two months give a head and a tile row each, tops accumulating", () => {
    const rows = gridRows([oct("a", "27"), oct("b", "27"), asset("c", "2026-09-30T23:59:00.000Z")], 2, 198);
    expect(rows.map((r) => [r.kind, r.top, r.height])).toEqual([
      ["month", 0, 40],
      ["tiles", 40, 198],
      ["month", 238, 40],
      ["tiles", 278, 198],
    ]);
    expect(canvasHeight(rows)).toBe(476);
    expect(rows[0]).toMatchObject({ count: 2 });
  });

  test("a month fills rows of the column count, the last one shorter", () => {
    const month = ["01", "02", "03", "04", "05"].map((d) => oct(d, d));
    const rows = gridRows(month, 2, 100);
    expect(rows.map((r) => (r.kind === "tiles" ? r.assets.map((a) => a.id) : r.kind))).toEqual([
      "month",
      ["01", "02"],
      ["03", "04"],
      ["05"],
    ]);
    expect(canvasHeight(gridRows([], 2, 100))).toBe(0);
  });

  test("the timeline has one 132 px row per day", () => {
    const rows = timelineRows([oct("a", "27"), oct("b", "27"), oct("c", "26"), asset("d", "2026-09-30T00:00:00.000Z")]);
    expect(rows.map((r) => [r.top, r.kind !== "month" && r.assets.length])).toEqual([
      [0, 2],
      [132, 1],
      [264, 1],
    ]);
  });

  test.each([
    [998, 6],
    [170, 1],
    [0, 1],
    [302, 1],
    [434, 2],
  ])("a %d px wide day row shows %d files", (inner, count) => {
    expect(stripCount(inner)).toBe(count);
  });

  test("the scroll target sits 40 px under the top of its first row", () => {
    const rows = gridRows([oct("a", "27"), oct("b", "27"), asset("c", "2026-09-30T00:00:00.000Z")], 2, 198);
    expect(scrollTopFor(rows, "c")).toBe(238);
    expect(scrollTopFor(rows, "a")).toBe(0);
    expect(scrollTopFor(rows, "gone")).toBeNull();
  });
});

describe("rows near the viewport", () => {
  // Uneven rows, as months of different sizes give.
  const rows: LayoutRow[] = [];
  let top = 0;
  for (let i = 0; i < 400; i++) {
    const height = i % 7 === 0 ? 40 : 198;
    rows.push({ kind: "tiles", key: String(i), top, height, assets: [] });
    top += height;
  }
  const linear = (scrollTop: number, height: number) => {
    const windowTop = scrollTop - 600;
    const windowBottom = scrollTop + (height > 0 ? height : 900) + 600;
    const hits = rows.flatMap((r, i) => (r.top + r.height >= windowTop && r.top <= windowBottom ? [i] : []));
    return hits.length === 0 ? null : { start: hits[0], end: hits[hits.length - 1] + 1 };
  };

  test.each([0, 1, 599, 600, 601, 5000, 12345.5, top - 900, top, top + 5000])("scroll top %d", (scrollTop) => {
    for (const height of [0, 700]) {
      const found = rowsInWindow(rows, scrollTop, height);
      const expected = linear(scrollTop, height);
      if (expected === null) expect(found.end - found.start).toBe(0);
      else expect(found).toEqual(expected);
    }
  });

  test("no rows, nothing drawn", () => {
    expect(rowsInWindow([], 0, 900)).toEqual({ start: 0, end: 0 });
  });
});

describe("a tile's menu", () => {
  const view = { width: 1024, height: 768 };
  const button = (left: number, top: number) => ({ left, top, right: left + 24, bottom: top + 24 });
  test.each([
    ["below a button near the top, right-aligned", button(600, 100), 220, 160, { top: 124, left: 404, maxHeight: 636 }],
    ["above a button near the bottom", button(600, 700), 220, 160, { top: 540, left: 404, maxHeight: 692 }],
    ["moved in from the left edge", button(20, 100), 220, 160, { top: 124, left: 8, maxHeight: 636 }],
    ["moved in from the right edge", button(1010, 100), 220, 160, { top: 124, left: 796, maxHeight: 636 }],
    ["taller than either side: on the side with more room, scrolling", button(600, 300), 220, 600,
     { top: 324, left: 404, maxHeight: 436 }],
    ["taller than either side, more room above", button(600, 500), 220, 600, { top: 8, left: 404, maxHeight: 492 }],
  ])("%s", (_, at, width, height, place) => {
    const placed = menuPlace(at, menuSide(at, height, view), width, height, view);
    expect(placed).toEqual(place);
    expect(placed.left).toBeGreaterThanOrEqual(8);
    expect(placed.left + width).toBeLessThanOrEqual(view.width - 8);
    expect(placed.top).toBeGreaterThanOrEqual(8);
    expect(placed.top + Math.min(height, placed.maxHeight)).toBeLessThanOrEqual(view.height - 8);
  });

  // Closed it fits below (116 px of 124), open (224 px) it does not: it opens above, and as its list opens and
  // closes its bottom stays against the button; one below keeps its top.
  test("it takes the side its tallest fits on and keeps it as it grows and shrinks", () => {
    const near = button(600, 620);
    expect(menuSide(near, 116, view)).toBe("below");
    expect(menuSide(near, 224, view)).toBe("above");
    for (const height of [116, 224, 116]) {
      const placed = menuPlace(near, "above", 220, height, view);
      expect(placed.top + height).toBe(near.top);
    }
    const high = button(600, 100);
    expect([116, 224].map((height) => menuPlace(high, "below", 220, height, view).top)).toEqual([124, 124]);
  });
});

describe("texts", () => {
  test("month heads and day blocks are in UTC, the zone of the keys that group them", () => {
    const zone = process.env.TZ;
    process.env.TZ = "America/Los_Angeles";
    try {
      expect(monthLabel("2026-10-01T00:30:00.000Z")).toBe("October 2026");
      expect(dayParts("2026-10-27T02:00:00.000Z")).toEqual({ weekday: "Tue", day: "27", monthYear: "Oct 2026" });
    } finally {
      process.env.TZ = zone;
    }
    expect(monthLabel("not a time")).toBe("not a t");
  });

  test.each([
    ["one Archive on this computer", [archive("a", "c")], " on this computer"],
    ["one on a drive", [archive("a", "c", { storagePath: "/media/lee/USB/Film" })], " on USB"],
    ["two on that drive", [archive("a", "c", { storagePath: "/media/lee/USB/Film" }), archive("b", "c", { storagePath: "/media/lee/USB/Stills" })], " on USB"],
    ["one away and one here", [archive("a", "c", { storagePath: "/mnt/Backup" }), archive("b", "c")], ""],
    ["none", [], " on this computer"],
  ])("the Archive line places files %s", (_, archives, place) => {
    expect(placeText(archives)).toBe(place);
  });

  test("a day with five collections names the first two and counts the rest", () => {
    const names: Record<string, string> = { c1: "Court", c2: "Podcast", c3: "Masters", c4: "Scans" };
    const files = ["c1", "c2", "c1", "c3", "c4", "gone"].map((c, i) => asset(`f${i}`, "2026-10-27T00:00:00.000Z", { collectionId: c }));
    expect(dayTitle(files, (id) => names[id])).toBe("Court · Podcast +3 · 6 files");
    expect(dayTitle(files.slice(0, 1), (id) => names[id])).toBe("Court · 1 file");
    expect(dayTitle([files[5]], (id) => names[id])).toBe("Archive · 1 file");
  });

  test.each([
    ["scene.jpeg", "JPEG"],
    ["exhibit.tar.gz", "GZ"],
    ["README", "READ"],
    ["notes.", ""],
  ])("mosaic mark of %s is %j", (name, mark) => {
    expect(extensionMark(name)).toBe(mark);
  });
});
