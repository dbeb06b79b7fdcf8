import { describe, expect, test } from "vitest";
import { browserBackupNotice } from "../src/frame/browserBackup";
import { libraryTree } from "../src/frame/libraryTree";
import { frameMode, isCurrentLink } from "../src/frame/mode";
import { filterEntries, paletteEntries, stepActive } from "../src/frame/palette";
import { phoneImportNotice, offersCleanup } from "../src/frame/phoneImport";
import { queueSummary } from "../src/frame/queueSummary";
import { DRIVE_NOT_CONNECTED } from "../src/data/constants";
import { answerDriveFailures } from "../src/queue/sealQueue";
import { keyLine, shortAddress } from "../src/frame/signingKey";
import type { Snapshot } from "../src/data/types";
import type { QueueItem } from "../src/workspace/types";
import { makeAsset } from "./fakeCore";

describe("mode and studio links", () => {
  test.each([
    ["/archive", "archive"],
    ["/proof-studio", "proof"],
    ["/certificate-studio", "certificate"],
    ["/certificate", "certificate"],
    ["/certificates-anything", "certificate"],
    ["/proofing", "proof"],
    ["/", "archive"],
  ])("%s is in %s mode", (path, mode) => {
    expect(frameMode(path)).toBe(mode);
  });

  test.each([
    ["/home", "/home", true],
    ["/archive", "/home", false],
    ["/certificate-studio", "/certificate-studio", true],
    ["/certificate", "/certificate-studio", true],
    ["/proof-studio", "/certificate-studio", false],
    ["/proof-studio", "/proof-studio", true],
    ["/proof-studio/", "/proof-studio", false],
  ])("on %s the link to %s is current: %s", (path, to, current) => {
    expect(isCurrentLink(path, to)).toBe(current);
  });
});

describe("signing key line", () => {
  const fourteen = "0x123456789abc";
  const fortyTwo = `0x${"1234567890".repeat(4)}`;
  test.each([
    [null, "No signing key yet. One is made on this computer when it first signs a seal or a proof."],
    [{ address: fourteen, store: "protected" }, "0x123456789abc · Keyring, this computer only"],
    [{ address: fortyTwo, store: "protected" }, "0x123456…7890 · Keyring, this computer only"],
    [{ address: `${fourteen}d`, store: "legacy" }, "0x123456…abcd · Keyring (login)"],
    [{ address: "0xabc", store: "credentialManager" }, "0xabc · Credential Manager"],
    [{ address: "0xabc", store: "vault" }, "0xabc · vault"],
    [{ address: "0xabc", store: "toString" }, "0xabc · toString"],
  ])("%j reads %s", (status, line) => {
    expect(keyLine(status)).toBe(line);
  });

  test("only addresses longer than 14 characters are shortened, to 8, an ellipsis and 4", () => {
    expect(fourteen).toHaveLength(14);
    expect(fortyTwo).toHaveLength(42);
    expect(shortAddress(fourteen)).toBe(fourteen);
    expect(shortAddress(fortyTwo)).toHaveLength(13);
  });
});

describe("command palette list", () => {
  const actions = { pickFiles: () => undefined, go: () => undefined, focusSearch: () => undefined, sendProof: () => undefined };
  const asset = makeAsset({ id: "a/1", filename: "Lease.PDF" });
  const labels = (filter: string, selected = asset) =>
    filterEntries(paletteEntries(selected, true, actions), filter).map((entry) => entry.label);

  test("seven entries in order, with the selection's name as hint", () => {
    const entries = paletteEntries(asset, true, actions);
    expect(entries.map((e) => [e.label, e.hint])).toEqual([
      ["Quorvane files", "Open the file picker"],
      ["Home", "Jump"],
      ["Certificate Studio", "Jump"],
      ["Proof Studio", "Jump"],
      ["Focus search", "/"],
      ["Send Proof", "Lease.PDF"],
      ["Open Certificate", "Lease.PDF"],
    ]);
  });

  test.each([
    ["", 7],
    ["  JUMP ", 3],
    ["proof", 2],
    ["lease.pdf", 2],
    ["studio jump", 2],
    ["files open", 1],
    ["/", 1],
    ["nothing like this", 0],
  ])("the filter %j keeps %i entries", (filter, count) => {
    expect(labels(filter)).toHaveLength(count);
  });

  test("entries that need a selection, or the desktop, are disabled without them", () => {
    const disabled = (selected: typeof asset | null, desktop: boolean) =>
      paletteEntries(selected, desktop, actions).filter((e) => e.disabled).map((e) => e.label);
    expect(disabled(asset, true)).toEqual([]);
    expect(disabled(null, true)).toEqual(["Send Proof", "Open Certificate"]);
    expect(disabled(asset, false)).toEqual(["Send Proof"]);
  });

  test.each([
    [0, -1, 7, 0],
    [6, 1, 7, 6],
    [2, 1, 7, 3],
    [3, -1, 7, 2],
    [0, 1, 1, 0],
    [0, 1, 0, 0],
  ])("from %i a step of %i in %i entries lands on %i", (from, step, count, to) => {
    expect(stepActive(from, step, count)).toBe(to);
  });
});

describe("notices", () => {
  const digests = (n: number) => Array.from({ length: n }, (_, i) => `${i}`.padStart(64, "a"));
  test.each([
    [3, 2, [], "Imported 3 files. 2 were already here."],
    [1, 1, [], "Imported 1 file. 1 was already here."],
    [0, 4, [], "Imported 0 files. 4 were already here."],
    [2, 0, ["a.mov", "b.jpg"], "Imported 2 files. 2 could not be read: a.mov, b.jpg"],
    [0, 0, ["<b>.mov"], "Imported 0 files. 1 could not be read: <b>.mov"],
  ])("%i imported, %i present, failed %j: %s", (imported, present, failed, notice) => {
    const result = {
      imported: digests(imported),
      alreadyPresent: digests(present),
      failed: failed.map((name) => ({ name, reason: "unreadable" })),
      transferPaths: ["/tmp/transfer"],
    };
    expect(phoneImportNotice(result)).toBe(notice);
    expect(offersCleanup(result)).toBe(failed.length === 0);
  });

  test("without transfer paths the clean-up is not offered", () => {
    expect(offersCleanup({ imported: digests(1), alreadyPresent: [], failed: [], transferPaths: [] })).toBe(false);
  });

  test.each([
    [0, "Nothing new to import. Items already in this Archive are kept as they are."],
    [1, "Imported 1 item from the browser. It is marked Imported — unsigned."],
    [12, "Imported 12 items from the browser. They are marked Imported — unsigned."],
  ])("a browser backup of %i: %s", (count, notice) => {
    expect(browserBackupNotice(count)).toBe(notice);
  });
});

describe("rail queue summary", () => {
  const row = (state: QueueItem["state"], step: string, error?: string): QueueItem => ({
    id: `${state}-${step}`,
    name: "f",
    size: 10,
    kind: "image",
    state,
    step,
    error,
    read: 0,
  });
  test.each([
    [[], null],
    [[row("sealed", "Quorvaneed — Local"), row("sealing", "Hashing the file")], { percent: null, line: "Hashing the file" }],
    [[row("queued", "Queued"), row("checking", "Checking size")], { percent: null, line: "Queued" }],
    [[row("sealed", "Quorvaneed — Local"), row("too-large", "Too large", "This video is over 2 GB.")], { percent: 100, line: "This video is over 2 GB." }],
    [[row("failed", "Failed"), row("failed", "Failed", "second")], { percent: 100, line: "Failed" }],
    [[row("sealed", "x"), row("cancelled", "Cancelled"), row("sealed", "x")], { percent: 100, line: "2 Quorvaneed" }],
    [[{ ...row("failed", "Failed", DRIVE_NOT_CONNECTED), answered: true }, row("sealed", "x")], { percent: 100, line: "1 Quorvaneed" }],
  ])("%#", (queue, summary) => {
    expect(queueSummary(queue)).toEqual(summary);
  });

  // Only a failure that said the drive was away, of the Archive the seal went to, and not one already answered.
  test("a seal that succeeds answers the drive failures of its Archive", () => {
    const failed = (id: string, archiveId: string, error: string): QueueItem =>
      ({ ...row("failed", "Failed", error), id, archiveId });
    const away = failed("away", "arc-1", DRIVE_NOT_CONNECTED);
    const queue = [away, failed("other", "arc-2", DRIVE_NOT_CONNECTED), failed("unreadable", "arc-1", "The file is gone."),
                   row("sealed", "x")];
    const answered = answerDriveFailures(queue, "arc-1");
    expect(answered.map((r) => r.answered === true)).toEqual([true, false, false, false]);
    expect(answered.slice(1)).toEqual(queue.slice(1));
    expect(answered[1]).toBe(queue[1]);
    expect(answerDriveFailures(answered, "arc-1")).toBe(answered);
    expect(answerDriveFailures(queue, null)).toBe(queue);
  });
});

describe("library tree", () => {
  const base = { createdAt: "2026-01-01T00:00:00.000Z", fields: [] };
  const snapshot: Snapshot = {
    version: 2,
    libraries: [
      { ...base, id: "l-b", name: "beta", accent: "#00D26A", sortOrder: 1 },
      { ...base, id: "l-a", name: "Alpha", accent: "#00D26A", sortOrder: 1 },
      { ...base, id: "l-home", name: "Home", accent: "#00D26A", sortOrder: 0 },
    ],
    collections: [
      { ...base, id: "c-a", name: "A", libraryId: "l-a" },
      { ...base, id: "c-lost", name: "Lost", libraryId: "gone" },
    ],
    archives: [
      { ...base, id: "r-1", name: "One", collectionId: "c-a", sortOrder: 0, driveOnline: true, storageWritable: true },
      { ...base, id: "r-2", name: "Two", collectionId: "c-a", sortOrder: 1, driveOnline: true, storageWritable: true },
      { ...base, id: "r-3", name: "Loose", collectionId: "c-lost", sortOrder: 2, driveOnline: true, storageWritable: true },
    ],
    assets: [makeAsset({ archiveId: "r-2" }), makeAsset({ archiveId: "r-2" }), makeAsset({ archiveId: "r-3" })],
  };

  test("libraries by sort order then name, then Unshelved; only the open one lists its Archives", () => {
    const tree = libraryTree(snapshot, { libraryId: "l-a", archiveId: "r-2" });
    expect(tree.map((l) => [l.name, l.archiveCount, l.open, l.current])).toEqual([
      ["Home", 0, false, false],
      ["Alpha", 2, true, false],
      ["beta", 0, false, false],
      ["Unshelved", 1, false, false],
    ]);
    expect(tree[1].archives).toEqual([
      { id: "r-1", name: "One", files: 0, current: false },
      { id: "r-2", name: "Two", files: 2, current: true },
    ]);
    expect(tree.filter((l) => !l.open).every((l) => l.archives.length === 0)).toBe(true);
  });

  test("an open library without a scoped Archive is current; without loose Archives there is no Unshelved", () => {
    const tree = libraryTree({ ...snapshot, archives: snapshot.archives.slice(0, 2) }, { libraryId: "l-a", archiveId: "all" });
    expect(tree.map((l) => [l.name, l.current])).toEqual([
      ["Home", false],
      ["Alpha", true],
      ["beta", false],
    ]);
  });
});
