import { readFileSync } from "node:fs";
import { join } from "node:path";
import { afterEach, beforeEach, describe, expect, test } from "vitest";
import { archiveLocation, defaultCollection, listCatalogue } from "../src/data/catalogue";
import { deleteAsset, openOriginalPreview, openSealedFile, refreshVideoPosters, updateAssetMeta } from "../src/data/assets";
import { backupArchive, backupAsset, importBrowserBackup, restoreArchive } from "../src/data/backups";
import { desktopDevice, replaceSigningKey, signingKeyStatus } from "../src/data/keys";
import {
  chooseArchiveFolderFor,
  createArchive,
  createCollection,
  createLibrary,
  deleteLibrary,
  moveArchiveToThisComputer,
  moveAssets,
  moveAssetsToArchive,
  updateArchive,
  updateLibrary,
} from "../src/data/organise";
import { importFromPhone, removeTransferFiles } from "../src/data/phone";
import {
  checkProofFile,
  chooseProofFile,
  chooseSuspect,
  compareWithOriginal,
  exportProof,
  extractProofOriginal,
  saveCertificatePdf,
  stopProofUnlocks,
} from "../src/data/proofs";
import { anchorNewSeal, inspectMedia, pickFilesToSeal, sealPath } from "../src/data/seal";
import { readTags, updateTags } from "../src/data/tags";
import { FakeCore, makeAsset } from "./fakeCore";
import { pageSources } from "./pageSources";
import { removeBridge } from "./harness";

let core: FakeCore;

beforeEach(() => {
  // Without backend settings: no session, so no relay, re-check or export log reaches further.
  core = new FakeCore(null);
});
afterEach(() => removeBridge());

const asset = makeAsset({ id: "asset-1" });
const fields = [{ key: "Case", value: "A-1" }];

// Every command the pages call, through its operation, with exactly the keys it sends.
const operations: [string, () => Promise<unknown>, Record<string, unknown>][] = [
  ["list_local_archive", () => listCatalogue(), {}],
  ["archive_location", () => archiveLocation(), {}],
  ["create_library", () => createLibrary("Court"), { name: "Court" }],
  ["update_library", () => updateLibrary("lib-1", { name: "Court", description: "d", accent: "#abcdef", monogram: "co", fields }),
   { libraryId: "lib-1", name: "Court", description: "d", accent: "#ABCDEF", monogram: "CO", fields }],
  ["delete_library", () => deleteLibrary("lib-1"), { libraryId: "lib-1" }],
  ["create_collection", () => createCollection("Filings", null), { name: "Filings", libraryId: null }],
  ["create_archive", () => createArchive("Box 1", "col-1"), { name: "Box 1", collectionId: "col-1" }],
  ["update_archive", () => updateArchive("arc-1", { name: "Box", description: "", accent: "", collectionId: null, fields: [] }),
   { archiveId: "arc-1", name: "Box", description: "", accent: "", collectionId: null, fields: [] }],
  ["move_assets", () => moveAssets(["a", "b"], "col-1"), { assetIds: ["a", "b"], collectionId: "col-1" }],
  ["move_assets_to_archive", () => moveAssetsToArchive(["a"], "arc-2"), { assetIds: ["a"], archiveId: "arc-2" }],
  ["set_archive_storage", () => moveArchiveToThisComputer("arc-1"), { archiveId: "arc-1", locationId: null }],
  ["choose_archive_folder_for", () => chooseArchiveFolderFor("arc-1"), { archiveId: "arc-1" }],
  ["update_archive_asset_meta", () => updateAssetMeta("asset-1", "  Cover\n page ", "a\r\nb "),
   { assetId: "asset-1", title: "Cover page", description: "a\nb" }],
  ["delete_archive_asset", () => deleteAsset("asset-1"), { assetId: "asset-1" }],
  ["backup_archive", () => backupArchive("arc-1"), { archiveId: "arc-1" }],
  ["backup_archive_asset", () => backupAsset("asset-1"), { assetId: "asset-1" }],
  ["restore_archive", () => restoreArchive("arc-1"), { archiveId: "arc-1" }],
  ["import_browser_backup", () => importBrowserBackup(), {}],
  ["pick_phone_transfer", () => importFromPhone(), {}],
  ["remove_transfer_files", () => removeTransferFiles(), {}],
  ["inspect_media", () => inspectMedia("/home/u/a.jpg"), { path: "/home/u/a.jpg" }],
  ["select_media_many", () => pickFilesToSeal(), {}],
  ["sign_anchor_payload", () => anchorNewSeal(asset), { assetId: "asset-1" }],
  ["read_archive_tags", () => readTags(), {}],
  ["update_archive_tags", () => updateTags("asset-1", ["#Court Filing", "court filing"], true),
   { assetId: "asset-1", tags: ["court-filing"], merge: true }],
  ["refresh_video_posters", () => refreshVideoPosters(), {}],
  ["open_original_preview", () => openOriginalPreview("asset-1"), { assetId: "asset-1" }],
  ["open_sealed_file", () => openSealedFile("asset-1"), { assetId: "asset-1" }],
  ["choose_suspect", () => chooseSuspect(), {}],
  ["compare_with_original", () => compareWithOriginal("asset-1", "/home/u/b.jpg", null),
   { assetId: "asset-1", suspectPath: "/home/u/b.jpg", suspectAssetId: null }],
  ["export_qvrproof", () => exportProof("asset-1"), { assetId: "asset-1" }],
  ["choose_qvrproof", () => chooseProofFile(), {}],
  ["verify_qvrproof", () => checkProofFile("/p.qvrproof", "key"), { path: "/p.qvrproof", unlockKey: "key" }],
  ["extract_qvrproof", () => extractProofOriginal("/p.qvrproof", "key"), { path: "/p.qvrproof", unlockKey: "key" }],
  ["stop_proof_unlocks", () => stopProofUnlocks(), {}],
  ["save_certificate_pdf", () => saveCertificatePdf(new Uint8Array([37, 80, 68, 70, 255]), "a certificate.pdf"),
   { bytes: [37, 80, 68, 70, 255], defaultName: "a certificate.pdf" }],
  ["signing_key_status", () => signingKeyStatus(), {}],
  ["replace_signing_key", () => replaceSigningKey(), {}],
  ["desktop_device", () => desktopDevice(), {}],
];

describe("every operation sends its command with exactly its keys", () => {
  test.each(operations)("%s", async (cmd, run, args) => {
    core.answer(cmd, cmd === "verify_qvrproof" ? [] : null);
    await run();
    expect(core.calls[0]).toEqual({ cmd, args });
  });

  test("the rest of the commands: seal, pending anchor, anchor check, phone import", async () => {
    core.answer("inspect_media", { filename: "a.jpg", byteSize: 10, mediaKind: "image", mimeType: "application/octet-stream",
                                   localPath: "/home/u/a.jpg" });
    core.answer("seal_media_file", asset);
    core.answer("sign_anchor_payload", { manifestHash: "5f".repeat(32) });
    await sealPath("/home/u/a.jpg", { collectionId: "col-1", collectionName: "General", archiveId: null });
    await sealPath("/home/u/a.jpg", { collectionId: "col-1", collectionName: "General", archiveId: "arc-1", width: 4,
                                      height: 3, durationSeconds: 1.5 });
    expect(core.callsOf("seal_media_file")).toEqual([
      { path: "/home/u/a.jpg", collectionId: "col-1", collectionName: "General", archiveId: null },
      { path: "/home/u/a.jpg", collectionId: "col-1", collectionName: "General", archiveId: "arc-1", width: 4, height: 3,
        durationSeconds: 1.5 },
    ]);

    core.answer("pick_phone_transfer", 2).answer("import_phone_transfer", { imported: [], alreadyPresent: [], failed: [],
                                                                               transferPaths: [] });
    await importFromPhone();
    expect(core.callsOf("import_phone_transfer")).toEqual([{}]);
    // record_pending_anchor and verify_anchor: see the anchoring tests, which need a session.
  });

  // Read from the core's own command table and from the page sources, so neither list can be a copy of this one.
  test("every command the pages call is one the core answers, and each is exercised here", () => {
    const table = readFileSync(join(__dirname, "../../src/commands/command_table.cc"), "utf8");
    const answered = new Set([...table.matchAll(/\{"([a-z_]+)", [a-z_]+_command[,}]/g)].map((m) => m[1]));
    const called = new Set(
      pageSources(join(__dirname, "../src")).flatMap((file) =>
        [...readFileSync(file, "utf8").matchAll(/\bcall(?:UsingTheKey)?(?:<.*?>)?\(\s*"([a-z_]+)"/g)].map((m) => m[1]),
      ),
    );
    const exercised = new Set([...operations.map(([cmd]) => cmd), "seal_media_file", "import_phone_transfer",
                               "record_pending_anchor", "verify_anchor"]);
    expect(answered.size).toBeGreaterThan(50);
    expect([...called].filter((cmd) => !answered.has(cmd))).toEqual([]);
    expect([...exercised].sort()).toEqual([...called].sort());
  });
});

describe("answers", () => {
  test("a refusal keeps the core's text; an empty one leaves the caller's fallback", async () => {
    core.refuse("delete_archive_asset", "The package is not in this Archive.");
    expect(await deleteAsset("x")).toEqual({ ok: false, error: "The package is not in this Archive." });
    core.refuse("delete_archive_asset", "");
    expect(await deleteAsset("x")).toEqual({ ok: false, error: "" });
  });

  test("cancelled dialogs answer null", async () => {
    for (const cmd of ["backup_archive", "export_qvrproof", "choose_archive_folder_for"]) core.answer(cmd, null);
    expect(await backupArchive("arc")).toEqual({ ok: true, value: null });
    expect(await exportProof("asset-1")).toEqual({ ok: true, value: null });
    expect(core.commands()).not.toContain("list_local_archive");
  });

  test("tags are read and answered normalised; a failed read gives none", async () => {
    core.answer("read_archive_tags", JSON.stringify({ a: ["Court Filing", "#court filing"], b: "x", c: [] }));
    const read = await readTags();
    expect([read.get("a"), read.get("b"), read.get("c"), [...read.counts]]).toEqual([["court-filing"], undefined, undefined,
                                                                                     [["court-filing", 1]]]);
    core.refuse("read_archive_tags", "The Archive folder could not be made.");
    expect((await readTags()).counts.size).toBe(0);
    core.answer("read_archive_tags", "[1]");
    expect((await readTags()).counts.size).toBe(0);
    // The answer holds every asset's tags; only the edited asset's are taken, through the whole read where needed.
    core.answer("update_archive_tags", JSON.stringify({ a: ["x"], b: ["y"] }));
    expect(await updateTags("a", ["X"], false)).toEqual({ ok: true, value: ["x"] });
    core.answer("update_archive_tags", JSON.stringify({ a: ["{x}"], constructor: ["y"] }));
    expect(await updateTags("a", ["{x}"], false)).toEqual({ ok: true, value: ["{x}"] });
    expect(await updateTags("toString", [], false)).toEqual({ ok: true, value: [] });
  });

  test("a comparison without a suspect is not sent", async () => {
    expect(await compareWithOriginal("asset-1", null, null)).toEqual({ ok: false,
                                                                     error: "The original file is not stored in this browser." });
    expect(await compareWithOriginal("asset-1", "", "")).toMatchObject({ ok: false });
    expect(core.calls).toEqual([]);
  });
});

describe("default collection", () => {
  test.each([
    [["Home", "General", "Other"], "General"],
    [["Other", "Home"], "Home"],
    [["Other", "general"], "Other"],
  ])("of %j is %s", async (names, expected) => {
    core.answer("list_local_archive", { version: 2, collections: names.map((name, i) => ({ id: `c${i}`, name })), assets: [] });
    const found = await defaultCollection();
    expect(found.ok && found.value.name).toBe(expected);
    expect(core.commands()).toEqual(["list_local_archive"]);
  });

  test("is made only when the catalogue has none", async () => {
    core.answer("list_local_archive", { version: 2, collections: [], assets: [] });
    core.answer("create_collection", { id: "c-new", name: "General", createdAt: "t", fields: [] });
    expect(await defaultCollection()).toMatchObject({ ok: true, value: { id: "c-new" } });
    expect(core.callsOf("create_collection")).toEqual([{ name: "General" }]);
  });
});
