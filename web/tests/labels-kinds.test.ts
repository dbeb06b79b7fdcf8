import { describe, expect, test } from "vitest";
import { KIND_FILTERS, mediaKindOf, passesKindFilter } from "../src/labels/kinds";
import { sizeLimitText, sizeRefusal } from "../src/labels/sizeLimits";

const GIB = 1024 ** 3;
const VIDEO = "This video is over 2 GB. The lab Quorvanes video up to 2 GB.";
const AUDIO = "This audio is over 1 GB. The lab Quorvanes audio up to 1 GB.";
const OTHER = "This file is over 2 GB. Split it into parts that still belong to one collection.";

describe("kind filters", () => {
  test("in their order", () => {
    expect(KIND_FILTERS.map((f) => `${f.id}:${f.label}`)).toEqual([
      "all:All",
      "image:Photos",
      "video:Videos",
      "audio:Audio",
      "pdf:PDFs",
      "document:Documents",
    ]);
  });

  test.each([
    ["all", "video", true],
    ["all", undefined, true],
    ["video", "video", true],
    ["video", "audio", false],
    ["pdf", "document", false],
    ["document", "document", true],
  ] as const)("filter %s on a %s asset: %s", (filter, mediaKind, expected) => {
    expect(passesKindFilter({ mediaKind }, filter)).toBe(expected);
  });
});

describe("media kind", () => {
  test.each([
    ["CLIP.MOV", "application/octet-stream", "video"],
    ["notes", "", "document"],
    ["notes", undefined, "document"],
    ["mp4", "", "document"], // a name without a dot has no extension
    ["a.b.webm", "", "video"],
    ["take.mkv.txt", "", "document"],
    ["voice.M4A", "", "audio"],
    ["song.aif", "", "audio"],
    ["photo.HEIC", "", "image"],
    ["scan.tiff", "", "image"],
    ["filing.PDF", "", "pdf"],
    ["blob", "video/quicktime", "video"],
    ["blob", "audio/mpeg", "audio"],
    ["blob", "image/png", "image"],
    ["blob", "application/pdf", "pdf"],
    ["blob", "application/pdf; charset=x", "document"],
    ["blob", "text/plain", "document"],
    // The kinds are tried in order: a video extension wins over an image type.
    ["clip.mp4", "image/png", "video"],
    ["scan.pdf", "audio/wav", "audio"],
    ["trailing.", "", "document"],
  ])("%j of type %j is %s", (name, type, expected) => {
    expect(mediaKindOf(name, type)).toBe(expected);
  });
});

describe("size limits", () => {
  test.each([
    ["video", 2 * GIB, null],
    ["video", 2 * GIB + 1, VIDEO],
    ["audio", GIB, null],
    ["audio", GIB + 1, AUDIO],
    ["image", 2 * GIB, null],
    ["image", 2 * GIB + 1, OTHER],
    ["pdf", 2 * GIB + 1, OTHER],
    ["document", 2 * GIB + 1, OTHER],
    ["document", 0, null],
  ])("%s of %d bytes: %j", (kind, size, expected) => {
    expect(sizeRefusal(kind, size)).toBe(expected);
    if (expected !== null) expect(sizeLimitText(kind)).toBe(expected);
  });
});
