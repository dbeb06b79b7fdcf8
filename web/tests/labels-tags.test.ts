import { describe, expect, test } from "vitest";
import { TagMap } from "../src/data/tags";
import { normaliseTag, normaliseTags, readAssetTags, readTagFile, tagCounts } from "../src/labels/tags";

describe("tags", () => {
  test.each([
    ["  #Court   Filing 2026  ", "court-filing-2026"],
    ["##double", "#double"],
    ["a\t\nb", "a-b"],
    ["#", ""],
    ["   ", ""],
    ["# spaced", "-spaced"],
    ["X".repeat(50), "x".repeat(40)],
    ["ÉTÉ", "été"],
    // The cut never keeps half of a surrogate pair; a pair that fits is kept whole.
    [`#${"a".repeat(39)}😀`, "a".repeat(39)],
    [`${"a".repeat(38)}😀`, `${"a".repeat(38)}😀`],
  ])("%j normalises to %j", (text, expected) => {
    expect(normaliseTag(text)).toBe(expected);
  });

  test("a list drops empties and repeats, the first kept in place", () => {
    expect(normaliseTags(["B", " ", "a", "#b", "A b", "a"])).toEqual(["b", "a", "a-b"]);
    expect(normaliseTags([])).toEqual([]);
  });

  test.each([
    ['{"a":["X","x"," "],"b":"no","c":[" "],"d":[1,null,"#Two Words",{}]}', { a: ["x"], d: ["two-words"] }],
    ['["a"]', {}],
    ['"text"', {}],
    ["null", {}],
    ["12", {}],
    ["not json", {}],
    ["", {}],
  ])("tag file %s", (text, expected) => {
    expect(readTagFile(text)).toEqual(expected);
  });

  test("an asset id such as __proto__ stays a plain key", () => {
    const tags = readTagFile('{"__proto__":["p"]}');
    expect(Object.getPrototypeOf(tags)).toBe(Object.prototype);
    expect(Object.keys(tags)).toEqual(["__proto__"]);
  });

  // The core's answer to a tag edit is the whole file; the page reads only the edited asset's entry where it can.
  test.each<[string, string, string[] | undefined]>([
    ['{"a":["X","y"],"b":["z"]}', "a", ["x", "y"]],
    ['{"a":["x"],"b":["Z","z"]}', "b", ["z"]],
    ['{"a":["x"],"b":["z"]}', "c", []],
    ['{"xa":["1"],"a":["2"]}', "a", ["2"]],
    // A tag whose text looks like the entry wanted, and brackets inside texts.
    ['{"b":[",\\"a\\":[\\"evil\\"]"],"a":["[real]"]}', "a", ["[real]"]],
    ['{"a":"no","b":["z"]}', "a", []],
    ['{"a":[1,null,"#Two Words",["x"]]}', "a", ["two-words"]],
    ['{"a":["x"],"b":["z"]}', "__proto__", []],
    // Braces inside tags, where no closing quotation mark can be taken for an opening one.
    ['{"a":["{x}"]}', "a", ["{x}"]],
    ['{"a":["x"],"b":["{\\"a\\":[\\"evil\\"]}"]}', "a", ["x"]],
    ['{"a":["x"],"b":["{\\"a\\":[\\"evil\\"]}"]}', "b", ['{"a":["evil"]}']],
    ['{"a":["q],","{"],"c":["z{"]}', "c", ["z{"]],
    ['{"a":["q],",":{"],"c":["z"]}', "a", ["q],", ":{"]],
    // Forms the quick read leaves to the whole read.
    ['{"b":{"a":["x"]}}', "a", undefined],
    ['{"b":["{x"],"c":{"a":["x"]},"a":["y"]}', "a", undefined],
    ['{"b":[],"c":[{"a":["x"]}],"a":["y"]}', "a", undefined],
    ['{"a":["x"]}', "a b", undefined],
    ['{"a":["x"', "a", undefined],
    ["[]", "a", undefined],
  ])("the entry of %s for %s", (text, assetId, expected) => {
    expect(readAssetTags(text, assetId)).toEqual(expected);
  });

  test("counts go by number of assets, then by tag", () => {
    expect(tagCounts(TagMap.of({ a: ["court", "beta", "zulu"], b: ["zulu", "alpha"], c: ["zulu", "court"] }).counts)).toEqual([
      { tag: "zulu", count: 3 },
      { tag: "court", count: 2 },
      { tag: "alpha", count: 1 },
      { tag: "beta", count: 1 },
    ]);
    expect(tagCounts(new Map())).toEqual([]);
  });
});
