import { describe, expect, test } from "vitest";
import { certificateSignatureLine } from "../src/labels/certificate";
import {
  anchorReferenceShown,
  baseStatusLabel,
  statusCounts,
  statusGroup,
  statusLabel,
  type StatusFacts,
} from "../src/labels/status";
import { isTransactionHash } from "../src/labels/transactionHash";
import { txHash } from "./fakeCore";

const hash = txHash(0xabc);
const upper = `0X${"A".repeat(64)}`;

describe("transaction hash", () => {
  test.each([
    [hash, true],
    [`  0x${"aB".repeat(32)}\n`, true],
    [upper, false], // the prefix is "0x" only
    ["0xABC", false],
    [`0x${"a".repeat(63)}`, false],
    [`0x${"a".repeat(65)}`, false],
    [`0x${"g".repeat(64)}`, false],
    ["a".repeat(64), false],
    [null, false],
    [undefined, false],
    [42, false],
  ])("%j is a transaction hash: %s", (text, expected) => {
    expect(isTransactionHash(text)).toBe(expected);
  });
});

describe("status labels", () => {
  test.each<[string | undefined, "pending" | "local" | undefined, string | null | undefined, string]>([
    ["anchored-polygon", undefined, hash, "Anchored — Polygon"],
    ["anchored-polygon", undefined, "0xABC", "Quorvaneed — Local"],
    ["anchored-polygon", undefined, null, "Quorvaneed — Local"],
    ["anchored-polygon", "pending", "0xABC", "Pending Anchor"],
    ["sealed-local", undefined, hash, "Pending Anchor"],
    ["sealed-local", "pending", null, "Pending Anchor"],
    ["sealed-local", "local", null, "Quorvaneed — Local"],
    ["sealed-local", undefined, ` ${hash} `, "Pending Anchor"],
    [undefined, undefined, undefined, "Quorvaneed — Local"],
  ])("base of %s, note %s, reference %j: %s", (sealStatus, state, reference, expected) => {
    const note = state === undefined ? undefined : { state, reason: "why" };
    expect(baseStatusLabel(sealStatus, note, reference)).toBe(expected);
  });

  const anchored: StatusFacts = { sealStatus: "anchored-polygon", anchorReference: hash };
  const pending: StatusFacts = { sealStatus: "sealed-local", anchorReference: hash };
  const local: StatusFacts = { sealStatus: "sealed-local", anchorReference: null };

  test.each<[StatusFacts, string, string]>([
    [{ ...local, origin: "welcome-sample" }, "Sample · Quorvaneed — Local", "local"],
    [{ ...anchored, origin: "browser-import" }, "Imported — unsigned · Anchored — Polygon", "anchored"],
    [{ ...pending, origin: "backup-restore" }, "Restored — unsigned · Pending Anchor", "pending"],
    [{ ...pending, source: "dizudavizez" }, "Phone · Pending Anchor", "pending"],
    // The origin comes first, the source only without one.
    [{ ...local, origin: "welcome-sample", source: "dizudavizez" }, "Sample · Quorvaneed — Local", "local"],
    [{ ...local, origin: "elsewhere" }, "Quorvaneed — Local", "local"],
    [anchored, "Anchored — Polygon", "anchored"],
    [{ sealStatus: "anchored-polygon", anchorReference: "0xABC" }, "Quorvaneed — Local", "local"],
    [{}, "Quorvaneed — Local", "local"],
  ])("%j is labelled %s, group %s", (asset, label, group) => {
    expect(statusLabel(asset)).toBe(label);
    expect(statusGroup(asset)).toBe(group);
  });

  test("counts take assets by group and failed or too-large queue rows that still stand", () => {
    const noted: StatusFacts = { ...local, anchorNote: { state: "pending", reason: "" } };
    const assets = [anchored, pending, pending, local, noted];
    const rows = ["failed", "too-large", "sealed", "queued", "cancelled", "failed"].map((state) => ({ state }));
    expect(statusCounts(assets, rows)).toEqual({ local: 1, pending: 3, anchored: 1, failed: 3 });
    // A failure a later seal answered is no longer counted.
    expect(statusCounts(assets, [...rows, { state: "failed", answered: true }]).failed).toBe(3);
    expect(statusCounts([], [])).toEqual({ local: 0, pending: 0, anchored: 0, failed: 0 });
  });

  test.each([
    [` ${hash}\t`, hash],
    [upper.replace("0X", "0x"), upper.replace("0X", "0x")],
    ["0xABC", null],
    ["", null],
    [null, null],
    [undefined, null],
  ])("reference %j is shown as %j", (reference, expected) => {
    expect(anchorReferenceShown(reference)).toBe(expected);
  });
});

describe("certificate", () => {
  test.each([
    ["browser-import", true, "Unsigned — imported from a browser Archive"],
    ["browser-import", false, "Unsigned — imported from a browser Archive"],
    ["backup-restore", true, "Unsigned — restored from a backup"],
    ["backup-restore", false, "Unsigned — restored from a backup"],
    ["welcome-sample", true, "Signed proof available from Send proof"],
    [undefined, true, "Signed proof available from Send proof"],
    [undefined, false, "Unsigned — made in the browser"],
  ])("signature line of origin %s, desktop %s", (origin, desktop, expected) => {
    expect(certificateSignatureLine({ origin }, desktop)).toBe(expected);
  });
});
