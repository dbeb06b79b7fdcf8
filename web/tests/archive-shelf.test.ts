import { describe, expect, test } from "vitest";
import { shelfModel, shelfMonogram } from "../src/archive/shelfModel";
import { archive, asset, collection, HASH, library, snapshot } from "./archiveFixtures";

const JPEG = "data:image/jpeg;base64,AAAA";

// Two libraries (sorted by sortOrder, then name), one collection without a known library, assets of every group.
const catalogue = snapshot({
  libraries: [
    library("lib-b", { name: "beta", sortOrder: 1, accent: "javascript:x", monogram: " qz " }),
    library("lib-a", { name: "Court Files", sortOrder: 1, fields: [{ key: "Matter", value: "A" }] }),
    library("lib-0", { name: "zeta", sortOrder: 0 }),
  ],
  collections: [
    collection("c1", "lib-a"),
    collection("c2", "lib-a"),
    collection("c3", "gone"),
    collection("c4", "lib-b"),
  ],
  archives: [
    archive("a1", "c1", { accent: "#d4a84b" }),
    archive("a2", "c2", { accent: "red" }),
    archive("a3", "c3"),
    archive("a4", "c1"),
  ],
  assets: [
    asset("x1", "2026-10-01T00:00:00.000Z", { collectionId: "c1", archiveId: "a1", thumbnailDataUrl: JPEG }),
    asset("x2", "2026-10-05T00:00:00.000Z", {
      collectionId: "c2",
      archiveId: "a2",
      sealStatus: "anchored-polygon",
      anchorReference: HASH,
      thumbnailDataUrl: "data:image/svg+xml;base64,AAAA",
    }),
    asset("x3", "2026-10-03T00:00:00.000Z", { collectionId: "c1", archiveId: "a4", anchorReference: HASH }),
    asset("x4", "2026-10-04T00:00:00.000Z", { collectionId: "c3", archiveId: "a3" }),
    asset("x5", "2026-10-02T00:00:00.000Z", { collectionId: "c1", archiveId: "a1" }),
    asset("x6", "2026-09-01T00:00:00.000Z", { collectionId: "c2", archiveId: "a2" }),
  ],
});

describe("shelf model", () => {
  const model = shelfModel(catalogue, 3);
  const byId = Object.fromEntries(model.libraries.map((shelf) => [shelf.id, shelf]));

  test("totals, counts, newest seal and the recent list", () => {
    expect(model.total).toBe(6);
    expect(model.counts).toEqual({ anchored: 1, pending: 1, local: 4 });
    expect(model.lastSealedAt).toBe("2026-10-05T00:00:00.000Z");
    expect(model.recent.map((a) => a.id)).toEqual(["x2", "x4", "x3"]);
    expect(shelfModel(catalogue).recent).toHaveLength(6);
    expect(shelfModel(snapshot({})).lastSealedAt).toBeNull();
  });

  test("libraries by sort order then name, the unshelved shelf last", () => {
    expect(model.libraries.map((shelf) => [shelf.id, shelf.synthetic])).toEqual([
      ["lib-0", false],
      ["lib-b", false],
      ["lib-a", false],
      ["unshelved", true],
    ]);
    expect(byId.unshelved).toMatchObject({
      name: "Unshelved",
      accent: "#2D4657",
      description: "Collections that are not in a library yet.",
      count: 1,
      archiveCount: 1,
    });
  });

  test.each([
    // id, count, archives, counts, mosaic
    ["lib-a", 5, 3, { anchored: 1, pending: 1, local: 3 }, ["x2", "x3", "x5", "x1"]],
    ["lib-b", 0, 0, { anchored: 0, pending: 0, local: 0 }, []],
    ["unshelved", 1, 1, { anchored: 0, pending: 0, local: 1 }, ["x4"]],
  ])("shelf %s: count %i, %i Archives, counts and newest-four mosaic", (id, count, archiveCount, counts, mosaic) => {
    expect(byId[id]).toMatchObject({ count, archiveCount, counts });
    expect(byId[id].mosaic.map((cell) => cell.id)).toEqual(mosaic);
  });

  test("collections with their Archives, counted per Archive within the collection", () => {
    const shelf = byId["lib-a"];
    expect(shelf.collections.map((c) => [c.id, c.count, c.archives.map((a) => [a.id, a.count])])).toEqual([
      ["c1", 3, [["a1", 2], ["a4", 1]]],
      ["c2", 2, [["a2", 2]]],
    ]);
    expect(shelf.archives.map((a) => a.id)).toEqual(["a1", "a2", "a4"]);
    expect(shelf.collections[0].archives[1].counts).toEqual({ anchored: 0, pending: 1, local: 0 });
    expect(shelf.fields).toEqual([{ key: "Matter", value: "A" }]);
  });

  test("outside thumbnails and accents are used only in their safe forms", () => {
    expect(byId["lib-a"].mosaic.map((cell) => cell.thumbnail)).toEqual([null, null, null, JPEG]);
    expect(byId["lib-b"].accent).toBe("#00D26A");
    expect(byId["lib-a"].archives.map((a) => a.accent)).toEqual(["#d4a84b", "", ""]);
  });
});

test.each([
  [" qz ", "beta", "QZ"],
  ["x", "", "X"],
  ["   ", "Court Files Archive", "CF"],
  [undefined, "beta", "BE"],
  [undefined, "   ", "AR"],
  [undefined, "", "AR"],
  [undefined, "éclair noir", "ÉN"],
])("monogram of %j named %j is %s", (own, name, expected) => {
  expect(shelfMonogram(own, name)).toBe(expected);
});
