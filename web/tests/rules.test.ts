import { describe, expect, test } from "vitest";
import { errorText } from "../src/platform/errorText";
import { destinationAfterSignIn } from "../src/shell/nextDestination";
import { normaliseCode, normaliseEmail, phoneSource } from "../src/shell/signInInput";
import { titleFor } from "../src/shell/routes";
import { buildLabel } from "../src/shell/buildLabel";

const FALLBACK = "Sign-in is unavailable right now.";

describe("error text", () => {
  test.each([
    ["This Archive's drive is not connected.", "This Archive's drive is not connected."],
    ["   ", FALLBACK],
    ["", FALLBACK],
    [new Error("Token has expired or is invalid"), "Token has expired or is invalid"],
    [new Error("  "), FALLBACK],
    [{ message: "Rate limit exceeded" }, "Rate limit exceeded"],
    [{ message: 42 }, FALLBACK],
    [{ msg: "other shape" }, FALLBACK],
    [null, FALLBACK],
    [undefined, FALLBACK],
    [17, FALLBACK],
  ])("%s", (failure, expected) => {
    expect(errorText(failure, FALLBACK)).toBe(expected);
  });
});

describe("where a sign-in leads", () => {
  const origin = "app://localhost";
  test.each([
    [null, "", "/home"],
    ["", "", "/home"],
    ["/", "", "/home"],
    ["//evil.example", "", "/home"],
    ["/\\evil.example", "", "/home"],
    ["/a\\b", "", "/home"],
    ["https://evil.example/home", "", "/home"],
    ["app://other/home", "", "/home"],
    ["/api", "", "/home"],
    ["/api/", "", "/home"],
    ["/API/x", "", "/home"],
    ["/%61pi/x", "", "/home"],
    ["/%0a", "", "/home"],
    ["/archive?q=%0d", "", "/home"],
    ["/archive#%7f", "", "/home"],
    ["/%2f/evil.example", "", "/home"],
    ["/%5cevil", "", "/home"],
    ["/%E0%A4%A", "", "/home"],
    ["/home\u0007", "", "/home"],
    ["/x/../", "", "/home"],
    ["/apiary", "", "/apiary"],
    ["/archive?asset=X#frag", "#other", "/archive?asset=X#frag"],
    ["/archive?asset=X", "#other", "/archive?asset=X#other"],
    ["/proof-studio", "#", "/proof-studio"],
    ["/proof-studio", "#https://evil", "/proof-studio"],
    ["/proof-studio", "#a\u0001", "/proof-studio"],
    ["/a/../archive?x=1", "", "/archive?x=1"],
    [null, "#kept", "/home#kept"],
  ])("next=%j fragment=%j", (next, fragment, expected) => {
    expect(destinationAfterSignIn(next, fragment, origin)).toBe(expected);
  });
});

describe("sign-in input", () => {
  test.each([
    ["123456", "123456"],
    ["1 2 3 4 5 6", "123456"],
    [" 123\t456\n", "123456"],
    ["12345", null],
    ["1234567", null],
    ["12345a", null],
    ["１２３４５６", null],
    ["", null],
  ])("code %j", (code, expected) => {
    expect(normaliseCode(code)).toBe(expected);
  });

  test("addresses are trimmed and lower-cased", () => {
    expect(normaliseEmail("  Alice@Example.COM ")).toBe("alice@example.com");
  });

  test.each([
    ["ios", true],
    [" Android ", true],
    ["IOS", true],
    ["web", false],
    [null, false],
  ])("src %j", (src, expected) => {
    expect(phoneSource(src)).toBe(expected);
  });
});

describe("labels", () => {
  test.each([
    ["/", "ZizaroduDava"],
    ["/login", "Sign in · ZizaroduDava"],
    ["/archive/", "Archive · ZizaroduDava"],
    ["/certificate", "Certificate · ZizaroduDava"],
    ["/certificates", "404: This page could not be found."],
  ])("title of %s", (path, title) => {
    expect(titleFor(path)).toBe(title);
  });

  test("the build label is in US Eastern time", () => {
    expect(buildLabel("0.1.5", "abc1234", new Date("2026-07-04T16:05:00Z"))).toBe("v0.1.5 · abc1234 · 2026-07-04 12:05 ET");
    expect(buildLabel("0.1.5", "abc1234", new Date("2026-01-01T03:30:00Z"))).toBe("v0.1.5 · abc1234 · 2025-12-31 22:30 ET");
  });
});
