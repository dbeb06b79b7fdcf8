import { act } from "react";
import { afterEach, beforeEach, describe, expect, test } from "vitest";
import { renderToString } from "react-dom/server";
import type { Archive, Asset, Snapshot } from "../src/data/types";
import { useWorkspace } from "../src/workspace/context";
import { READ_ONLY_DRIVE } from "../src/workspace/target";
import { CHOOSING_A_FOLDER } from "../src/workspace/moveTexts";
import type { Workspace } from "../src/workspace/types";
import { FakeCore, makeAsset } from "./fakeCore";
import { removeBridge, until } from "./harness";
import { mountWorkspace, scriptMount, settle, unmountWorkspace, untilAnswered, type Mounted } from "./workspaceHarness";

function archive(id: string, name: string, extra: Partial<Archive> = {}): Archive {
  return { id, name, collectionId: "col-general", fields: [], createdAt: "t", sortOrder: 0, driveOnline: true,
           storageWritable: true, ...extra };
}

const photo = makeAsset({ id: "photo", filename: "beach.jpg", sealedAt: "2026-12-01T10:00:00.000Z" });
const film = makeAsset({ id: "film", filename: "film.mov", mediaKind: "video", byteSize: 4096,
                         sealedAt: "2026-12-02T10:00:00.000Z" });
const song = makeAsset({ id: "song", filename: "song.mp3", mediaKind: "audio", sealedAt: "2026-11-02T10:00:00.000Z" });

function catalogueOf(assets: Asset[], archives: Archive[] = [archive("arc-welcome", "Welcome"),
                                                               archive("arc-drive", "Film Drive", { storagePath: "/media/u/Film" })]): Snapshot {
  return {
    version: 2,
    libraries: [{ id: "lib-home", name: "Home", accent: "#00D26A", fields: [], createdAt: "t", sortOrder: 0 }],
    collections: [{ id: "col-general", name: "General", createdAt: "t", libraryId: "lib-home", fields: [] }],
    archives,
    assets,
  };
}

let core: FakeCore;
const emit = (event: string, payload: unknown) => act(async () => core.emit(event, payload));
let catalogue: Snapshot;
let ws: Mounted;

beforeEach(() => {
  core = new FakeCore(null);
  catalogue = catalogueOf([photo, film, song]);
  scriptMount(core, () => catalogue);
});
afterEach(async () => {
  await unmountWorkspace();
  removeBridge();
});

async function mount(path = "/archive"): Promise<Workspace> {
  ws = await mountWorkspace(path);
  await until(() => ws.current().ready, "the first listing");
  return ws.current();
}

describe("mounting", () => {
  test("asks for posters, the catalogue and the tags at once, and reloads when posters were made", async () => {
    core.answer("refresh_video_posters", 2, 50);
    core.answer("read_archive_tags", JSON.stringify({ photo: ["#Beach Day", "beach day"], gone: 3 }), 50);
    core.answer("list_local_archive", () => catalogue, 50);
    ws = await mountWorkspace("/archive");
    expect(core.commands().sort()).toEqual(["list_local_archive", "read_archive_tags", "refresh_video_posters"]);
    await until(() => core.callsOf("list_local_archive").length === 2, "the reload after posters");
    await until(() => ws.current().ready && ws.tags().counts.size > 0, "tags");
    expect([ws.tags().get("photo"), ws.tags().get("gone")]).toEqual([["beach-day"], undefined]);
    expect(ws.current().snapshot.assets.map((a) => a.id)).toEqual(["photo", "film", "song"]);
  });

  test.each([
    ["with the core's text", "The Archive index could not be read: line 1, column 2", "The Archive index could not be read: line 1, column 2"],
    ["without a text", "", "The Archive could not be opened."],
  ])("a failed first listing %s shows its error, ready still", async (_, text, shown) => {
    core.refuse("list_local_archive", text);
    core.refuse("refresh_video_posters", "no posters");
    core.refuse("read_archive_tags", "no tag file");
    const workspace = await mount();
    expect([workspace.error, workspace.snapshot.assets, ws.tags().counts.size]).toEqual([shown, [], 0]);
  });

  test("the listing is asked first; its first screen stands until the whole catalogue is ready", async () => {
    const part = catalogueOf([film]);
    core.sendFirstPart("list_local_archive", part).answer("list_local_archive", () => catalogue, 300);
    ws = await mountWorkspace("/archive");
    expect(core.commands()[0]).toBe("list_local_archive");
    await until(() => ws.current().firstScreen !== null, "the first screen");
    expect([ws.current().ready, ws.current().firstScreen?.assets.map((a) => a.id), ws.current().snapshot.assets]).toEqual([
      false, ["film"], []]);
    await until(() => ws.current().ready, "the whole catalogue");
    expect([ws.current().firstScreen, ws.current().snapshot.assets.map((a) => a.id)]).toEqual([null, ["photo", "film", "song"]]);
  });

  test("the move and drag subscriptions end on unmount", async () => {
    await mount();
    const events = ["asset-move-progress", "archive-move-progress", "drives-changed", "zd-drag-enter", "zd-drag-leave",
                    "zd-drag-drop"];
    expect(events.map((e) => core.listening(e))).toEqual([1, 1, 1, 1, 1, 1]);
    await ws.unmount();
    expect(events.map((e) => core.listening(e))).toEqual([0, 0, 0, 0, 0, 0]);
  });

  test("reading the workspace outside its provider fails", () => {
    function Outside() {
      useWorkspace();
      return null;
    }
    expect(() => renderToString(<Outside />)).toThrow("The Archive workspace is not mounted.");
  });
});

describe("derived values", () => {
  test("visible is kept while the notice, the drag or the queue changes, and follows the search", async () => {
    const before = (await mount()).visible;
    expect(before.map((a) => a.id)).toEqual(["film", "photo", "song"]);
    await settle(async () => ws.current().setNotice("Hello"));
    await emit("zd-drag-enter", { count: 3 });
    await until(() => ws.current().dragging === 3, "the drag");
    expect(ws.current().notice).toBe("Hello");
    expect(ws.current().visible).toBe(before);
    await settle(async () => ws.current().setQuery("FILM"));
    expect(ws.current().visible.map((a) => a.id)).toEqual(["film"]);
  });

  test("a tag edit reaches the tags' readers alone without a tag filter or a search; under a tag filter visible follows the tags", async () => {
    core.answer("update_archive_tags", JSON.stringify({ photo: ["trip"], film: ["trip"] }));
    const before = await mount();
    await settle(() => ws.current().setAssetTags("photo", ["trip"]));
    expect(ws.tags().get("photo")).toEqual(["trip"]);
    // The workspace is the same value: none of its readers is drawn again.
    expect(ws.current()).toBe(before);
    await settle(async () => ws.current().setTagFilter("trip"));
    expect(ws.current().visible.map((a) => a.id)).toEqual(["photo"]);
    await settle(() => ws.current().setAssetTags("film", ["trip"]));
    expect(ws.current().visible.map((a) => a.id)).toEqual(["film", "photo"]);
  });

  test("the asset: none on /archive without a selection, the first visible elsewhere; a reload drops a gone one", async () => {
    await mount("/archive");
    expect(ws.current().asset).toBeNull();
    await ws.go("/certificate");
    expect(ws.current().asset?.id).toBe("film");
    await settle(async () => ws.current().select("photo"));
    expect(ws.current().asset?.id).toBe("photo");
    catalogue = catalogueOf([film]);
    await settle(() => ws.current().reload());
    expect([ws.current().selectedId, ws.current().asset?.id]).toEqual([null, "film"]);
  });

  test("the target follows the scope", async () => {
    await mount();
    expect([ws.current().targetArchive?.id, ws.current().targetCollectionId]).toEqual(["arc-welcome", "col-general"]);
    await settle(async () => ws.current().setArchive("arc-drive"));
    expect([ws.current().targetArchive?.id, ws.current().libraryId]).toEqual(["arc-drive", "lib-home"]);
  });
});

describe("drives", () => {
  test("a mount or unmount reads the drive flags again, one listing at a time, the last change always read", async () => {
    await mount();
    expect(ws.current().snapshot.archives.find((a) => a.id === "arc-drive")?.driveOnline).toBe(true);
    const listings = core.callsOf("list_local_archive").length;
    catalogue = catalogueOf([photo, film, song], [archive("arc-welcome", "Welcome"),
                                                  archive("arc-drive", "Film Drive", { storagePath: "/media/u/Film", driveOnline: false })]);
    core.answer("list_local_archive", () => catalogue, 100);
    for (let i = 0; i < 3; i += 1) await emit("drives-changed", {});
    await until(() => ws.current().snapshot.archives.find((a) => a.id === "arc-drive")?.driveOnline === false, "the flags");
    await until(() => core.callsOf("list_local_archive").length === listings + 2, "the listing asked for meanwhile");
    await untilAnswered(core, "the last listing's answer");
    expect(core.callsOf("list_local_archive")).toHaveLength(listings + 2);
  });

  test("a notice that a drive was away goes when the drives change; another stays", async () => {
    await mount();
    for (const [notice, stays] of [
      ["This Archive's drive is not connected.", false],
      ["photo.jpg stayed in Welcome. USB is on a drive that is not connected. Connect it, then move the file.", false],
      ["Backup saved.", true],
    ] as const) {
      await settle(async () => ws.current().setNotice(notice));
      const listings = core.callsOf("list_local_archive").length;
      await emit("drives-changed", {});
      await until(() => core.callsOf("list_local_archive").length > listings, "the listing");
      await until(() => (ws.current().notice === notice) === stays, "the notice");
    }
  });
});

describe("notices", () => {
  test("a notice is its page's: another page does not show it, and leaving its page ends it", async () => {
    await mount("/archive");
    await settle(async () => ws.current().setNotice("Digest copied."));
    expect(ws.current().notice).toBe("Digest copied.");
    await ws.go("/certificate-studio");
    expect(ws.current().notice).toBeNull();
    await ws.go("/archive");
    expect(ws.current().notice).toBeNull();
  });

  test("an operation's notice goes to the page it was started on, also when it ends on another", async () => {
    core.answer("set_archive_storage", archive("arc-drive", "Film Drive"), 150);
    await mount("/archive");
    const move = ws.current().useDefaultArchiveFolder("arc-drive");
    await ws.go("/certificate-studio");
    await settle(() => move);
    expect(ws.current().notice).toBeNull();
    await ws.go("/archive");
    expect(ws.current().notice).toBe("Moved Film Drive back to this computer. It holds no Quorvaneed package yet, so there was nothing to copy.");
  });
});

describe("preview", () => {
  test("an image asks nothing; a video is loading, then ready", async () => {
    core.answer("open_original_preview", "http://127.0.0.1:47631/p/" + "a".repeat(32), 40);
    await mount();
    await settle(async () => ws.current().select("photo"));
    expect(ws.current().previewStatus).toBe("idle");
    await settle(async () => ws.current().select("film"));
    expect(ws.current().previewStatus).toBe("loading");
    await until(() => ws.current().previewStatus === "ready", "the address");
    expect(ws.current().previewUrl).toBe("http://127.0.0.1:47631/p/" + "a".repeat(32));
    expect(core.callsOf("open_original_preview")).toEqual([{ assetId: "film" }]);
  });

  test("the studios ask for no preview, with or without a selection; back on /archive the selection's is asked", async () => {
    for (const path of ["/proof-studio", "/certificate-studio"]) {
      await mount(path);
      expect([ws.current().asset?.id, ws.current().previewStatus]).toEqual(["film", "idle"]);
      await settle(async () => ws.current().select("song"));
      expect(ws.current().previewStatus).toBe("idle");
      await unmountWorkspace();
    }
    expect(core.callsOf("open_original_preview")).toEqual([]);
    await mount("/proof-studio");
    await settle(async () => ws.current().select("song"));
    await ws.go("/archive");
    await until(() => core.callsOf("open_original_preview").length > 0, "the song's preview");
    expect(core.callsOf("open_original_preview")).toEqual([{ assetId: "song" }]);
  });

  // Each answer is a new player address, which starts the player over.
  test("the catalogue read again asks again only after a failure, or for a file moved to another Archive", async () => {
    let failing = true;
    core.answer("open_original_preview", () => {
      if (failing) throw "This Archive's drive is not connected.";
      return "http://127.0.0.1:47631/p/" + "b".repeat(32);
    });
    await mount();
    await settle(async () => ws.current().select("film"));
    await until(() => ws.current().previewStatus === "failed", "the failure");
    expect(core.callsOf("open_original_preview")).toHaveLength(1);
    failing = false;
    await settle(() => ws.current().reload());
    await until(() => ws.current().previewStatus === "ready", "the address");
    expect(core.callsOf("open_original_preview")).toHaveLength(2);
    await settle(() => ws.current().reload());
    expect(core.callsOf("open_original_preview")).toHaveLength(2);
    catalogue = catalogueOf([photo, { ...film, archiveId: "arc-drive" }, song]);
    await settle(() => ws.current().reload());
    await until(() => core.callsOf("open_original_preview").length === 3, "the moved file's preview");
  });

  test("an answer that arrives after the selection moved on is dropped", async () => {
    core.answer("open_original_preview", (args: { assetId: string }) => `http://127.0.0.1:47631/p/${args.assetId}`,
                (args) => (args.assetId === "film" ? 150 : 10));
    await mount();
    await settle(async () => ws.current().select("film"));
    await settle(async () => ws.current().select("song"));
    await until(() => ws.current().previewStatus === "ready", "the song's address");
    await untilAnswered(core, "the film's late address");
    expect([ws.current().asset?.id, ws.current().previewUrl]).toEqual(["song", "http://127.0.0.1:47631/p/song"]);
    await settle(async () => ws.current().select("film"));
    expect(ws.current().previewStatus).toBe("loading");
  });

  test.each([
    ["the core's text", "The original could not be opened.", "The original could not be opened."],
    ["no text", "", "The Quorvaneed copy could not be opened."],
  ])("a failure with %s", async (_, text, shown) => {
    core.refuse("open_original_preview", text);
    await mount();
    await settle(async () => ws.current().select("film"));
    await until(() => ws.current().previewStatus === "failed", "the failure");
    expect(ws.current().previewError).toBe(shown);
  });
});

// An operation, what the core is scripted to answer, and the notice or refusal it ends with.
type Arrange = (core: FakeCore) => void;
const op = (run: (w: Workspace) => Promise<unknown>) => run;

describe("operations", () => {
  test.each<[string, (w: Workspace) => Promise<unknown>, Arrange, string | null]>([
    ["backup of an Archive", op((w) => w.backupArchive("arc-welcome")), (c) => c.answer("backup_archive", "/home/u/Backups/x"), "Backup saved."],
    ["backup dialog cancelled", op((w) => w.backupArchive("arc-welcome")), (c) => c.answer("backup_archive", null), null],
    ["backup of an asset", op((w) => w.backupAsset("photo")), (c) => c.answer("backup_archive_asset", "/b"), "Backup saved."],
    ["asset backup cancelled", op((w) => w.backupAsset("photo")), (c) => c.answer("backup_archive_asset", null), null],
    ["restore of nothing new", op((w) => w.restoreArchive("arc-welcome")), (c) => c.answer("restore_archive", 0),
     "Nothing new to restore. Items already in this Archive are kept as they are."],
    ["restore of one", op((w) => w.restoreArchive("arc-welcome")), (c) => c.answer("restore_archive", 1),
     "Restored 1 item. It is marked Restored — unsigned."],
    ["restore of three", op((w) => w.restoreArchive("arc-welcome")), (c) => c.answer("restore_archive", 3),
     "Restored 3 items. They are marked Restored — unsigned."],
    ["restore cancelled", op((w) => w.restoreArchive("arc-welcome")), (c) => c.answer("restore_archive", null), null],
    ["caption", op((w) => w.setAssetCaption("photo", "  A   title ", "d")), (c) => c.answer("update_archive_asset_meta", photo),
     "Title and description saved. They print on the certificate."],
    ["delete", op((w) => w.deleteAsset("photo")), (c) => {
      c.answer("delete_archive_asset", null);
      c.refuse("update_archive_tags", "The tag file could not be written.");
    }, "Removed from this Archive."],
    ["Archive label", op((w) => w.renameArchive("arc-welcome", { name: "Trips", description: "", accent: "", fields: [] })),
     (c) => c.answer("update_archive", archive("arc-welcome", "Trips")), "Archive label saved."],
    ["folder chosen", op((w) => w.chooseArchiveFolder("arc-welcome")),
     (c) => c.answer("choose_archive_folder_for", archive("arc-welcome", "Welcome", { storagePath: "/media/u/USB" })),
     "Moved Welcome to /media/u/USB. Every Quorvaneed package was copied, checked against its digest, and removed from the old folder."],
    ["folder chosen without a path", op((w) => w.chooseArchiveFolder("arc-welcome")),
     (c) => c.answer("choose_archive_folder_for", archive("arc-welcome", "Welcome")),
     "Moved Welcome. Every Quorvaneed package was copied, checked against its digest, and removed from the old folder."],
    ["folder dialog cancelled", op((w) => w.chooseArchiveFolder("arc-welcome")), (c) => c.answer("choose_archive_folder_for", null), null],
    ["back to this computer", op((w) => w.useDefaultArchiveFolder("arc-drive")),
     (c) => c.answer("set_archive_storage", archive("arc-drive", "Film Drive")),
     "Moved Film Drive back to this computer. It holds no Quorvaneed package yet, so there was nothing to copy."],
    ["proof dialog cancelled", op((w) => w.sendProof("photo")), (c) => c.answer("export_qvrproof", null), null],
  ])("%s", async (_, run, arrange, notice) => {
    arrange(core);
    await mount();
    const listings = core.callsOf("list_local_archive").length;
    const outcome = await settle(() => run(ws.current()));
    expect(outcome.refused).toBeUndefined();
    expect(ws.current().notice).toBe(notice);
    expect(ws.current().archiveMove).toBeNull();
    if (notice === null) expect(core.callsOf("list_local_archive").length).toBe(listings);
  });

  test.each<[string, (w: Workspace) => Promise<unknown>, Arrange, string]>([
    ["backup", op((w) => w.backupArchive("arc-welcome")), (c) => c.refuse("backup_archive", ""), "The backup could not be saved."],
    ["backup with the core's text", op((w) => w.backupAsset("photo")),
     (c) => c.refuse("backup_archive_asset", "The backup folder is full."), "The backup folder is full."],
    ["restore", op((w) => w.restoreArchive("arc-welcome")), (c) => c.refuse("restore_archive", ""), "The backup could not be restored."],
    ["folder move", op((w) => w.chooseArchiveFolder("arc-welcome")), (c) => c.refuse("choose_archive_folder_for", " "),
     "The Archive could not be moved."],
    ["move back", op((w) => w.useDefaultArchiveFolder("arc-drive")), (c) => c.refuse("set_archive_storage", ""),
     "The Archive could not be moved."],
    ["caption", op((w) => w.setAssetCaption("photo", "t", "d")), (c) => c.refuse("update_archive_asset_meta", ""),
     "The title could not be saved."],
    ["delete", op((w) => w.deleteAsset("photo")), (c) => c.refuse("delete_archive_asset", ""), "The package could not be deleted."],
    ["Archive label", op((w) => w.renameArchive("arc-welcome", { name: "x", description: "", accent: "", fields: [] })),
     (c) => c.refuse("update_archive", ""), "The Archive could not be saved."],
    ["Archive in a library", op((w) => w.addArchiveInLibrary("x", "lib-home")), (c) => c.refuse("create_archive", ""),
     "The Archive could not be saved."],
    ["tags", op((w) => w.setAssetTags("photo", ["a"])), (c) => c.refuse("update_archive_tags", "The tag file is locked."),
     "The tag file is locked."],
    ["proof", op((w) => w.sendProof("photo")), (c) => c.refuse("export_qvrproof", "No signing key."), "No signing key."],
  ])("a failure of %s is passed to the caller", async (_, run, arrange, text) => {
    arrange(core);
    await mount();
    expect(await settle(() => run(ws.current()))).toEqual({ refused: text });
    expect([ws.current().notice, ws.current().archiveMove]).toEqual([null, null]);
  });

  test("a backup of an Archive or a file whose drive is away is refused before its folder is asked for", async () => {
    catalogue = catalogueOf([{ ...film, archiveId: "arc-drive" }], [archive("arc-welcome", "Welcome"),
      archive("arc-drive", "Film Drive", { storagePath: "/media/u/Film", driveOnline: false })]);
    await mount();
    for (const run of [op((w) => w.backupArchive("arc-drive")), op((w) => w.backupAsset("film"))]) {
      expect(await settle(() => run(ws.current()))).toEqual({ refused: "This Archive's drive is not connected." });
    }
    expect(core.commands()).not.toContain("backup_archive");
    expect(core.commands()).not.toContain("backup_archive_asset");
  });

  test("a saved proof keeps its link and password for the asset, and leaves the notice to the command list", async () => {
    const exported = { path: "/p.qvrproof", unlockKey: "k-1", link: "https://x/open/#k-1", mediaSha256: "ab",
                       opensInBrowser: true, ownerAddress: "0x1" };
    core.answer("export_qvrproof", exported);
    await mount();
    const outcome = await settle(() => ws.current().sendProof("photo"));
    expect(ws.current().exports.photo).toEqual({ ...exported, note: outcome.value && (outcome.value as { note: unknown }).note });
    expect(ws.current().exports.photo.unlockKey).toBe("k-1");
    expect(ws.current().notice).toBeNull();
  });

  test("tags are set normalised; the asset's entry is taken from the answer and the others are kept", async () => {
    core.answer("read_archive_tags", JSON.stringify({ photo: ["old"], film: ["x"] }));
    core.answer("update_archive_tags", JSON.stringify({ photo: ["trip", "sea"], film: ["y"] }));
    await mount();
    await until(() => ws.tags().counts.size > 0, "tags");
    await settle(() => ws.current().setAssetTags("photo", ["#Trip", " sea "]));
    expect(core.callsOf("update_archive_tags")).toEqual([{ assetId: "photo", tags: ["trip", "sea"], merge: false }]);
    const tags = ws.tags();
    expect([tags.get("photo"), tags.get("film"), Object.fromEntries(tags.counts)]).toEqual([["trip", "sea"], ["x"],
                                                                                          { x: 1, trip: 1, sea: 1 }]);
  });

  test("a new collection goes into the scoped library and becomes the scope", async () => {
    core.answer("create_collection", { id: "col-new", name: "Trips", createdAt: "t", libraryId: "lib-home", fields: [] });
    await mount();
    await settle(async () => ws.current().setLibrary("lib-home"));
    expect(await settle(() => ws.current().addCollection("Trips"))).toEqual({ value: "col-new" });
    expect(core.callsOf("create_collection")).toEqual([{ name: "Trips", libraryId: "lib-home" }]);
    expect([ws.current().collectionId, ws.current().archiveId]).toEqual(["col-new", "all"]);
  });

  test("an Archive added in a library resets the scope to that library", async () => {
    core.answer("create_archive", archive("arc-new", "Trips"));
    await mount();
    await settle(async () => ws.current().setArchive("arc-drive"));
    expect(await settle(() => ws.current().addArchiveInLibrary("Trips", "lib-home"))).toEqual({ value: "arc-new" });
    expect([ws.current().libraryId, ws.current().archiveId, ws.current().collectionId]).toEqual(["lib-home", "all", "all"]);
  });
});

describe("moves", () => {
  test("a file move across drives follows its events and ends with its notice", async () => {
    core.answer("move_assets_to_archive", [film], 200);
    await mount();
    let done: Promise<unknown> = Promise.resolve();
    await settle(async () => {
      done = ws.current().moveAssetToArchive("film", "arc-drive");
    });
    expect(ws.current().moves.film).toEqual({ filename: "film.mov", target: "Film Drive", step: "starting", copied: 0, total: 4096 });
    expect(ws.current().notice).toBe("Moving film.mov and its Quorvaneed package to Film Drive…");
    await emit("asset-move-progress", { assetId: "film", filename: "film.mov", step: "copying", copied: 1024, total: 4096 });
    await emit("asset-move-progress", { assetId: "other", filename: "x", step: "copying", copied: 1, total: 2 });
    await until(() => ws.current().moves.film?.step === "copying", "the copying step");
    expect(ws.current().moves.film.copied).toBe(1024);
    expect(Object.keys(ws.current().moves)).toEqual(["film"]);
    // A second request while the first runs does nothing.
    await settle(() => ws.current().moveAssetToArchive("film", "arc-drive"));
    expect(core.callsOf("move_assets_to_archive")).toHaveLength(1);
    await settle(() => done);
    expect(ws.current().moves).toEqual({});
    expect(ws.current().notice).toBe(
      "Moved film.mov to Film Drive. The Quorvaneed package was copied, checked against its digest, and removed from the old folder.");
  });

  test.each<[string, Archive[], string, Arrange, string]>([
    ["an Archive not in the catalogue", [archive("arc-welcome", "Welcome")], "arc-gone", () => undefined,
     "The Archive is not in this library."],
    ["a disconnected drive", [archive("arc-welcome", "Welcome"), archive("arc-x", "USB", { driveOnline: false })], "arc-x",
     () => undefined, "USB is on a drive that is not connected. Connect it, then move the file."],
    ["a read-only drive", [archive("arc-welcome", "Welcome"), archive("arc-x", "USB", { storageWritable: false })], "arc-x",
     () => undefined, READ_ONLY_DRIVE],
    ["a refusal of the core", [archive("arc-welcome", "Welcome"), archive("arc-x", "Other")], "arc-x",
     (c) => c.refuse("move_assets_to_archive", "The disk is full."), "photo.jpg stayed in Welcome. The disk is full."],
    ["a refusal without text", [archive("arc-welcome", "Welcome"), archive("arc-x", "Other")], "arc-x",
     (c) => c.refuse("move_assets_to_archive", ""), "photo.jpg stayed in Welcome. The package could not be moved."],
    // Flags read before the drive went: the core's refusal names no Archive, and here the drive is the target's.
    ["a drive gone since the listing", [archive("arc-welcome", "Welcome"), archive("arc-x", "USB")], "arc-x",
     (c) => c.refuse("move_assets_to_archive", "This Archive's drive is not connected."),
     "photo.jpg stayed in Welcome. USB is on a drive that is not connected. Connect it, then move the file."],
  ])("a move to %s fails", async (_, archives, target, arrange, text) => {
    catalogue = catalogueOf([{ ...photo, filename: "photo.jpg" }], archives);
    arrange(core);
    await mount();
    expect(await settle(() => ws.current().moveAssetToArchive("photo", target))).toEqual({ refused: text });
    expect(ws.current().moves).toEqual({});
  });

  test("a move within one drive has the short texts", async () => {
    catalogue = catalogueOf([photo], [archive("arc-welcome", "Welcome"), archive("arc-b", "Trips")]);
    core.answer("move_assets_to_archive", [photo]);
    await mount();
    await settle(() => ws.current().moveAssetToArchive("photo", "arc-b"));
    expect(ws.current().notice).toBe("Moved beach.jpg to Trips.");
  });

  test("Archive move events apply only while a folder move runs", async () => {
    core.answer("choose_archive_folder_for", archive("arc-welcome", "Welcome", { storagePath: "/mnt/usb" }), 200);
    await mount();
    await emit("archive-move-progress", { archiveId: "arc-welcome", name: "Welcome", filename: "a", step: "copying", done: 0, total: 2 });
    await settle(async () => undefined);
    expect(ws.current().archiveMove).toBeNull();
    let done: Promise<unknown> = Promise.resolve();
    await settle(async () => {
      done = ws.current().chooseArchiveFolder("arc-welcome");
    });
    // Nothing moves while the folder is being chosen.
    expect(ws.current().archiveMove).toEqual({ archiveId: "arc-welcome", name: "Welcome", filename: "", step: CHOOSING_A_FOLDER,
                                               done: 0, total: 0 });
    const progress = { archiveId: "arc-welcome", name: "Welcome", filename: "a.jpg", step: "copying", done: 1, total: 2 };
    await emit("archive-move-progress", progress);
    await until(() => ws.current().archiveMove?.step === "copying", "the copying step");
    expect(ws.current().archiveMove).toEqual(progress);
    await emit("archive-move-progress", { ...progress, step: "done" });
    await until(() => ws.current().archiveMove === null, "the done step");
    await settle(() => done);
    expect(ws.current().archiveMove).toBeNull();
  });
});

describe("dropped files", () => {
  test("on /archive they go to the queue; on a proof page they are the suspect; elsewhere nothing", async () => {
    core.answer("inspect_media", { filename: "a.jpg", byteSize: 10, mediaKind: "image", mimeType: "image/jpeg", localPath: "/a.jpg" });
    core.refuse("seal_media_file", "stop here");
    const suspects: unknown[] = [];
    const listen = (event: Event) => suspects.push((event as CustomEvent).detail);
    window.addEventListener("quorvane-suspect-drop", listen);
    try {
      await mount("/archive");
      await emit("zd-drag-enter", { count: 1 });
      await until(() => ws.current().dragging === 1, "the drag");
      await emit("zd-drag-drop", { paths: ["/a.jpg"] });
      await until(() => ws.current().queue.length === 1, "the queued file");
      expect(ws.current().dragging).toBeNull();

      await ws.go("/proof-studio");
      await emit("zd-drag-drop", { paths: ["/b.jpg"] });
      await emit("zd-drag-drop", { paths: [] });
      expect(suspects).toEqual([{ paths: ["/b.jpg"] }]);

      await ws.go("/certificate");
      await emit("zd-drag-enter", { count: 2 });
      await emit("zd-drag-drop", { paths: ["/c.jpg"] });
      await settle(async () => undefined);
      expect([suspects.length, ws.current().queue.length, ws.current().dragging]).toEqual([1, 1, null]);
    } finally {
      window.removeEventListener("quorvane-suspect-drop", listen);
    }
  });
});
