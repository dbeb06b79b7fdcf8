import { TagMap } from "../src/data/tags";
import { describe, expect, test } from "vitest";
import type { Archive, Asset, Snapshot } from "../src/data/types";
import { initialWorkspaceState } from "../src/workspace/initialState";
import { CHOOSING_A_FOLDER, archiveMoveLine, archiveMoveText, fileMovePercent, fileMoveText } from "../src/workspace/moveTexts";
import { previewView } from "../src/workspace/preview";
import { scopeArchive, scopeLibrary } from "../src/workspace/scope";
import { monthText, searchIndex } from "../src/workspace/search";
import { storageView } from "../src/workspace/storageView";
import { READ_ONLY_DRIVE, targetArchive, targetCollectionId, targetRefusal } from "../src/workspace/target";
import { scopedAssets, visibleAssets, type VisibleScope } from "../src/workspace/visible";
import { kindCounts } from "../src/labels/kinds";
import { statusCounts } from "../src/labels/status";
import { queueAction, queueHeadLine, queuePercent, queueStateText, queueStepLine } from "../src/queue/rowTexts";
import type { ArchiveMove, FileMove, QueueItem } from "../src/workspace/types";
import { makeAsset } from "./fakeCore";

function archive(id: string, collectionId: string, extra: Partial<Archive> = {}): Archive {
  return { id, name: `Archive ${id}`, collectionId, fields: [], createdAt: "t", sortOrder: 0, driveOnline: true,
           storageWritable: true, ...extra };
}

// Two libraries, a collection without a known library (unshelved), an Archive each.
const snapshot: Snapshot = {
  version: 2,
  libraries: [
    { id: "lib-home", name: "Home", accent: "#00D26A", fields: [], createdAt: "t", sortOrder: 0 },
    { id: "lib-work", name: "Work", accent: "#00D26A", fields: [], createdAt: "t", sortOrder: 1 },
  ],
  collections: [
    { id: "col-home", name: "Family Photos", createdAt: "t", libraryId: "lib-home", fields: [] },
    { id: "col-work", name: "Contracts", createdAt: "t", libraryId: "lib-work", fields: [] },
    { id: "col-loose", name: "Loose", createdAt: "t", libraryId: "lib-gone", fields: [] },
  ],
  archives: [archive("arc-home", "col-home"), archive("arc-work", "col-work"), archive("arc-loose", "col-loose")],
  assets: [
    makeAsset({ id: "beach", filename: "Beach.JPG", collectionId: "col-home", archiveId: "arc-home",
                sealedAt: "2026-10-03T09:00:00.000Z", title: "Summer", sha256: "aa".repeat(32) }),
    makeAsset({ id: "deed", filename: "deed.pdf", mediaKind: "pdf", collectionId: "col-work", archiveId: "arc-work",
                sealedAt: "2026-11-30T23:30:00.000Z", description: "Signed by Smith", sha256: "bb".repeat(32) }),
    makeAsset({ id: "talk", filename: "talk.mp3", mediaKind: "audio", collectionId: "col-loose", archiveId: "arc-loose",
                sealedAt: "2026-10-31T23:59:59.000Z", sha256: "cc".repeat(32) }),
    // Midnight of November 1 UTC: still October in any zone west of UTC.
    makeAsset({ id: "clip", filename: "clip.mov", mediaKind: "video", collectionId: "col-home", archiveId: "arc-home",
                sealedAt: "2026-11-01T00:30:00.000Z", sha256: "dd".repeat(32) }),
  ],
};
const tags = TagMap.of({ beach: ["smith", "holiday"], deed: ["legal"], clip: ["holiday"] });

const all: VisibleScope = { libraryId: "all", archiveId: "all", collectionId: "all", filter: "all", tagFilter: null, query: "" };
const visibleIds = (scope: Partial<VisibleScope>) =>
  visibleAssets(snapshot, searchIndex(snapshot), tags, { ...all, ...scope }).map((a) => a.id);

describe("visible assets", () => {
  test.each<[string, Partial<VisibleScope>, string[]]>([
    ["everything, newest first", {}, ["deed", "clip", "talk", "beach"]],
    ["one library", { libraryId: "lib-home" }, ["clip", "beach"]],
    ["unshelved: a collection whose library is not in the catalogue", { libraryId: "unshelved" }, ["talk"]],
    ["one Archive", { archiveId: "arc-work" }, ["deed"]],
    ["one collection", { collectionId: "col-home" }, ["clip", "beach"]],
    ["a kind", { filter: "video" }, ["clip"]],
    ["a tag", { tagFilter: "holiday" }, ["clip", "beach"]],
    ["file name, any case", { query: "BEACH" }, ["beach"]],
    ["title", { query: "summer" }, ["beach"]],
    ["description", { query: "smith" }, ["deed", "beach"]],
    ["#smith matches the tag only", { query: "#smith" }, ["beach"]],
    ["#smith and oct: both pieces", { query: "  #Smith   oct " }, ["beach"]],
    ["digest", { query: "cccc" }, ["talk"]],
    ["collection name", { query: "contracts" }, ["deed"]],
    ["date part", { query: "2026-11-30" }, ["deed"]],
    ["month text in UTC", { query: "october 2026" }, ["talk", "beach"]],
    ["november catches the UTC midnight", { query: "november" }, ["deed", "clip"]],
    ["a piece matching nothing", { query: "beach zebra" }, []],
  ])("%s", (_, scope, ids) => {
    expect(visibleIds(scope)).toEqual(ids);
  });

  test("the month text is formed in UTC whatever the zone", () => {
    const zone = process.env.TZ;
    process.env.TZ = "America/New_York";
    try {
      expect(new Date("2026-11-01T00:30:00.000Z").getMonth()).toBe(9);
      expect(monthText("2026-11-01T00:30:00.000Z")).toBe("november 2026");
      expect(monthText("2026-10-31T23:59:59-05:00")).toBe("november 2026");
      expect(visibleIds({ query: "october" })).toEqual(["talk", "beach"]);
    } finally {
      if (zone === undefined) delete process.env.TZ;
      else process.env.TZ = zone;
    }
    expect(monthText("not a time")).toBe("");
  });
});

// The Archive page's chips and status line count what is in scope, whatever the filters and search leave.
describe("counts of the scope", () => {
  test.each<[string, Partial<VisibleScope>, object, number]>([
    ["everything", {}, { all: 4, image: 1, pdf: 1, audio: 1, video: 1 }, 4],
    ["one Archive", { archiveId: "arc-home" }, { all: 2, image: 1, video: 1 }, 2],
    ["one library", { libraryId: "lib-work" }, { all: 1, pdf: 1 }, 1],
    ["unshelved", { libraryId: "unshelved" }, { all: 1, audio: 1 }, 1],
    ["an Archive of no file", { archiveId: "arc-none" }, { all: 0 }, 0],
  ])("%s", (_, scope, kinds, local) => {
    const scoped = scopedAssets(snapshot, { ...all, ...scope });
    expect(Object.fromEntries(kindCounts(scoped))).toEqual(kinds);
    expect(statusCounts(scoped, []).local).toBe(local);
  });
});

describe("scope", () => {
  const state = { ...initialWorkspaceState(), snapshot, selectedId: "beach" };
  test.each<[string, Partial<typeof state>, string, object]>([
    ["an Archive scopes its collection and library", {}, "arc-work",
     { archiveId: "arc-work", collectionId: "col-work", libraryId: "lib-work", selectedId: null }],
    ["an Archive of a collection without a library is unshelved", {}, "arc-loose",
     { archiveId: "arc-loose", collectionId: "col-loose", libraryId: "unshelved", selectedId: null }],
    ["the same Archive keeps the selection", { archiveId: "arc-home" }, "arc-home",
     { archiveId: "arc-home", collectionId: "col-home", libraryId: "lib-home" }],
    ["an Archive not in the catalogue scopes only itself", {}, "arc-gone", { archiveId: "arc-gone", selectedId: null }],
  ])("%s", (_, before, id, changed) => {
    expect(scopeArchive({ ...state, ...before }, id)).toEqual(changed);
  });

  test("a library resets the collection and Archive; all keeps them", () => {
    expect(scopeLibrary({ ...state, collectionId: "col-home" }, "lib-work")).toEqual(
      { libraryId: "lib-work", selectedId: null, collectionId: "all", archiveId: "all" });
    expect(scopeLibrary({ ...state, libraryId: "lib-home", collectionId: "col-home" }, "all")).toEqual(
      { libraryId: "all", selectedId: null });
  });
});

describe("target of new seals", () => {
  const scope = { libraryId: "all", archiveId: "all", collectionId: "all" };
  test.each<[string, typeof scope, Snapshot, string | null, string]>([
    ["the scoped Archive", { ...scope, archiveId: "arc-work" }, snapshot, "arc-work", "col-work"],
    ["the first Archive of the scoped library", { ...scope, libraryId: "lib-work" }, snapshot, "arc-work", "col-work"],
    ["the scoped collection wins over the Archive's", { ...scope, archiveId: "arc-work", collectionId: "col-home" },
     snapshot, "arc-work", "col-home"],
    ["a library without Archives: the first of all", { ...scope, libraryId: "lib-none" }, snapshot, "arc-home", "col-home"],
    ["no Archive: the first collection", scope, { ...snapshot, archives: [] }, null, "col-home"],
    ["nothing at all", scope, { ...snapshot, archives: [], collections: [] }, null, ""],
  ])("%s", (_, at, catalogue, archiveId, collectionId) => {
    const target = targetArchive(catalogue, at);
    expect(target?.id ?? null).toBe(archiveId);
    expect(targetCollectionId(catalogue, at, target)).toBe(collectionId);
  });

  test.each<[string, Partial<Archive>, string | null]>([
    ["writable", {}, null],
    ["connected and read-only", { storageWritable: false }, READ_ONLY_DRIVE],
    ["disconnected: left to the core", { driveOnline: false, storageWritable: false }, null],
  ])("refusal of a %s drive", (_, drive, refusal) => {
    expect(targetRefusal(archive("a", "c", drive))).toBe(refusal);
  });

  test("the refusal and the storage notes are the Linux wording of the pages", () => {
    expect(READ_ONLY_DRIVE).toBe("This drive is read-only, so a Quorvaneed package cannot be saved there. Linux opens some NTFS " +
                                 "drives as read-only. Choose a folder on this computer, or on an ExFAT or ext4 drive.");
  });
});

describe("preview state", () => {
  const video = makeAsset({ id: "v", mediaKind: "video" });
  const none = { preview: null, previewFailure: null };
  test.each<[string, Asset | null, Parameters<typeof previewView>[1], object]>([
    ["no selection", null, none, { previewStatus: "idle" }],
    ["an image", makeAsset({ mediaKind: "image" }), none, { previewStatus: "idle" }],
    ["asked, no answer yet", video, none, { previewStatus: "loading" }],
    ["another asset's address", video, { preview: { assetId: "x", url: "u" }, previewFailure: null }, { previewStatus: "loading" }],
    ["answered", video, { preview: { assetId: "v", url: "http://127.0.0.1:47631/p/ab" }, previewFailure: null },
     { previewStatus: "ready", previewUrl: "http://127.0.0.1:47631/p/ab" }],
    ["failed", video, { preview: null, previewFailure: { assetId: "v", error: "gone" } },
     { previewStatus: "failed", previewError: "gone" }],
  ])("%s", (_, asset, state, expected) => {
    expect(previewView(asset, state)).toMatchObject(expected);
  });
});

describe("storage view", () => {
  const drive = { driveOnline: true, storageWritable: true };
  test.each<[string, object, string | null, object]>([
    ["this computer with its root", { ...drive, storagePath: "  " }, " /home/u/Archive ",
     { storage: "This computer", directory: "/home/u/Archive", offline: false, readOnly: false, packageFolder: null }],
    ["this computer, root unknown", drive, null, { storage: "This computer", directory: "The Archive folder on this computer" }],
    ["a macOS-style volume", { ...drive, storagePath: "/Volumes/Backup Disk/Work" }, null,
     { storage: "Backup Disk", directory: "/Volumes/Backup Disk/Work", packageFolder: "ZizaroduDava Archive" }],
    ["back-slashes", { ...drive, storagePath: "\\Volumes\\USB\\x" }, null, { storage: "USB" }],
    ["a user's mounted drive", { ...drive, storagePath: "/media/alice/USB/Archive" }, null, { storage: "USB" }],
    ["a drive under /run/media", { ...drive, storagePath: "/run/media/alice/Film/x" }, null, { storage: "Film" }],
    ["a drive under /mnt", { ...drive, storagePath: "/mnt/backup" }, null, { storage: "backup" }],
    ["a drive mounted elsewhere, by its folder", { ...drive, storagePath: "/srv/film/" }, null, { storage: "film" }],
    ["a plain folder, by its name", { ...drive, storagePath: "/home/u/elsewhere" }, null, { storage: "elsewhere" }],
    ["the root", { ...drive, storagePath: "/" }, null, { storage: "This computer", directory: "/" }],
    ["disconnected", { driveOnline: false, storageWritable: false, storagePath: "/mnt/x" }, null,
     { offline: true, readOnly: false }],
    ["read-only", { driveOnline: true, storageWritable: false, storagePath: "/mnt/x" }, null,
     { offline: false, readOnly: true }],
  ])("%s", (_, record, root, expected) => {
    expect(storageView(record as Archive, root)).toMatchObject(expected);
  });
});

describe("move texts", () => {
  const file = { filename: "a.mov", target: "Film", step: "starting", copied: 0, total: 0 };
  test.each<[Partial<FileMove>, string, number | null]>([
    [{ step: "starting", total: 2048 }, "Moving to Film…", null],
    [{ step: "copying", copied: 1536, total: 3072 }, "Copying to Film · 1.50 KB of 3 KB", 50],
    [{ step: "copying", copied: 0, total: 0 }, "Copying to Film · 0 B of 0 B", null],
    [{ step: "copying", copied: 5000, total: 4000 }, "Copying to Film · 4.88 KB of 3.91 KB", 100],
    [{ step: "checking" }, "Checking the copy against its digest…", 100],
    [{ step: "done" }, "Finishing…", 100],
  ])("file move %o", (move, text, percent) => {
    expect(fileMoveText({ ...file, ...move })).toBe(text);
    expect(fileMovePercent({ ...file, ...move })).toBe(percent);
  });

  const folder = { archiveId: "a", name: "Film", filename: "", step: "starting", done: 0, total: 0 };
  test.each<[Partial<ArchiveMove>, string]>([
    [{}, "Moving Film…"],
    [{ step: "copying", done: 0, total: 3, filename: "a.mov" }, "Moving 1 of 3 · a.mov"],
    [{ step: "copying", done: 3, total: 3 }, "Moving 3 of 3"],
    [{ step: "checking", done: 1, total: 3, filename: "a.mov" }, "Checking a.mov against its digest…"],
    [{ step: "checking", done: 1, total: 3 }, "Moving 1 of 3"],
  ])("Archive move %o", (move, text) => {
    expect(archiveMoveText({ ...folder, ...move })).toBe(text);
  });

  // Nothing is said to move while the folder is still being chosen, and a move is said only of its own Archive.
  test.each<[ArchiveMove | null, string | null]>([
    [null, null],
    [{ ...folder, step: CHOOSING_A_FOLDER }, null],
    [{ ...folder, archiveId: "b" }, null],
    [folder, "Moving Film…"],
    [{ ...folder, step: "copying", total: 2, filename: "a.mov" }, "Moving 1 of 2 · a.mov"],
  ])("the line of Archive a's move %o", (move, line) => {
    expect(archiveMoveLine(move, "a")).toBe(line);
  });
});

describe("queue rows", () => {
  const row = (fields: Partial<QueueItem>): QueueItem =>
    ({ id: "r", name: "a.mov", size: 200, kind: "video", state: "queued", step: "Queued", read: 0, ...fields });
  test.each<[Partial<QueueItem>, number, string, string, boolean, string | null]>([
    [{}, 0, "Queued", "Queued", false, "Cancel"],
    [{ state: "checking", step: "Checking size", read: 50 }, 25, "25%", "Checking size", false, "Cancel"],
    [{ state: "sealing", step: "Hashing the file" }, 0, "0%", "Hashing the file", false, null],
    [{ state: "sealed", step: "Quorvaneed — Local", read: 0 }, 100, "Quorvaneed — Local", "Quorvaneed — Local", false, "View"],
    [{ state: "failed", step: "Failed", error: "No.", path: "/a.mov" }, 0, "Failed", "No.", true, "Retry"],
    [{ state: "failed", step: "Failed", error: "No." }, 0, "Failed", "No.", true, null],
    [{ state: "too-large", step: "Too large", error: "Over." }, 0, "Too large", "Over.", true, null],
    [{ state: "cancelled", step: "Cancelled", size: 0 }, 0, "Cancelled", "Cancelled", false, null],
  ])("%o", (fields, percent, state, step, alert, action) => {
    const item = row(fields);
    expect([queuePercent(item), queueStateText(item), queueStepLine(item), queueAction(item)]).toEqual(
      [percent, state, { text: step, alert }, action]);
  });

  test("head line", () => {
    expect(queueHeadLine([row({}), row({ state: "sealed" }), row({ state: "failed" })], "Contracts"))
      .toBe("1 in progress · 1 Quorvaneed — Local · into Contracts · keeps working while you browse");
    expect(queueHeadLine([row({ state: "sealed" })], null))
      .toBe("1 Quorvaneed — Local · into Archive · keeps working while you browse");
  });
});
