import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, test, vi } from "vitest";
import { PHONE_COPIES_KEY } from "../src/backend/phoneCopies";
import { accessToken } from "../src/backend/session";
import { listCatalogue } from "../src/data/catalogue";
import {
  onArchiveMoveProgress,
  onAssetMoveProgress,
  onPhoneImportProgress,
  onSuspectDrop,
  onWindowDrag,
  sendSuspectDrop,
} from "../src/data/events";
import { addArchiveToLibrary, createArchive, createCollection, createLibrary, updateArchive, updateLibrary } from "../src/data/organise";
import { importFromPhone } from "../src/data/phone";
import { checkProofFile, exportProof } from "../src/data/proofs";
import { sealPath } from "../src/data/seal";
import type { Asset, Snapshot } from "../src/data/types";
import { FakeCore, makeAsset, txHash } from "./fakeCore";
import { removeBridge } from "./harness";
import { KEY, requests, signIn, startStandIn, type StandIn } from "./standIn";
import { DEVICE } from "./coreAnswers";

const RELAY = "/functions/v1/qvd-anchor";

let standIn: StandIn;
let core: FakeCore;

beforeAll(async () => {
  standIn = await startStandIn();
});
afterAll(() => standIn.close());
beforeEach(() => {
  standIn.log.length = 0;
  window.localStorage.clear();
  core = new FakeCore({ url: standIn.url, key: KEY });
  core.answer("desktop_device", DEVICE);
});
afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
  removeBridge();
});

function catalogue(assets: Asset[]): Snapshot {
  return {
    version: 2,
    libraries: [{ id: "lib-home", name: "Home", accent: "#00D26A", fields: [], createdAt: "t", sortOrder: 0 }],
    collections: [{ id: "col-general", name: "General", createdAt: "t", libraryId: "lib-home", fields: [] }],
    archives: [{ id: "arc-welcome", name: "Welcome", collectionId: "col-general", fields: [], createdAt: "t", sortOrder: 0,
                 driveOnline: true, storageWritable: true }],
    assets,
  };
}

describe("listing re-checks pending anchors", () => {
  const pendingAssets = Array.from({ length: 20 }, (_, i) => makeAsset({ id: `p${i}`, anchorReference: txHash(i + 1) }));

  test("eight at a time, each at most once in 30 seconds, with the session's token, waiting for all", async () => {
    await signIn(standIn);
    const token = await accessToken();
    core.answer("list_local_archive", catalogue(pendingAssets));
    core.answer("verify_anchor", (args: { assetId: string }) => {
      if (args.assetId === "p3") throw "The anchor relay could not be reached.";
      return { ...pendingAssets.find((a) => a.id === args.assetId), sealStatus: "anchored-polygon" };
    }, 30);

    const first = await listCatalogue();
    const checked = () => core.callsOf("verify_anchor").map((args) => args.assetId);
    expect(checked()).toEqual(["p0", "p1", "p2", "p3", "p4", "p5", "p6", "p7"]);
    expect(core.callsOf("verify_anchor").every((args) => args.accessToken === token)).toBe(true);
    expect(first.ok && first.value.assets.slice(0, 9).map((a) => a.sealStatus)).toEqual([
      "anchored-polygon", "anchored-polygon", "anchored-polygon", "sealed-local", "anchored-polygon", "anchored-polygon",
      "anchored-polygon", "anchored-polygon", "sealed-local"]);

    await listCatalogue();
    expect(checked().slice(8)).toEqual(["p8", "p9", "p10", "p11", "p12", "p13", "p14", "p15"]);

    vi.useFakeTimers({ toFake: ["Date"] });
    vi.setSystemTime(Date.now() + 30_001);
    await listCatalogue();
    expect(checked().slice(16)).toEqual(["p0", "p1", "p2", "p3", "p4", "p5", "p6", "p7"]);
  });

  test("a page that takes the re-checks as they come has the listing first", async () => {
    await signIn(standIn);
    core.answer("list_local_archive", catalogue(pendingAssets.slice(0, 2)));
    let answer = () => undefined as void;
    const relay = new Promise<void>((resolve) => (answer = resolve));
    core.answer("verify_anchor", async (args: { assetId: string }) => {
      await relay;
      if (args.assetId === "p1") throw "The anchor relay could not be reached.";
      return { ...pendingAssets[0], sealStatus: "anchored-polygon" };
    });
    const rechecked: Asset[][] = [];
    const listed = await listCatalogue(undefined, 0, (assets) => rechecked.push(assets));
    expect(listed.ok && listed.value.assets.map((a) => a.sealStatus)).toEqual(["sealed-local", "sealed-local"]);
    await vi.waitFor(() => expect(core.callsOf("verify_anchor")).toHaveLength(2));
    expect(rechecked).toEqual([]);
    answer();
    await vi.waitFor(() => expect(rechecked).toHaveLength(1));
    expect(rechecked[0].map((a) => [a.id, a.sealStatus])).toEqual([["p0", "anchored-polygon"]]);
  });

  test("a first screen sent ahead goes repaired to the caller that asked for one", async () => {
    const part = { ...catalogue([pendingAssets[0]]), libraries: [] };
    core.sendFirstPart("list_local_archive", part).answer("list_local_archive", catalogue([]));
    const seen: Snapshot[] = [];
    await listCatalogue((firstScreen) => seen.push(firstScreen));
    expect(seen).toHaveLength(1);
    expect(seen[0].assets.map((a) => a.id)).toEqual(["p0"]);
    expect(seen[0].libraries.map((l) => l.name)).toEqual(["Home"]);
    expect((await listCatalogue()).ok).toBe(true);
    expect(seen).toHaveLength(1);
  });

  test("the first screen's thumbnails from the store are asked for before its tiles are drawn, and the whole catalogue waits for them", async () => {
    const store = (id: string) => `thumbnail://localhost/${id}?v=0123456789abcdef`;
    const assets = [
      makeAsset({ id: "a", thumbnailDataUrl: store("a") }),
      makeAsset({ id: "b", thumbnailDataUrl: "data:image/jpeg;base64,/9j/2wBD" }),
      makeAsset({ id: "c", thumbnailDataUrl: "thumbnail://localhost/../index.json?v=1" }),
      makeAsset({ id: "d", thumbnailDataUrl: store("d") }),
      makeAsset({ id: "e", thumbnailDataUrl: store("e") }),
    ];
    core.sendFirstPart("list_local_archive", catalogue(assets)).answer("list_local_archive", catalogue(assets));
    const asked = new Map<HTMLImageElement, string>();
    vi.spyOn(HTMLImageElement.prototype, "src", "set").mockImplementation(function (this: HTMLImageElement, source: string) {
      asked.set(this, source);
    });
    const askedWhenShown: string[][] = [];
    let settled = false;
    const listed = listCatalogue(() => askedWhenShown.push([...asked.values()]), 4).then((answer) => {
      settled = true;
      return answer;
    });
    expect(askedWhenShown).toEqual([[store("a"), store("d")]]);
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(settled).toBe(false);
    for (const image of asked.keys()) image.dispatchEvent(new Event("load"));
    expect((await listed).ok).toBe(true);
    expect([...asked.values()]).toEqual([store("a"), store("d")]);
  });

  test("without a session none is re-checked", async () => {
    core.answer("list_local_archive", catalogue(pendingAssets));
    const listed = await listCatalogue();
    expect(core.commands()).toEqual(["list_local_archive"]);
    expect(listed.ok && listed.value.assets).toHaveLength(20);
  });

  test("a listing starts the phone-copy flush without waiting for it; a failed listing keeps the core's text", async () => {
    await signIn(standIn);
    window.localStorage.setItem(PHONE_COPIES_KEY, JSON.stringify(["a".repeat(64)]));
    standIn.script({ path: "/rest/v1/rpc/record_mac_copies", delay: 300 });
    core.answer("list_local_archive", catalogue([]));
    await listCatalogue();
    expect(window.localStorage.getItem(PHONE_COPIES_KEY)).not.toBeNull();
    await vi.waitFor(() => expect(window.localStorage.getItem(PHONE_COPIES_KEY)).toBeNull(), { timeout: 3000 });

    core.refuse("list_local_archive", "The Archive index could not be read: line 1, column 2");
    expect(await listCatalogue()).toEqual({ ok: false, error: "The Archive index could not be read: line 1, column 2" });
  });
});

describe("sealing a path and anchoring it", () => {
  const PATH = "/home/u/clip.mov";
  const target = { collectionId: "col-general", collectionName: "General", archiveId: "arc-welcome" };
  const sealed = makeAsset({ id: "sealed-1", filename: "clip.mov", mediaKind: "video" });
  const signedPayload = {
    assetHash: sealed.sha256, manifestHash: "5f".repeat(32), manifest: "{}", ownerSignature: `0x${"c".repeat(130)}`,
    ownerAddress: `0x${"d".repeat(40)}`, packageId: sealed.id, sealedAt: sealed.sealedAt, mediaKind: "video", byteSize: 1,
  };
  const recorded = { ...sealed, anchorReference: txHash(77) };
  const verified = { ...recorded, sealStatus: "anchored-polygon" };

  function scriptSeal(byteSize = 10) {
    core.answer("inspect_media", { filename: "clip.mov", byteSize, mediaKind: "video", mimeType: "application/octet-stream",
                                   localPath: PATH });
    core.answer("seal_media_file", sealed);
    core.answer("sign_anchor_payload", signedPayload);
    core.answer("record_pending_anchor", recorded);
    core.answer("verify_anchor", verified);
  }

  test("a full anchor reports each step and answers the verified asset", async () => {
    await signIn(standIn);
    const token = await accessToken();
    scriptSeal();
    standIn.script({ path: RELAY, status: 200, body: { reference: txHash(77) } });
    const steps: string[] = [];
    expect(await sealPath(PATH, target, (step) => steps.push(step))).toEqual({ ok: true, value: verified });
    expect(steps).toEqual(["Checking the file…", "Hashing the file…", "Signing the digest…",
                           "Asking Polygon to anchor the digest…", "Recording the Polygon reference…"]);
    expect(core.commands()).toEqual(["inspect_media", "seal_media_file", "desktop_device", "sign_anchor_payload",
                                     "record_pending_anchor", "verify_anchor"]);
    expect(core.callsOf("record_pending_anchor")).toEqual([{ assetId: "sealed-1", reference: txHash(77) }]);
    expect(core.callsOf("verify_anchor")).toEqual([{ assetId: "sealed-1", accessToken: token }]);
    expect(standIn.rows("qvd_devices")).toHaveLength(1);
  });

  test.each([
    ["signing fails without a text", () => core.refuse("sign_anchor_payload", " "), "The digest could not be signed."],
    ["signing fails with the core's text", () => core.refuse("sign_anchor_payload", "The signing key could not be made."),
     "The signing key could not be made."],
    ["the relay refuses", () => standIn.script({ path: RELAY, status: 500, body: { error: "Relay quota reached." } }),
     "Relay quota reached."],
    ["the relay answers no hash", () => standIn.script({ path: RELAY, status: 200, body: { ok: true } }),
     "The anchor relay did not return a transaction hash."],
    ["the relay cannot be reached", () => standIn.script({ path: RELAY, cut: true }),
     "The anchor relay could not be reached. The Quorvane stays in this Archive."],
  ])("%s: the seal ends local with its reason", async (_, arrange, reason) => {
    await signIn(standIn);
    scriptSeal();
    arrange();
    const result = await sealPath(PATH, target);
    expect(result).toEqual({ ok: true, value: { ...sealed, anchorNote: { state: "local", reason } } });
    expect(core.commands()).not.toContain("record_pending_anchor");
  });

  test("signed out the relay is not asked and the device not registered", async () => {
    scriptSeal();
    const result = await sealPath(PATH, target);
    expect(result.ok && result.value.anchorNote).toEqual({ state: "local", reason: "sign in to anchor." });
    expect(core.commands()).not.toContain("desktop_device");
    expect(requests(standIn, RELAY)).toEqual([]);
  });

  test("a failed device registration is ignored", async () => {
    await signIn(standIn);
    scriptSeal();
    core.refuse("desktop_device", "The install id could not be written.");
    expect(await sealPath(PATH, target)).toEqual({ ok: true, value: verified });
  });

  test("a reference that cannot be recorded leaves the seal as it was stored", async () => {
    await signIn(standIn);
    scriptSeal();
    core.refuse("record_pending_anchor", "The package is not in this Archive.");
    expect(await sealPath(PATH, target)).toEqual({ ok: true, value: sealed });
    expect(core.commands()).not.toContain("verify_anchor");
  });

  test("a failed confirmation answers the recorded, pending asset", async () => {
    await signIn(standIn);
    scriptSeal();
    core.refuse("verify_anchor", "The task stopped unexpectedly: timeout");
    expect(await sealPath(PATH, target)).toEqual({ ok: true, value: recorded });
  });

  test("a file over its kind's limit is refused before sealing", async () => {
    scriptSeal(2147483649);
    expect(await sealPath(PATH, target)).toEqual({ ok: false,
                                                  error: "This video is over 2 GB. The lab Quorvanes video up to 2 GB." });
    expect(core.commands()).toEqual(["inspect_media"]);
  });

  test.each([
    ["inspect_media", "Choose this file again with Open or drag it onto the window.", ["inspect_media"]],
    ["seal_media_file", "This Archive's drive is not connected.", ["inspect_media", "seal_media_file"]],
  ])("a refusal of %s is the seal's failure", async (cmd, text, commands) => {
    scriptSeal();
    core.refuse(cmd, text);
    expect(await sealPath(PATH, target)).toEqual({ ok: false, error: text });
    expect(core.commands()).toEqual(commands);
  });
});

describe("phone import", () => {
  const imported = { imported: ["A".repeat(64)], alreadyPresent: ["b".repeat(64)], failed: [{ name: "x.qvrproof", reason: "r" }],
                     transferPaths: ["/m/t.json"] };

  test("a transfer of 1001 files is refused before anything is imported", async () => {
    core.answer("pick_phone_transfer", 1001);
    expect(await importFromPhone()).toEqual({ ok: false,
                                             error: "This transfer lists 1001 files. Import at most 1000 files at a time." });
    expect(core.commands()).toEqual(["pick_phone_transfer"]);
  });

  test.each([null, 0])("a pick of %j ends with no result", async (picked) => {
    core.answer("pick_phone_transfer", picked);
    expect(await importFromPhone()).toEqual({ ok: true, value: null });
    expect(core.commands()).toEqual(["pick_phone_transfer"]);
  });

  test("imported and present files are recorded as copies on this computer", async () => {
    const userId = await signIn(standIn);
    core.answer("pick_phone_transfer", 1000).answer("import_phone_transfer", imported);
    expect(await importFromPhone()).toEqual({ ok: true, value: imported });
    expect(standIn.macCopies).toContainEqual({ userId, fingerprints: ["a".repeat(64), "b".repeat(64)] });
  });

  test("a failed import is the operation's failure", async () => {
    core.answer("pick_phone_transfer", 3).refuse("import_phone_transfer", "There is no phone transfer to import.");
    expect(await importFromPhone()).toEqual({ ok: false, error: "There is no phone transfer to import." });
  });
});

describe("names", () => {
  test.each([
    ["library", () => createLibrary("   "), "Name the library."],
    ["library edit", () => updateLibrary("l", { name: "\t", description: "", accent: "", monogram: "", fields: [] }), "Name the library."],
    ["collection", () => createCollection(" \n ", null), "Name the collection."],
    ["Archive", () => createArchive("", "c"), "Name the Archive."],
    ["Archive edit", () => updateArchive("a", { name: " ", description: "", accent: "", collectionId: null, fields: [] }), "Name the Archive."],
    ["Archive in a library", () => addArchiveToLibrary("  ", "lib-home"), "Name the Archive."],
  ])("an empty %s name is refused before any call", async (_, run, sentence) => {
    expect(await run()).toEqual({ ok: false, error: sentence });
    expect(core.calls).toEqual([]);
  });
});

describe("adding an Archive to a library", () => {
  const withCourt = (archives: Snapshot["archives"], assets: Asset[] = []): Snapshot => {
    const s = catalogue(assets);
    s.libraries.push({ id: "lib-court", name: "Court", accent: "#00D26A", fields: [], createdAt: "t", sortOrder: 1 });
    s.collections.push({ id: "col-court", name: "Court", createdAt: "t", libraryId: "lib-court", fields: [] });
    s.archives.push(...archives);
    return s;
  };
  const archive = (id: string, name: string, collectionId = "col-court") =>
    ({ id, name, collectionId, fields: [], createdAt: "t", sortOrder: 1, driveOnline: true, storageWritable: true });

  test("a library with Archives gets it in the collection of its first", async () => {
    core.answer("list_local_archive", withCourt([archive("arc-1", "Box 1")]));
    core.answer("create_archive", archive("arc-2", "Box 2"));
    expect(await addArchiveToLibrary(" Box  2 ", "lib-court")).toMatchObject({ ok: true, value: { id: "arc-2" } });
    expect(core.callsOf("create_archive")).toEqual([{ name: "Box 2", collectionId: "col-court" }]);
  });

  test("an empty library gets a collection named like it, whose own Archive takes the name", async () => {
    const empty = withCourt([]);
    empty.collections.pop();
    core.answer("list_local_archive", (_: unknown, n: number) => (n === 1 ? empty : withCourt([archive("arc-c", "Court")])));
    core.answer("create_collection", { id: "col-court", name: "Court", createdAt: "t", libraryId: "lib-court", fields: [] });
    core.answer("update_archive", archive("arc-c", "Box 1"));
    expect(await addArchiveToLibrary("Box 1", "lib-court")).toMatchObject({ ok: true, value: { name: "Box 1" } });
    expect(core.callsOf("create_collection")).toEqual([{ name: "Court", libraryId: "lib-court" }]);
    expect(core.callsOf("update_archive")).toEqual([{ archiveId: "arc-c", name: "Box 1", description: "", accent: "",
                                                      collectionId: null, fields: [] }]);
  });

  test.each([
    ["the new collection's Archive already has the name", [archive("arc-c", "box 1")], [], "arc-c", []],
    ["the new collection's Archive holds files", [archive("arc-c", "Court")],
     [makeAsset({ collectionId: "col-court", archiveId: "arc-c" })], "arc-c", []],
  ])("%s: it is answered as it is", async (_, archives, assets, id, updates) => {
    core.answer("list_local_archive", (__: unknown, n: number) => (n === 1 ? catalogue([]) : withCourt(archives, assets)));
    core.answer("create_collection", { id: "col-court", name: "Box 1", createdAt: "t", fields: [] });
    expect(await addArchiveToLibrary("Box 1", "unshelved")).toMatchObject({ ok: true, value: { id } });
    expect(core.callsOf("create_collection")).toEqual([{ name: "Box 1", libraryId: null }]);
    expect(core.callsOf("update_archive")).toEqual(updates);
  });

  test("a new collection without an Archive gets one", async () => {
    core.answer("list_local_archive", catalogue([]));
    core.answer("create_collection", { id: "col-new", name: "Box 1", createdAt: "t", fields: [] });
    core.answer("create_archive", archive("arc-new", "Box 1", "col-new"));
    expect(await addArchiveToLibrary("Box 1", "unshelved")).toMatchObject({ ok: true, value: { id: "arc-new" } });
    expect(core.callsOf("create_archive")).toEqual([{ name: "Box 1", collectionId: "col-new" }]);
  });
});

describe("proof files", () => {
  const rows = (detail: string) => [
    { name: "File", status: "confirmed", detail: "The media matches." },
    { name: "Public record", status: "unverified", detail },
    { name: "Signature", status: "confirmed", detail: "Signed." },
  ];

  test("a public record naming a transaction is asked about again; pending replaces the row in place", async () => {
    await signIn(standIn);
    core.answer("verify_qvrproof", rows(`Polygon ${txHash(5).toUpperCase().replace("0X", "0x")} and ${txHash(6)}`));
    const checked = await checkProofFile("/p.qvrproof", "k");
    expect(checked).toEqual({ ok: true, value: [
      rows("")[0],
      { name: "Public record", status: "pending", detail: `Polygon transaction ${txHash(5)} is queued as Pending Anchor.` },
      rows("")[2],
    ] });
    expect(requests(standIn, RELAY).map((r) => r.body)).toEqual([{ transactionHash: txHash(5) }]);
  });

  test.each([
    ["a row without a transaction is kept, with no request", "No public record.", null, 0],
    ["a local answer keeps the row", `Polygon ${txHash(5)}`, { status: 200, body: {} }, 1],
  ])("%s", async (_, detail, script, sent) => {
    await signIn(standIn);
    if (script !== null) standIn.script({ path: RELAY, ...script });
    core.answer("verify_qvrproof", rows(detail));
    expect(await checkProofFile("/p.qvrproof", "k")).toEqual({ ok: true, value: rows(detail) });
    expect(requests(standIn, RELAY)).toHaveLength(sent);
  });

  const exported = { path: "/home/u/a.qvrproof", unlockKey: "k", link: "https://x/open/#key=k", mediaSha256: "ab".repeat(32),
                     opensInBrowser: true, ownerAddress: `0x${"d".repeat(40)}` };

  test("an export is logged at the backend; its note says why when it was not", async () => {
    const asset = makeAsset({ id: "asset-export" });
    core.answer("export_qvrproof", exported).answer("list_local_archive", catalogue([asset]));
    expect(await exportProof("asset-export")).toEqual({ ok: true, value: { ...exported, note: "Sign in to keep a record of this export." } });

    await signIn(standIn);
    expect(await exportProof("asset-export")).toEqual({ ok: true, value: { ...exported, note: null } });
    expect(standIn.rows("qvd_certificate_exports").map((row) => [row.export_kind, row.package_sha256])).toEqual([["proof_package", null]]);
  });

  test("an export of an asset the listing does not hold is not logged", async () => {
    await signIn(standIn);
    core.answer("export_qvrproof", exported).answer("list_local_archive", catalogue([]));
    expect(await exportProof("gone")).toEqual({ ok: true, value: { ...exported, note: null } });
    expect(standIn.log.filter((r) => r.path.startsWith("/rest/"))).toEqual([]);
  });
});

describe("events and drops", () => {
  const tick = () => new Promise((resolve) => setTimeout(resolve, 0));

  test("progress events reach their listener until the element ends the subscription", async () => {
    const seen: unknown[] = [];
    const ends = [onAssetMoveProgress((p) => seen.push(p)), onArchiveMoveProgress((p) => seen.push(p)),
                  onPhoneImportProgress((p) => seen.push(p))];
    await tick();
    core.emit("asset-move-progress", { assetId: "a", step: "copying", copied: 1, total: 2 });
    core.emit("archive-move-progress", { archiveId: "r", step: "done", done: 1, total: 1 });
    core.emit("phone-import-progress", { done: 1, total: 3, step: "importing" });
    core.emit("scan-progress", { done: 1 });
    ends.forEach((end) => end());
    core.emit("asset-move-progress", { assetId: "late" });
    expect(seen).toHaveLength(3);
    expect(core.listening("asset-move-progress") + core.listening("archive-move-progress") +
           core.listening("phone-import-progress") + core.listening("scan-progress")).toBe(0);
  });

  test("an element gone before the subscription was confirmed still ends it", async () => {
    const seen: unknown[] = [];
    const end = onAssetMoveProgress((p) => seen.push(p));
    end();
    await tick();
    core.emit("asset-move-progress", { assetId: "a" });
    expect(seen).toEqual([]);
    expect(core.listening("asset-move-progress")).toBe(0);
  });

  test("window drags report their count and hand on granted paths", async () => {
    const seen: unknown[] = [];
    const end = onWindowDrag({ enter: (n) => seen.push(["enter", n]), leave: () => seen.push(["leave"]),
                               drop: (paths) => seen.push(["drop", paths]) });
    await tick();
    core.emit("zd-drag-enter", { count: 2 });
    core.emit("zd-drag-leave", {});
    core.emit("zd-drag-drop", { paths: ["/home/u/a.jpg", 5, "/home/u/b.jpg"] });
    end();
    core.emit("zd-drag-enter", { count: 1 });
    expect(seen).toEqual([["enter", 2], ["leave"], ["drop", ["/home/u/a.jpg", "/home/u/b.jpg"]]]);
  });

  test("paths dropped on a proof page reach the proof studio; an empty drop sends nothing", () => {
    const seen: string[][] = [];
    const end = onSuspectDrop((paths) => seen.push(paths));
    sendSuspectDrop([]);
    sendSuspectDrop(["/home/u/suspect.jpg", "/home/u/other.jpg"]);
    end();
    sendSuspectDrop(["/home/u/late.jpg"]);
    expect(seen).toEqual([["/home/u/suspect.jpg", "/home/u/other.jpg"]]);
  });
});
