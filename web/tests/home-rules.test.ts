import { afterEach, describe, expect, test } from "vitest";
import { grouped, lastSealLine } from "../src/home/age";
import { cabinetLink, filmLabel, filmLink } from "../src/home/film";
import { clearPhoneOrigin, openedFromPhone } from "../src/home/flags";
import { txHash } from "./fakeCore";

const NOW = Date.parse("2026-12-15T12:00:00.000Z");
const ago = (seconds: number) => new Date(NOW - seconds * 1000).toISOString();

describe("the last seal's age", () => {
  test.each([
    [null, "Nothing Quorvaneed yet."],
    ["", "Nothing Quorvaneed yet."],
    ["not a time", "Nothing Quorvaneed yet."],
    [ago(29), "Last Quorvane just now."],
    [ago(-3600), "Last Quorvane just now."],
    [ago(89), "Last Quorvane 1 min ago."],
    [ago(59 * 60), "Last Quorvane 59 min ago."],
    // 59.6 minutes round to 60, which is an hour.
    [ago(59 * 60 + 36), "Last Quorvane 1 hour ago."],
    [ago(3600), "Last Quorvane 1 hour ago."],
    [ago(5 * 3600), "Last Quorvane 5 hours ago."],
    [ago(47 * 3600 + 20 * 60), "Last Quorvane 47 hours ago."],
    // 2,860 minutes round to 48 hours, which is not below 48.
    [ago(47 * 3600 + 40 * 60), "Last Quorvane 2 days ago."],
    [ago(30 * 3600 + 24 * 3600), "Last Quorvane 2 days ago."],
    [ago(400 * 24 * 3600), "Last Quorvane 400 days ago."],
  ])("%s gives %s", (sealedAt, line) => {
    expect(lastSealLine(sealedAt, NOW)).toBe(line);
  });
});

test.each([
  [0, "0"],
  [999, "999"],
  [1234, "1,234"],
  [1234567, "1,234,567"],
])("%d is grouped as %s", (count, text) => {
  expect(grouped(count)).toBe(text);
});

describe("film labels", () => {
  test.each([
    ["anchored-polygon", txHash(7), undefined, "Anchored"],
    ["anchored-polygon", ` ${txHash(7).toUpperCase().replace("0X", "0x")} `, undefined, "Anchored"],
    ["anchored-polygon", "0xABC", undefined, "Quorvaneed — Local"],
    ["sealed-local", txHash(7), undefined, "Pending Anchor"],
    ["sealed-local", null, { state: "pending", reason: "" }, "Pending Anchor"],
    ["sealed-local", null, { state: "local", reason: "offline" }, "Quorvaneed — Local"],
    ["sealed-local", null, undefined, "Quorvaneed — Local"],
  ] as const)("%s with %s and note %o is %s", (sealStatus, anchorReference, anchorNote, label) => {
    expect(filmLabel({ sealStatus, anchorReference, anchorNote })).toBe(label);
  });
});

test("links carry their ids encoded", () => {
  expect(filmLink({ id: "a b", archiveId: "x&y" })).toBe("/archive?archive=x%26y&asset=a%20b");
  expect(filmLink({ id: "a1" })).toBe("/archive?asset=a1");
  expect(cabinetLink("lib/1")).toBe("/archive?library=lib%2F1");
  expect(cabinetLink("unshelved")).toBe("/archive");
});

describe("the phone-origin cookie", () => {
  afterEach(() => clearPhoneOrigin());

  test.each([
    [" IOS ", true],
    ["android", true],
    ["web", false],
  ])("%s is read as %s, and clearing forgets it", (value, fromPhone) => {
    document.cookie = `quorvane_src=${encodeURIComponent(value)}; path=/`;
    expect(openedFromPhone()).toBe(fromPhone);
    clearPhoneOrigin();
    expect(document.cookie).not.toContain("quorvane_src");
    expect(openedFromPhone()).toBe(false);
  });

  test("a window that refuses cookies fails neither step", () => {
    Object.defineProperty(document, "cookie", {
      configurable: true,
      get: () => {
        throw new Error("no cookies here");
      },
      set: () => {
        throw new Error("no cookies here");
      },
    });
    try {
      expect(openedFromPhone()).toBe(false);
      expect(() => clearPhoneOrigin()).not.toThrow();
    } finally {
      delete (document as { cookie?: string }).cookie;
    }
  });
});
