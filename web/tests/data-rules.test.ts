import { describe, expect, test } from "vitest";
import {
  normaliseArchiveAccent,
  normaliseDescription,
  normaliseFields,
  normaliseLibraryAccent,
  normaliseMonogram,
  normaliseName,
  normaliseTitle,
} from "../src/data/normalise";
import { pendingAnchorsDue } from "../src/data/pendingAnchors";
import { normaliseSnapshot } from "../src/data/snapshot";
import type { Fresh } from "../src/data/fresh";
import type { Snapshot } from "../src/data/types";
import { sizeRefusal } from "../src/labels/sizeLimits";
import { TagMap } from "../src/data/tags";
import { normaliseTag, readTagFile } from "../src/labels/tags";
import { makeAsset, txHash } from "./fakeCore";

describe("text normalisation", () => {
  test.each([
    ["  Court \t\n Filings  ", "Court Filings"],
    ["   ", ""],
    ["x".repeat(90), "x".repeat(80)],
    // 79 letters and an emoji of two UTF-16 units: the cut counts units and never splits the pair.
    [`${"x".repeat(79)}😀`, "x".repeat(79)],
    [`${"x".repeat(78)}😀`, `${"x".repeat(78)}😀`],
  ])("name %j", (text, expected) => {
    expect(normaliseName(text)).toBe(expected);
    expect(normaliseTitle(text)).toBe(expected);
  });

  test.each([
    ["  line one\r\nline two\r\n ", "line one\nline two"],
    ["a\rb", "a\rb"],
    ["y".repeat(300), "y".repeat(280)],
    [`${"y".repeat(279)}😀`, "y".repeat(279)],
    ["", ""],
  ])("description %j", (text, expected) => {
    expect(normaliseDescription(text)).toBe(expected);
  });

  test.each([
    [" #00d26a ", "#00D26A", "#00D26A"],
    ["#abcdef", "#ABCDEF", "#ABCDEF"],
    ["00D26A", "#00D26A", "#00D26A"],
    ["#abcdeg", "#00D26A", "#00D26A"],
    ["#abc", "#00D26A", "#00D26A"],
    ["  ", "#00D26A", ""],
    ["", "#00D26A", ""],
  ])("accent %j: library %s, Archive %j", (text, library, archive) => {
    expect(normaliseLibraryAccent(text)).toBe(library);
    expect(normaliseArchiveAccent(text)).toBe(archive);
  });

  test.each([
    ["court filings", "CO"],
    [" 9-z ", "9Z"],
    ["é!", ""],
    ["", ""],
  ])("monogram %j", (text, expected) => {
    expect(normaliseMonogram(text)).toBe(expected);
  });

  test("fields: trimmed, empty and repeated keys dropped, twelve kept", () => {
    expect(normaliseFields([{ key: " Matter  no ", value: " A  1 " }, { key: "MATTER NO", value: "B" }, { key: "x", value: " " }]))
      .toEqual([{ key: "Matter no", value: "A 1" }]);
    const many = Array.from({ length: 15 }, (_, i) => ({ key: i === 0 ? "" : `k${i}`, value: "v" }));
    expect(normaliseFields(many).map((f) => f.key)).toEqual(Array.from({ length: 12 }, (_, i) => `k${i + 1}`));
    expect(normaliseFields([{ key: "k".repeat(50), value: "v".repeat(250) }])).toEqual([{ key: "k".repeat(40), value: "v".repeat(200) }]);
  });
});

describe("page labels used by the data layer", () => {
  test.each([
    ["video", 2147483648, null],
    ["video", 2147483649, "This video is over 2 GB. The lab Quorvanes video up to 2 GB."],
    ["audio", 1073741825, "This audio is over 1 GB. The lab Quorvanes audio up to 1 GB."],
    ["audio", 1073741824, null],
    ["document", 2147483649, "This file is over 2 GB. Split it into parts that still belong to one collection."],
    ["image", 5, null],
  ])("size limit of %s at %d bytes", (kind, size, expected) => {
    expect(sizeRefusal(kind, size)).toBe(expected);
  });

  test("tags", () => {
    expect(normaliseTag("  #Court   Filing 2026  ")).toBe("court-filing-2026");
    expect(normaliseTag("#")).toBe("");
    expect(readTagFile('{"a":["X","x"," "],"b":"no","__proto__":["p"]}')).toEqual(JSON.parse('{"a":["x"],"__proto__":["p"]}'));
    expect(Object.getPrototypeOf(readTagFile('{"__proto__":["p"]}'))).toBe(Object.prototype);
    expect(readTagFile("not json")).toEqual({});
  });
});

describe("tag map", () => {
  const entries = (map: TagMap, ids: string[]) => ids.map((id) => map.get(id));

  test("an edit sets one entry and the counts, and leaves the map before it as it was", () => {
    const before = TagMap.of({ a: ["x", "y"], b: ["y"] });
    const after = before.with("a", ["z"]).with("b", []).with("c", ["y"]);
    expect([entries(after, ["a", "b", "c"]), Object.fromEntries(after.counts)]).toEqual([[["z"], undefined, ["y"]],
                                                                                       { y: 1, z: 1 }]);
    expect([entries(before, ["a", "b", "c"]), Object.fromEntries(before.counts)]).toEqual([[["x", "y"], ["y"], undefined],
                                                                                         { x: 1, y: 2 }]);
  });

  test("edits taken into the shared entries on the way keep every entry", () => {
    const ids = Array.from({ length: 64 }, (_, i) => `a${i}`);
    let map = TagMap.of(Object.fromEntries(ids.map((id) => [id, ["t"]])));
    for (let i = 0; i < 64; i += 2) map = map.with(ids[i], i % 4 === 0 ? [] : ["u"]);
    expect(entries(map, ids)).toEqual(ids.map((_, i) => (i % 2 === 1 ? ["t"] : i % 4 === 0 ? undefined : ["u"])));
    expect(Object.fromEntries(map.counts)).toEqual({ t: 32, u: 16 });
  });
});

function counter(): Fresh {
  let n = 0;
  return { id: () => `new-${++n}`, now: () => "2026-12-14T12:00:00.000Z" };
}

const base = (): Snapshot => ({
  version: 2,
  libraries: [{ id: "lib-home", name: "Home", accent: "#00D26A", fields: [], createdAt: "t", sortOrder: 0 }],
  collections: [{ id: "col-general", name: "General", createdAt: "t", libraryId: "lib-home", fields: [] }],
  archives: [{ id: "arc-welcome", name: "Welcome", collectionId: "col-general", fields: [], createdAt: "t", sortOrder: 0,
               driveOnline: true, storageWritable: true }],
  assets: [],
});

describe("snapshot normaliser", () => {
  test("an empty catalogue becomes the default one", () => {
    const s = normaliseSnapshot({ version: 2, collections: [], assets: [] }, counter());
    expect(s).toEqual({
      version: 2,
      libraries: [{ id: "new-1", name: "Home", accent: "#00D26A", fields: [], createdAt: "2026-12-14T12:00:00.000Z", sortOrder: 0 }],
      collections: [{ id: "new-2", name: "General", createdAt: "2026-12-14T12:00:00.000Z", libraryId: "new-1", fields: [] }],
      archives: [{ id: "new-3", name: "Welcome", collectionId: "new-2", fields: [], createdAt: "2026-12-14T12:00:00.000Z",
                   sortOrder: 0, driveOnline: true, storageWritable: true }],
      assets: [],
    });
    expect(normaliseSnapshot(null, counter()).libraries[0].name).toBe("Home");
  });

  test("a catalogue in good order passes unchanged, record for record", () => {
    const raw = base();
    raw.assets = [makeAsset({ collectionId: "col-general", archiveId: "arc-welcome" })];
    const s = normaliseSnapshot(raw, counter());
    expect(s).toEqual(raw);
    expect(s.assets[0]).toBe(raw.assets[0]);
    expect(s.assets).not.toBe(raw.assets);
  });

  test("a missing Home library is added in front, one below the lowest sort order; lost collections go in it", () => {
    const raw = base();
    raw.libraries = [{ id: "lib-a", name: "home", accent: "#111111", fields: [], createdAt: "t", sortOrder: 3 },
                     { id: "lib-b", name: "B", accent: "#222222", fields: [], createdAt: "t", sortOrder: -2 }];
    raw.collections = [{ id: "c1", name: "One", createdAt: "t", libraryId: "lib-gone", fields: [] },
                       { id: "c2", name: "Two", createdAt: "t", fields: [] },
                       { id: "c3", name: "Three", createdAt: "t", libraryId: "lib-b", fields: [] }];
    raw.archives = [];
    const s = normaliseSnapshot(raw, counter());
    expect(s.libraries.map((l) => [l.id, l.name, l.sortOrder])).toEqual([["new-1", "Home", -3], ["lib-a", "home", 3], ["lib-b", "B", -2]]);
    expect(s.collections.map((c) => c.libraryId)).toEqual(["new-1", "new-1", "lib-b"]);
    // No Archives at all: one per collection, sort order by position.
    expect(s.archives.map((a) => [a.name, a.collectionId, a.sortOrder])).toEqual([["One", "c1", 0], ["Two", "c2", 1], ["Three", "c3", 2]]);
  });

  test("collections without an Archive get one; assets follow their Archive or land in one", () => {
    const raw = base();
    raw.collections.push({ id: "col-b", name: "B", createdAt: "t", libraryId: "lib-home" } as never);
    raw.archives.push({ id: "arc-x", name: "X", collectionId: "col-elsewhere", fields: [], createdAt: "t", sortOrder: 1,
                        driveOnline: true, storageWritable: true });
    raw.assets = [
      makeAsset({ id: "moved", collectionId: "col-general", archiveId: "arc-x" }),
      makeAsset({ id: "no-archive", collectionId: "col-b", archiveId: undefined }),
      makeAsset({ id: "lost", collectionId: "col-gone", archiveId: "arc-gone" }),
    ];
    const s = normaliseSnapshot(raw, counter());
    expect(s.collections[1].fields).toEqual([]);
    expect(s.archives.map((a) => [a.id, a.name, a.collectionId, a.sortOrder]).at(-1)).toEqual(["new-1", "B", "col-b", 2]);
    expect(s.assets.map((a) => [a.id, a.archiveId, a.collectionId])).toEqual([
      ["moved", "arc-x", "col-elsewhere"],
      ["no-archive", "new-1", "col-b"],
      ["lost", "arc-welcome", "col-general"],
    ]);
  });

  // Catalogues the core should never answer, which still must give a snapshot the pages can show.
  test.each([
    ["assets only", { assets: [makeAsset({ id: "a", collectionId: "c", archiveId: "x" })] }, [["a", "x", "c"]]],
    ["assets and a library, no collection or Archive",
     { libraries: base().libraries, assets: [makeAsset({ id: "a", collectionId: "c", archiveId: undefined })] },
     [["a", undefined, "c"]]],
    ["an asset whose collection and Archive are missing",
     { ...base(), assets: [makeAsset({ id: "a", collectionId: "gone", archiveId: "gone" })] },
     [["a", "arc-welcome", "col-general"]]],
    ["records that are no objects", { ...base(), collections: [null, ...base().collections], archives: [7, ...base().archives],
                                      assets: [null, makeAsset({ id: "a", collectionId: "col-general", archiveId: "arc-welcome" })] },
     [["a", "arc-welcome", "col-general"]]],
  ])("%s", (_, raw, filed) => {
    const s = normaliseSnapshot(raw, counter());
    expect(s.libraries.map((l) => l.name)).toContain("Home");
    expect(s.assets.map((a) => [a.id, a.archiveId, a.collectionId])).toEqual(filed);
  });

  test("records without fields or accent get them", () => {
    const raw = base() as unknown as { libraries: object[]; archives: object[] };
    raw.libraries = [{ id: "lib-home", name: "Home", createdAt: "t", sortOrder: 0 }];
    raw.archives = [{ id: "arc-welcome", name: "Welcome", collectionId: "col-general", createdAt: "t", sortOrder: 0 }];
    const s = normaliseSnapshot(raw, counter());
    expect(s.libraries[0]).toMatchObject({ accent: "#00D26A", fields: [] });
    expect(s.archives[0].fields).toEqual([]);
  });
});

describe("pending anchors due for a re-check", () => {
  test("the first eight, in catalogue order, skipping anchored, reference-less and recently checked ones", () => {
    const assets = [
      makeAsset({ id: "anchored", sealStatus: "anchored-polygon", anchorReference: txHash(1) }),
      makeAsset({ id: "local", anchorReference: null }),
      makeAsset({ id: "odd", anchorReference: "0x1234" }),
      makeAsset({ id: "spaced", anchorReference: ` ${txHash(2).toUpperCase().replace("0X", "0x")} ` }),
      ...Array.from({ length: 10 }, (_, i) => makeAsset({ id: `p${i}`, anchorReference: txHash(10 + i) })),
    ];
    const now = 1_000_000;
    const checked = new Map([["p0", now - 29_999], ["p1", now - 30_000]]);
    expect(pendingAnchorsDue(assets, checked, now).map((a) => a.id)).toEqual(["spaced", "p1", "p2", "p3", "p4", "p5", "p6", "p7"]);
  });
});
