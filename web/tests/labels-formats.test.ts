import { describe, expect, test } from "vitest";
import { badge, captionAction, displayName, type BadgeFacts } from "../src/labels/assetText";
import { digestTable, hexMatchCount } from "../src/labels/digests";
import { catalogueSize, sizeText, totalSize } from "../src/labels/sizes";
import { timecode, utcText } from "../src/labels/time";

const GIB = 1024 ** 3;

describe("sizes", () => {
  test.each([
    [123, "123 B"],
    [0, "0 B"],
    [1023, "1023 B"],
    [12.6, "13 B"],
    [1024, "1 KB"],
    [1536, "1.50 KB"],
    [10752, "10.5 KB"],
    [102400, "100 KB"],
    [1048575, "1024 KB"], // 1023.999 KB is under one MB and shows no decimals from 100 on
    [52428800, "50 MB"],
    [1.5 * GIB, "1.50 GB"],
    [5 * 1024 * GIB, "5 TB"],
    [2048 * 1024 * GIB, "2048 TB"], // no unit above TB
    [-1, "0 B"],
    [Number.NaN, "0 B"],
    [Number.POSITIVE_INFINITY, "0 B"],
  ])("%d bytes: %s", (bytes, expected) => {
    expect(sizeText(bytes)).toBe(expected);
  });

  test.each([
    [{ byteSize: 1536, catalogMegabytes: 12.34 }, "12.3 MB"],
    [{ byteSize: 1536, catalogMegabytes: 0 }, "0.0 MB"],
    [{ byteSize: 1536 }, "1.50 KB"],
    [{ byteSize: 1536, catalogMegabytes: Number.NaN }, "1.50 KB"],
  ])("catalogue size of %j: %s", (asset, expected) => {
    expect(catalogueSize(asset)).toBe(expected);
  });

  test("a total takes the catalogue's figure before the byte size, in the unit its size needs", () => {
    const assets = [{ byteSize: 1048576 }, { byteSize: 999, catalogMegabytes: 2.26 }, { byteSize: 524288 }];
    expect(totalSize(assets)).toBe("3.76 MB");
    expect(totalSize([])).toBe("0 B");
    expect(totalSize([{ byteSize: Number.NaN }, { byteSize: 22118 }])).toBe("21.6 KB");
  });
});

describe("times", () => {
  test.each([
    ["2026-10-27T18:41:09.123Z", "2026-10-27 18:41:09 UTC"],
    ["2026-10-27T20:41:09+02:00", "2026-10-27 18:41:09 UTC"],
    ["2026-10-27", "2026-10-27 00:00:00 UTC"],
    ["not a date", "not a date"],
    ["", ""],
  ])("UTC text of %j: %s", (timestamp, expected) => {
    expect(utcText(timestamp)).toBe(expected);
  });

  test.each([
    [0, "0:00"],
    [61.4, "1:01"],
    [59.5, "1:00"],
    [599.4, "9:59"],
    [3599.6, "1:00:00"],
    [3725, "1:02:05"],
    [36000, "10:00:00"],
    [null, null],
    [undefined, null],
    [Number.NaN, null],
    [Number.POSITIVE_INFINITY, null],
  ])("timecode of %j: %j", (seconds, expected) => {
    expect(timecode(seconds)).toBe(expected);
  });
});

describe("digests", () => {
  const recorded = "0123456789abcdef".repeat(4);

  test("equal digests match in every row, case aside", () => {
    const rows = digestTable(recorded.toUpperCase(), recorded);
    expect(rows.map((row) => row.offset)).toEqual(["00", "16", "32", "48"]);
    const shown = "01234567  89abcdef";
    expect(rows[0]).toEqual({ offset: "00", recorded: shown, computed: shown, match: true });
    expect(rows.every((row) => row.match)).toBe(true);
    expect(hexMatchCount(recorded.toUpperCase(), recorded)).toBe(64);
  });

  test("a short recorded digest pads its pieces and never matches where they are short", () => {
    const short = recorded.slice(0, 40);
    const rows = digestTable(short, recorded);
    expect(rows.map((row) => row.match)).toEqual([true, true, false, false]);
    expect(rows[2].recorded).toBe(`01234567  ${" ".repeat(8)}`);
    expect(rows[3].recorded).toBe(`${" ".repeat(8)}  ${" ".repeat(8)}`);
    expect(hexMatchCount(short, recorded)).toBe(40);
  });

  test("a short computed digest matches nothing it lacks", () => {
    const rows = digestTable(recorded, "");
    expect(rows.map((row) => row.match)).toEqual([false, false, false, false]);
    expect(rows[0].computed).toBe(`${" ".repeat(8)}  ${" ".repeat(8)}`);
    expect(hexMatchCount(recorded, "")).toBe(0);
    expect(hexMatchCount("", "")).toBe(0);
  });

  test("the count looks at positions 0 to 63 only", () => {
    const changed = `f${recorded.slice(1, 63)}0`;
    expect(hexMatchCount(recorded, changed)).toBe(62);
    expect(hexMatchCount(`${recorded}ff`, `${recorded}ff`)).toBe(64);
  });
});

describe("asset texts", () => {
  test.each<[BadgeFacts, string | null]>([
    [{ mediaKind: "video", durationSeconds: 3725 }, "1:02:05"],
    [{ mediaKind: "audio", durationSeconds: 59.5 }, "1:00"],
    [{ mediaKind: "video", durationSeconds: 10, timecode: "00:00:10:05" }, "00:00:10:05"],
    [{ mediaKind: "video", durationSeconds: 10, timecode: "" }, "0:10"],
    [{ mediaKind: "video", durationSeconds: null }, null],
    [{ mediaKind: "video" }, null],
    [{ mediaKind: "image", durationSeconds: 10, thumbMark: "RAW" }, "RAW"],
    [{ mediaKind: "image", durationSeconds: 10 }, null],
    [{ mediaKind: "pdf", thumbMark: "12 pp" }, "12 pp"],
  ])("badge of %j: %j", (asset, expected) => {
    expect(badge(asset)).toBe(expected);
  });

  test.each([
    [{ title: "Court filing", filename: "scan.pdf" }, "Court filing"],
    [{ title: "  ", filename: "scan.pdf" }, "scan.pdf"],
    [{ title: "", filename: "scan.pdf" }, "scan.pdf"],
    [{ filename: "scan.pdf" }, "scan.pdf"],
  ])("display name of %j: %s", (asset, expected) => {
    expect(displayName(asset)).toBe(expected);
  });

  test.each([
    [{}, "Add title & description"],
    [{ title: " ", description: "" }, "Add title & description"],
    [{ title: "Court filing" }, "Edit title & description"],
    [{ description: "Kept beside the scan." }, "Edit title & description"],
  ])("the caption action of %j: %s", (asset, expected) => {
    expect(captionAction(asset)).toBe(expected);
  });
});
