import { describe, expect, test } from "vitest";
import type { Snapshot } from "../src/data/types";
import { listWindow } from "../src/layout/listWindow";
import { normalisePassword } from "../src/proof/password";
import { unlockProgressText } from "../src/proof/unlock";
import { archiveFilter, archiveOptions, baseAssetId, listedAssets, otherFiles } from "../src/proof/picker";
import {
  comparisonNote,
  hexText,
  nameOfPath,
  packageText,
  proofFileName,
  sealedLine,
  suspectPaneName,
  usablePreview,
} from "../src/proof/result";
import { makeAsset } from "./fakeCore";
import { DIGEST, comparison } from "./proofFixtures";

test.each([
  ["plain password", "  s3cret  ", "s3cret"],
  ["whole unlock link", "https://x/open/#key=ab%2Bcd&x", "ab+cd"],
  ["link with spaces around", "  https://x/o#key=abc  ", "abc"],
  ["key ends at #", "x#key=one#two", "one"],
  ["bad percent escape kept undecoded", "https://x/#key=ab%zz", "ab%zz"],
  ["#key= with nothing after is the text itself", "https://x/#key=&y", "https://x/#key=&y"],
  ["empty", "   ", ""],
])("password: %s", (_, typed, stored) => {
  expect(normalisePassword(typed)).toBe(stored);
});

test.each([
  ["first step", 262145, 4294967295, "Unlocking the proof (0%)…"],
  ["a third", 1, 3, "Unlocking the proof (33%)…"],
  ["almost done is not done", 4294967294, 4294967295, "Unlocking the proof (99%)…"],
  ["no total", 5, 0, "Unlocking the proof (0%)…"],
])("unlock progress: %s", (_, done, total, text) => {
  expect(unlockProgressText({ done, total })).toBe(text);
});

describe("picker", () => {
  const x = makeAsset({ id: "x", archiveId: "arc-a" });
  const y = makeAsset({ id: "y", archiveId: "arc-b" });
  const loose = makeAsset({ id: "loose", archiveId: undefined });
  const snapshot: Snapshot = {
    version: 2,
    libraries: [{ id: "lib", name: "Home", accent: "#00D26A", fields: [], createdAt: "t", sortOrder: 0 }],
    collections: [
      { id: "col", name: "General", createdAt: "t", libraryId: "lib", fields: [] },
      { id: "orphan", name: "Loose", createdAt: "t", libraryId: "gone", fields: [] },
    ],
    archives: [
      { id: "arc-a", name: "Welcome", collectionId: "col", fields: [], createdAt: "t", sortOrder: 0, driveOnline: true, storageWritable: true },
      { id: "arc-b", name: "Court", collectionId: "orphan", fields: [], createdAt: "t", sortOrder: 1, driveOnline: true, storageWritable: true },
      { id: "arc-c", name: "Lost", collectionId: "none", fields: [], createdAt: "t", sortOrder: 2, driveOnline: true, storageWritable: true },
    ],
    assets: [x, y, loose],
  };
  const none = { archive: null, asset: null };
  const params = (archive = "", asset = "") => ({ archive, asset, suspect: "" });

  test.each([
    ["chosen asset wins, even empty", { archive: "arc-a", asset: "" }, params("", "x"), "y", ""],
    ["asset parameter", none, params("", "x"), "y", "x"],
    ["workspace asset", none, params(), "y", "y"],
    ["nothing", none, params(), null, ""],
  ])("base asset id: %s", (_, choice, given, current, expected) => {
    expect(baseAssetId(choice, given, current)).toBe(expected);
  });

  test.each([
    ["chosen Archive", { archive: "", asset: null }, params("arc-a", "x"), ""],
    ["the chosen asset's Archive", { archive: null, asset: "y" }, params("arc-a", "x"), "arc-b"],
    ["the asset parameter's Archive", none, params("arc-a", "y"), "arc-b"],
    ["an asset without an Archive falls to the parameter", none, params("arc-a", "loose"), "arc-a"],
    ["the Archive parameter", none, params("arc-b"), "arc-b"],
  ])("Archive filter: %s", (_, choice, given, expected) => {
    expect(archiveFilter(snapshot, choice, given)).toBe(expected);
  });

  test("listed assets, other files and option labels", () => {
    expect(listedAssets(snapshot, "").map((a) => a.id)).toEqual(["x", "y", "loose"]);
    expect(listedAssets(snapshot, "arc-b").map((a) => a.id)).toEqual(["y"]);
    const many = Array.from({ length: 9 }, (_, i) => makeAsset({ id: `m${i}` }));
    expect(otherFiles(many, "m2").map((a) => a.id)).toEqual(["m0", "m1", "m3", "m4", "m5", "m6"]);
    expect(archiveOptions(snapshot).map((o) => o.label)).toEqual(["Home / General / Welcome", "Loose / Court", "Lost"]);
  });
});

test.each([
  ["top", 0, 336, 48, 100_000, 6, { start: 0, end: 13 }],
  ["middle", 48_000, 336, 48, 100_000, 6, { start: 994, end: 1013 }],
  ["short list", 0, 336, 48, 3, 6, { start: 0, end: 3 }],
  ["scrolled past the end", 10_000, 336, 48, 5, 6, { start: 5, end: 5 }],
])("list window: %s", (_, scrollTop, viewport, row, count, overscan, range) => {
  expect(listWindow(scrollTop, viewport, row, count, overscan)).toEqual(range);
});

describe("result notes", () => {
  const differing = "f".repeat(10) + DIGEST.slice(10);
  test.each([
    [
      "match",
      comparison(),
      "64 of 64 hex characters match. Sizes 1.50 KB and 1.50 KB. This check is tamper-evident. It does not speak for the scene.",
    ],
    [
      "difference with its first byte",
      comparison({ match: false, actual: differing.toUpperCase(), actualSize: 123, firstDiff: 0 }),
      "54 of 64 hex characters match. Sizes 1.50 KB and 123 B. First differing byte at offset 0. This check is tamper-evident. It does not speak for the scene.",
    ],
    [
      "sizes that are not numbers",
      comparison({ expectedSize: null as unknown as number }),
      "64 of 64 hex characters match. This check is tamper-evident. It does not speak for the scene.",
    ],
  ])("%s", (_, r, note) => {
    expect(comparisonNote(r)).toBe(note);
  });

  test("sealed line, pane name, inspector values", () => {
    expect(sealedLine(comparison())).toBe("harbour.jpg · 2026-10-27 18:41:09 UTC");
    expect(suspectPaneName(comparison({ suspectName: "from-core.jpg" }), "picked.jpg")).toBe("from-core.jpg");
    expect(suspectPaneName(comparison(), "picked.jpg")).toBe("picked.jpg");
    expect(suspectPaneName(comparison(), null)).toBe("Suspect");
    expect(hexText(comparison({ actual: DIGEST.toUpperCase() }))).toBe("64 / 64");
    expect(hexText(comparison({ actual: "abc" }))).toBe("—");
  });

  test.each([
    ["QVN-2026-1108", "QVN-2026-1108"],
    ["3f2a9c1e-77b0-4a51-9a7e-0c5d", "3f2a9c1e-77b0"],
    [null, "—"],
  ])("package %s", (id, shown) => {
    expect(packageText(id)).toBe(shown);
  });

  test.each([
    ["harbour.jpg", "harbour.qvrproof"],
    ["archive.tar.gz", "archive.tar.qvrproof"],
    ["README", "README.qvrproof"],
    ["trailing.", "trailing..qvrproof"],
  ])("proof file name of %s", (filename, name) => {
    expect(proofFileName(filename)).toBe(name);
  });

  test.each([
    ["/home/a/b.jpg", "b.jpg"],
    ["C:\\Users\\a\\c.png", "c.png"],
    ["/home/a/", "/home/a/"],
    ["plain.jpg", "plain.jpg"],
  ])("name of %s", (path, name) => {
    expect(nameOfPath(path)).toBe(name);
  });

  test.each([
    ["", ""],
    ["http://127.0.0.1:47631/p/0123abcd", "http://127.0.0.1:47631/p/0123abcd"],
    ["/home/a/my photo#1.jpg", "asset://localhost/home/a/my%20photo%231.jpg"],
    ["https://elsewhere/x.jpg", "asset://localhost/https%3A//elsewhere/x.jpg"],
  ])("preview %s", (preview, usable) => {
    expect(usablePreview(preview)).toBe(usable);
  });
});
