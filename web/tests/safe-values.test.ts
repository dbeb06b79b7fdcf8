import { describe, expect, test } from "vitest";
import { normaliseLibraryAccent } from "../src/data/normalise";
import { safeAccent, safeThumbnail } from "../src/data/safeValues";

describe("thumbnail URLs from the catalogue", () => {
  test.each([
    ["data:image/jpeg;base64,/9j/4AAQSkZJRg==", true],
    ["data:image/png;base64,iVBORw0KGgo=", true],
    ["data:image/gif;base64,R0lGODlhAQABAAAAACw=", true],
    ["data:image/webp;base64,UklGRhIAAABXRUJQ", true],
    ["data:image/svg+xml;base64,PHN2Zz48L3N2Zz4=", false],
    ["data:image/png,iVBORw0KGgo=", false],
    ["data:text/html;base64,PHNjcmlwdD4=", false],
    ["data:image/png;base64,iVBOR w0KGgo=", false],
    ['data:image/png;base64,iVBOR"><img src=x>', false],
    ["data:image/png;base64,", false],
    ["thumbnail://localhost/0b1f6a2c-9d3e-4f50-8a71-c2d4e6f80a1b?v=1765800000123-131072", true],
    ["thumbnail://localhost/a_B-9?v=x", true],
    ["thumbnail://localhost/a_B-9", false],
    ["thumbnail://localhost/a_B-9?v=", false],
    ["thumbnail://localhost/../index.json?v=1", false],
    ["thumbnail://localhost/a%2Fb?v=1", false],
    ["thumbnail://localhost/a?v=1&x=2", false],
    ['thumbnail://localhost/a?v=1"><img src=x>', false],
    ["thumbnail://elsewhere/a?v=1", false],
    ["thumbnail://localhost/" + "a".repeat(65) + "?v=1", false],
    ["http://example.com/a.png", false],
    ["javascript:alert(1)", false],
    ["", false],
    [null, false],
    [42, false],
  ])("%s is kept: %s", (value, kept) => {
    expect(safeThumbnail(value)).toBe(kept ? value : null);
  });
});

describe("accents from the catalogue", () => {
  test.each([
    ["#00D26A", "#00D26A"],
    ["#d4a84b", "#d4a84b"],
    ["#D4A84", "#00D26A"],
    ["#D4A84B0", "#00D26A"],
    ["D4A84B", "#00D26A"],
    ["red", "#00D26A"],
    ["#00D26A;background:url(x)", "#00D26A"],
    ["url(javascript:x)", "#00D26A"],
    [undefined, "#00D26A"],
  ])("%s shows as %s", (value, shown) => {
    expect(safeAccent(value)).toBe(shown);
  });

  test("a caller may name its own default", () => {
    expect(safeAccent("nope", "#123456")).toBe("#123456");
  });

  test("the accent sent for a library follows the same rule, upper-cased", () => {
    expect(normaliseLibraryAccent(" #d4a84b ")).toBe("#D4A84B");
    expect(normaliseLibraryAccent("#d4a84")).toBe("#00D26A");
  });
});
