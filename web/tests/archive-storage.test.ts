import { expect, test } from "vitest";
import { archiveMoveText, fileMovePercent, fileMoveText } from "../src/workspace/moveTexts";
import { storageView } from "../src/workspace/storageView";
import { READ_ONLY_DRIVE } from "../src/workspace/target";
import { safeAccent, safeThumbnail } from "../src/data/safeValues";
import { archive } from "./archiveFixtures";

test.each([
  // storagePath, online, writable, default root, storage, directory, offline, read-only, package folder
  [undefined, true, true, " /home/ann/.local/share/z ", "This computer", "/home/ann/.local/share/z", false, false, null],
  ["   ", true, true, null, "This computer", "The Archive folder on this computer", false, false, null],
  ["", true, true, "  ", "This computer", "The Archive folder on this computer", false, false, null],
  ["/Volumes/ Field Drive /Cases", true, true, null, "Field Drive", "/Volumes/ Field Drive /Cases", false, false, "ZizaroduDava Archive"],
  ["\\Volumes\\USB\\x", true, true, null, "USB", "\\Volumes\\USB\\x", false, false, "ZizaroduDava Archive"],
  ["/media/ann/USB/Cases", false, false, null, "USB", "/media/ann/USB/Cases", true, false, "ZizaroduDava Archive"],
  ["/media/USB", true, false, null, "USB", "/media/USB", false, true, "ZizaroduDava Archive"],
  ["/run/media/ann/Disk 2/A", true, true, null, "Disk 2", "/run/media/ann/Disk 2/A", false, false, "ZizaroduDava Archive"],
  ["/mnt/backup/A", true, true, null, "backup", "/mnt/backup/A", false, false, "ZizaroduDava Archive"],
  // A folder on no drive's path is named by its own name, never "This computer", which it may not be on.
  ["/home/ann/Archive", true, true, null, "Archive", "/home/ann/Archive", false, false, "ZizaroduDava Archive"],
  ["/Volumes//x", true, true, null, "x", "/Volumes//x", false, false, "ZizaroduDava Archive"],
])("storage of %j", (storagePath, driveOnline, storageWritable, root, storage, directory, offline, readOnly, packageFolder) => {
  const view = storageView(archive("a", "c", { storagePath, driveOnline, storageWritable }), root);
  expect(view).toEqual({ storage, directory, offline, readOnly, packageFolder });
});

test("the read-only note uses the Linux wording", () => {
  expect(READ_ONLY_DRIVE).toContain("Linux opens some NTFS drives as read-only");
});

test.each([
  [{ step: "checking", filename: "a.mov", done: 0, total: 3 }, "Checking a.mov against its digest…"],
  [{ step: "checking", filename: "", done: 1, total: 3 }, "Moving 1 of 3"],
  [{ step: "copying", filename: "a.mov", done: 1, total: 3 }, "Moving 2 of 3 · a.mov"],
  [{ step: "copying", filename: "", done: 3, total: 3 }, "Moving 3 of 3"],
  [{ step: "starting", filename: "", done: 0, total: 0 }, "Moving Exhibits…"],
])("Archive move %j", (move, text) => {
  expect(archiveMoveText({ archiveId: "a", name: "Exhibits", ...move })).toBe(text);
});

test.each([
  ["checking", 0, 10, "Checking the copy against its digest…", 100],
  ["done", 0, 10, "Finishing…", 100],
  ["copying", 1536, 1048576, "Copying to Loose · 1.50 KB of 1 MB", 0],
  ["copying", 700, 1000, "Copying to Loose · 700 B of 1000 B", 70],
  ["copying", 2000, 1000, "Copying to Loose · 1.95 KB of 1000 B", 100],
  ["copying", 5, 0, "Copying to Loose · 5 B of 0 B", null],
  ["starting", 5, 10, "Moving to Loose…", null],
])("file move %s %d of %d", (step, copied, total, text, percent) => {
  const move = { filename: "a.mov", target: "Loose", step, copied, total };
  expect(fileMoveText(move)).toBe(text);
  expect(fileMovePercent(move)).toBe(percent);
});

test.each([
  ["data:image/jpeg;base64,/9j/4AAQ==", true],
  ["data:image/png;base64,iVBORw0KGgo=", true],
  ["data:image/gif;base64,R0lG", true],
  ["data:image/webp;base64,UklG", true],
  ["data:image/svg+xml;base64,PHN2Zz4=", false],
  ["data:image/png,rawbytes", false],
  ["data:image/png;base64,ab\"onerror=x", false],
  ["data:image/png;base64,abc===", false],
  ["https://example.com/a.png", false],
  ["javascript:alert(1)", false],
  [" data:image/png;base64,AAAA", false],
  [null, false],
  [42, false],
])("thumbnail %j used: %s", (url, used) => {
  expect(safeThumbnail(url)).toBe(used ? url : null);
});

test.each([
  ["#00d26a", "#00d26a"],
  ["#2D4657", "#2D4657"],
  ["red", "#FALLBK"],
  ["#12345", "#FALLBK"],
  ["#1234567", "#FALLBK"],
  ["url(javascript:x)", "#FALLBK"],
  [" #2D4657", "#FALLBK"],
  [undefined, "#FALLBK"],
])("accent %j gives %s", (accent, shown) => {
  expect(safeAccent(accent, "#FALLBK")).toBe(shown);
});
