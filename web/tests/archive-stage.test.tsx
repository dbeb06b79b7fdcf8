import { act } from "react";
import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import { gridRows, scrollTopFor } from "../src/archive/geometry";
import type { Asset } from "../src/data/types";
import { buttonNamed, click, one, setText, texts, unmount } from "./archiveHarness";
import { archive, asset, collection, HASH, library, snapshot } from "./archiveFixtures";
import { location, measureScrollArea, mountStage, updateStage } from "./archiveStageHarness";
import { FakeCore } from "./fakeCore";
import { fakeWorkspace, workspaceTags } from "./fakeWorkspace";
import { removeBridge, until } from "./harness";

const JPEG = "data:image/jpeg;base64,AAAA";

const catalogue = snapshot({
  libraries: [library("lib", { name: "Court" })],
  collections: [collection("c1", "lib"), collection("c2", "lib"), collection("c9", undefined)],
  archives: [
    archive("a1", "c1", { name: "Exhibits", accent: "#D4A84B", description: "Filed with the court" }),
    archive("a2", "c2", { name: "Empty one", accent: "url(x)" }),
    archive("a3", "c9", { name: "Loose", driveOnline: false, storagePath: "/media/ann/USB/Loose" }),
  ],
  assets: [
    asset("x1", "2026-10-27T10:00:00.000Z", { archiveId: "a1", filename: "scene.jpg", thumbnailDataUrl: JPEG, byteSize: 1048576 }),
    asset("x2", "2026-10-26T10:00:00.000Z", {
      archiveId: "a1",
      filename: "brief.pdf",
      mediaKind: "pdf",
      thumbnailDataUrl: "javascript:alert(1)",
      byteSize: 524288,
      sealStatus: "anchored-polygon",
      anchorReference: HASH,
    }),
    asset("x3", "2026-09-30T10:00:00.000Z", { archiveId: "a3", collectionId: "c9", filename: "take.wav", mediaKind: "audio", byteSize: 1048576, durationSeconds: 61.4, anchorReference: HASH }),
  ],
});

afterEach(async () => {
  await unmount();
  removeBridge();
});

describe("library level", () => {
  const workspace = () => fakeWorkspace({ snapshot: catalogue, ready: true, libraryId: "lib" });

  test("title, line and one card per Archive, then New Archive", async () => {
    await mountStage(workspace(), "/archive?library=lib");
    expect(one("h1").textContent).toBe("Court");
    expect(one(".archive-line").textContent).toBe("2 Archives · 2 files · pick an Archive to open it");
    expect(texts(".archive-card-name")).toEqual(["Exhibits", "Empty one"]);
    expect(texts(".archive-card-count")).toEqual(["2 files", "0 files"]);
    expect(one(".archive-card-empty").textContent).toBe("Empty. Open it to Quorvane files.");
    // Only the checked thumbnail and accent reach the page.
    const cells = [...document.querySelectorAll(".archive-mosaic-cell")];
    expect(cells.map((c) => c.querySelector("img")?.getAttribute("src") ?? c.textContent)).toEqual([JPEG, "PDF"]);
    const cards = [...document.querySelectorAll<HTMLElement>("article.archive-card")];
    expect(cards.map((c) => c.style.borderTopColor)).toEqual(["rgb(212, 168, 75)", ""]);
    expect(buttonNamed("New Archive")).toBeTruthy();
  });

  test("opening a card goes to the Archive's address, which is applied", async () => {
    const first = workspace();
    await mountStage(first, "/archive?library=lib");
    await click(buttonNamed("Open Exhibits"));
    expect(location).toBe("/archive?archive=a1");
    expect(first.setArchive).toHaveBeenCalledWith("a1");
  });

  test("an Archive that moves shows its status and cannot be moved again; failures go to the notice", async () => {
    const ws = fakeWorkspace({
      snapshot: catalogue,
      ready: true,
      libraryId: "lib",
      archiveMove: { archiveId: "a1", name: "Exhibits", filename: "scene.jpg", step: "copying", done: 1, total: 3 },
      backupArchive: vi.fn(async () => Promise.reject("The drive is full.")),
      restoreArchive: vi.fn(async () => Promise.reject(new Error(""))),
    });
    await mountStage(ws, "/archive?library=lib");
    expect(one(".archive-move-status").textContent).toBe("Moving 2 of 3 · scene.jpg");
    const moves = [...document.querySelectorAll("button")].filter((b) => b.textContent === "Move Archive");
    expect(moves.map((b) => b.disabled)).toEqual([true, false]);
    await click(moves[1]);
    expect(ws.requestArchiveSettings).toHaveBeenCalledWith("a2");
    await click(buttonNamed("Backup"));
    await click(buttonNamed("Restore"));
    expect(ws.setNotice).toHaveBeenCalledWith("The drive is full.");
    expect(ws.setNotice).toHaveBeenCalledWith("The backup could not be restored.");
  });

  test("storage block of an Archive on this computer and on a drive", async () => {
    await mountStage(fakeWorkspace({ snapshot: catalogue, ready: true, libraryId: "unshelved" }), "/archive?library=unshelved");
    const block = one(".archive-storage").textContent;
    expect(block).toContain("USB");
    expect(block).toContain("Not connected");
    expect(block).toContain("In “ZizaroduDava Archive” inside that directory");
    expect(one(".archive-storage-path").getAttribute("title")).toBe("/media/ann/USB/Loose");
  });
});

describe("a new Archive keeps what its sheet holds", () => {
  let core: FakeCore;
  beforeEach(() => {
    core = new FakeCore(null).answer("archive_location", "/home/ann/.local/share/com.quorvane.file/archive");
  });

  async function fillAndSave(description: string, swatch: string | null) {
    await click(buttonNamed("New Archive"));
    expect(one("h2").textContent).toBe("New Archive");
    await setText(one("input[name=name]"), "Depositions");
    await setText(one("textarea[name=description]"), description);
    if (swatch !== null) await click(buttonNamed(swatch));
    await click(buttonNamed("Save"));
  }

  test("description and accent are stored after the Archive is made", async () => {
    core.answer("update_archive", (args: Record<string, unknown>) => ({ id: args.archiveId }));
    const ws = fakeWorkspace({ snapshot: catalogue, ready: true, libraryId: "lib" });
    await mountStage(ws, "/archive?library=lib");
    await fillAndSave("Witnesses", "#2D4657");
    expect(ws.addArchiveInLibrary).toHaveBeenCalledWith("Depositions", "lib");
    expect(core.callsOf("update_archive")).toEqual([
      { archiveId: "new-archive", name: "Depositions", description: "Witnesses", accent: "#2D4657", collectionId: null, fields: [] },
    ]);
    expect(ws.reload).toHaveBeenCalled();
    expect(document.querySelector("[role=dialog]")).toBeNull();
  });

  test("a bare new Archive needs no second call; Unshelved gives no library", async () => {
    const ws = fakeWorkspace({ snapshot: catalogue, ready: true, libraryId: "unshelved" });
    await mountStage(ws, "/archive?library=unshelved");
    await fillAndSave("", null);
    expect(ws.addArchiveInLibrary).toHaveBeenCalledWith("Depositions", null);
    expect(core.callsOf("update_archive")).toEqual([]);
    expect(document.querySelector("[role=dialog]")).toBeNull();
  });

  test("a failed label store keeps the sheet on the new Archive, so saving again edits it", async () => {
    core.refuse("update_archive", "");
    const ws = fakeWorkspace({ snapshot: catalogue, ready: true, libraryId: "lib" });
    await mountStage(ws, "/archive?library=lib");
    await fillAndSave("Witnesses", null);
    expect(one("[role=alert]").textContent).toBe("The Archive could not be saved.");
    expect(one("h2").textContent).toBe("Edit Archive");
    await click(buttonNamed("Save"));
    expect(ws.addArchiveInLibrary).toHaveBeenCalledTimes(1);
    expect(ws.renameArchive).toHaveBeenCalledWith("new-archive", {
      name: "Depositions",
      description: "Witnesses",
      accent: "#00D26A",
      fields: [],
    });
    expect(document.querySelector("[role=dialog]")).toBeNull();
  });

  test("Rename edits the Archive; a refusal stays in the sheet", async () => {
    const ws = fakeWorkspace({
      snapshot: catalogue,
      ready: true,
      libraryId: "lib",
      renameArchive: vi.fn(async () => Promise.reject("Name the Archive.")),
    });
    await mountStage(ws, "/archive?library=lib");
    await click(document.querySelectorAll<HTMLButtonElement>(".archive-card-actions button")[0]);
    expect(one<HTMLInputElement>("input[name=name]").value).toBe("Exhibits");
    await click(buttonNamed("Save"));
    expect(ws.renameArchive).toHaveBeenCalledWith("a1", expect.objectContaining({ name: "Exhibits", accent: "#D4A84B" }));
    expect(one("[role=alert]").textContent).toBe("Name the Archive.");
    expect(buttonNamed("Save").disabled).toBe(false);
  });
});

describe("Archive level", () => {
  test("title, line, status, chips and messages", async () => {
    const ws = fakeWorkspace({
      snapshot: catalogue,
      ready: true,
      libraryId: "lib",
      archiveId: "a1",
      visible: catalogue.assets.slice(0, 2),
      filter: "pdf",
      tagFilter: "smith",
      queue: [
        { id: "q1", name: "big.mov", size: 1, kind: "video", state: "too-large", step: "", read: 0 },
        { id: "q2", name: "ok.mov", size: 1, kind: "video", state: "sealed", step: "", read: 0 },
      ],
      notice: "Backup saved.",
    });
    await mountStage(ws, "/archive?archive=a1", workspaceTags({ x1: ["court", "smith"], x2: ["smith"] }));
    expect(one("h1").textContent).toBe("Court / Exhibits");
    expect(one("h1 a").getAttribute("href")).toBe("/archive?library=lib");
    expect(one(".archive-line").textContent).toBe("2 Quorvaneed · 1.50 MB on this computer");
    // The open Archive's own counts: the loose Archive's recording is not among them.
    expect(texts(".archive-status span")).toEqual(["Quorvaneed — Local 1", "Pending Anchor 0", "Anchored 1", "Failed 1"]);
    expect(texts("[aria-label=Filter] button")).toEqual(["All 2", "Photos 1", "Videos 0", "Audio 0", "PDFs 1", "Documents 0"]);
    // Nothing is offered that hashes a file in the page but never seals it.
    expect(document.body.textContent).not.toContain("Sample media for QA");
    expect(one("[aria-label=Filter] [aria-pressed=true]").textContent).toBe("PDFs 1");
    expect(texts("[aria-label=Tags] button")).toEqual(["#smith 2", "#court 1"]);
    await click(buttonNamed("#smith 2"));
    await click(buttonNamed("#court 1"));
    await click(buttonNamed("Videos 0"));
    expect(vi.mocked(ws.setTagFilter).mock.calls).toEqual([[null], ["court"]]);
    expect(ws.setFilter).toHaveBeenCalledWith("video");
    expect(one(".archive-notice").textContent).toBe("Backup saved.");
    await click(buttonNamed("Timeline"));
    expect(ws.setView).toHaveBeenCalledWith("timeline");
    vi.mocked(ws.pickFiles).mockRejectedValueOnce("receiving on a closed channel");
    await click(buttonNamed("Choose files…"));
    expect(ws.pickFiles).toHaveBeenCalled();
    await until(() => vi.mocked(ws.setNotice).mock.calls.some(([notice]) => notice === "receiving on a closed channel"),
                "the failure notice");
  });

  test.each([
    [{ ready: false }, "Libraries", ["Preparing Quorvaneed packages…"]],
    [{ ready: true, error: "The Archive could not be opened." }, "Libraries", ["The Archive could not be opened.", "This Archive is empty."]],
    [{ ready: true, snapshot: catalogue, visible: [] }, "Libraries", ["Nothing in this Archive matches that search."]],
    [{ ready: true, snapshot: catalogue, archiveId: "a3", visible: [] }, "Loose", ["Nothing in this Archive matches that search."]],
  ])("messages of %j", async (state, title, messages) => {
    await mountStage(fakeWorkspace(state), "/archive?asset=none");
    expect(one("h1").textContent).toBe(title);
    expect(texts(".archive-message")).toEqual(messages);
  });

  test.each([
    [0, "Release to add files to the Quorvane queue"],
    [1, "Release to add 1 file to the Quorvane queue"],
    [1200, "Release to add 1,200 files to the Quorvane queue"],
  ])("dragging %d paths", async (dragging, text) => {
    await mountStage(fakeWorkspace({ dragging }), "/archive");
    expect(one(".archive-drag strong").textContent).toBe(text);
  });
});

function many(count: number): Asset[] {
  // Newest first, 40 a day, so months and days both hold many files.
  const start = Date.UTC(2026, 11, 1, 12);
  return Array.from({ length: count }, (_, i) =>
    asset(`n${i}`, new Date(start - Math.floor(i / 40) * 86_400_000 - (i % 40) * 1000).toISOString(), {
      thumbnailDataUrl: JPEG,
      filename: `n${i}.jpg`,
    }),
  );
}

async function scrollTo(top: number) {
  const area = one(".archive-scroll");
  Object.defineProperty(area, "scrollTop", { configurable: true, writable: true, value: top });
  await act(async () => {
    area.dispatchEvent(new Event("scroll"));
  });
}

describe("virtualised rows", () => {
  let restore: () => void;
  beforeEach(() => {
    restore = measureScrollArea(1000, 800);
  });
  afterEach(() => restore());

  test("as many tile elements with 100,000 files as with 2,000, at the top and deep down", async () => {
    const counts: number[] = [];
    for (const count of [2000, 100_000]) {
      const files = many(count);
      await mountStage(fakeWorkspace({ ready: true, snapshot: snapshot({ assets: files }), visible: files }), "/archive");
      counts.push(document.querySelectorAll(".archive-tile").length);
      await scrollTo(50_000);
      counts.push(document.querySelectorAll(".archive-tile").length);
      expect(document.querySelector("#asset-n0")).toBeNull();
      expect(document.querySelectorAll("img[loading=lazy][decoding=async]").length).toBe(
        document.querySelectorAll(".archive-tile").length,
      );
    }
    // 1000 px: 4 columns of 198 px rows, drawn over 800 px plus 600 px either side.
    expect(counts[0]).toBeGreaterThan(0);
    expect(counts[0]).toBeLessThanOrEqual(4 * Math.ceil(1400 / 198) + 4);
    expect(counts[2]).toBe(counts[0]);
    expect(counts[3]).toBe(counts[1]);
  });

  test("nothing is drawn before the width is known", async () => {
    restore();
    restore = measureScrollArea(0, 0);
    const files = many(50);
    await mountStage(fakeWorkspace({ ready: true, snapshot: snapshot({ assets: files }), visible: files }), "/archive");
    expect(one<HTMLElement>(".archive-canvas").style.height).toBe("0px");
    expect(document.querySelectorAll(".archive-tile")).toHaveLength(0);
  });

  test("the file of the address is scrolled to, 40 px above its row", async () => {
    const files = many(2000);
    await mountStage(fakeWorkspace({ ready: true, snapshot: snapshot({ assets: files }), visible: files }), "/archive?asset=n1500");
    const expected = scrollTopFor(gridRows(files, 4, 198), "n1500");
    expect(expected).toBeGreaterThan(10_000);
    expect(one(".archive-scroll").scrollTop).toBe(expected);
    expect(document.querySelector("#asset-n1500")).not.toBeNull();
  });

  test("another Archive opens at its top, not where the last one was left", async () => {
    const files = many(2000);
    const open = (archiveId: string) =>
      fakeWorkspace({ ready: true, snapshot: snapshot({ assets: files }), visible: files, archiveId });
    await mountStage(open("a1"), "/archive");
    await scrollTo(5_000);
    await updateStage(open("a1"));
    expect(one(".archive-scroll").scrollTop).toBe(5_000);
    await updateStage(open("a2"));
    expect(one(".archive-scroll").scrollTop).toBe(0);
    expect(document.querySelector("#asset-n0")).not.toBeNull();
  });

  // The first screen holds the newest files of the whole catalogue: the tiles of everything, or of the address's
  // Archive, start as the whole catalogue's will; counts wait for it, and a file's address waits for it whole.
  test.each([
    ["/archive", ["x1", "x2", "x3"]],
    ["/archive?archive=a3", ["x3"]],
    ["/archive?asset=x1", []],
    ["/archive?library=lib", []],
  ])("before the whole catalogue, %s shows the first screen's tiles %j without counts", async (path, tiles) => {
    const waiting = fakeWorkspace({ ready: false, firstScreen: catalogue });
    await mountStage(waiting, path);
    const shown = [...document.querySelectorAll(".archive-tile .archive-hit")].map((hit) => hit.id.slice("asset-".length));
    expect(shown).toEqual(tiles);
    if (tiles.length > 0) {
      expect(texts(".archive-month-label")).not.toHaveLength(0);
      expect(texts(".archive-month-count")).toEqual([]);
      expect(texts(".archive-message")).toEqual(["Preparing Quorvaneed packages…"]);
    }
  });

  test("the first screen gives way to the whole catalogue", async () => {
    await mountStage(fakeWorkspace({ ready: false, firstScreen: snapshot({ assets: catalogue.assets.slice(0, 1) }) }), "/archive");
    expect(document.querySelectorAll(".archive-tile")).toHaveLength(1);
    await updateStage(fakeWorkspace({ ready: true, snapshot: catalogue, visible: catalogue.assets }));
    expect(document.querySelectorAll(".archive-tile")).toHaveLength(3);
    expect(texts(".archive-month-count")).toEqual(["2 files", "1 file"]);
  });

  test("timeline day rows show the strip count and a button for the rest", async () => {
    const files = many(45);
    const ws = fakeWorkspace({ ready: true, snapshot: snapshot({ assets: files }), visible: files, view: "timeline" });
    await mountStage(ws, "/archive");
    // 998 px: (998 - 170) / 132 = 6 files a day.
    expect(document.querySelectorAll(".archive-day")).toHaveLength(2);
    expect(document.querySelectorAll(".archive-day")[0].querySelectorAll(".archive-hit")).toHaveLength(6);
    expect(texts(".archive-day-title")).toEqual(["Archive · 40 files", "Archive · 5 files"]) // no collection in the snapshot;
    await click(buttonNamed("+34"));
    expect(ws.select).toHaveBeenCalledWith("n6");
  });
});

describe("tiles and the tile menu", () => {
  let restore: () => void;
  beforeEach(() => {
    restore = measureScrollArea(1000, 800);
  });
  afterEach(() => restore());

  const state = (overrides = {}) =>
    fakeWorkspace({ ready: true, snapshot: catalogue, visible: catalogue.assets, selectedId: "x2", ...overrides });

  test("a tile's labels, badge, status dot, page look and move overlay", async () => {
    await mountStage(
      state({ moves: { x1: { filename: "scene.jpg", target: "Loose", step: "copying", copied: 50, total: 200 } } }),
      "/archive",
    );
    const pdf = one("#asset-x2");
    expect(pdf.getAttribute("aria-label")).toBe("brief.pdf · Anchored — Polygon");
    expect(pdf.getAttribute("aria-pressed")).toBe("true");
    expect(pdf.querySelector("img")).toBeNull(); // the unsafe thumbnail is not used
    expect(pdf.querySelector(".archive-face-page")).not.toBeNull();
    expect(one("#asset-x3 .archive-badge").textContent).toBe("1:01");
    expect(one("#asset-x3 .archive-dot").getAttribute("title")).toBe("Pending Anchor");
    expect(one("#asset-x3 .archive-dot").className).toContain("archive-dot-pending");
    expect(one("#asset-x1 .archive-busy").textContent).toBe("Moving 25%");
    expect(texts(".archive-tile-line")).toEqual(["1 MB · Quorvaneed — Local", "512 KB · Anchored — Polygon", "1 MB · Pending Anchor"]);
    expect(texts(".archive-month-label")).toEqual(["October 2026", "September 2026"]);
  });

  test("one menu at a time; Escape, a press outside and a scroll the user makes close it", async () => {
    const ws = state();
    await mountStage(ws, "/archive");
    await click(buttonNamed("Actions for scene.jpg"));
    expect(ws.select).toHaveBeenCalledWith("x1");
    expect(one("[role=menu]").getAttribute("aria-label")).toBe("scene.jpg actions");
    expect(one(".archive-tile:has([role=menu])").className).toContain("archive-tile-selected");

    await act(async () => buttonNamed("Actions for take.wav").dispatchEvent(new MouseEvent("mousedown", { bubbles: true })));
    await click(buttonNamed("Actions for take.wav"));
    expect(texts("[role=menu]").length).toBe(1);
    expect(one("[role=menu]").getAttribute("aria-label")).toBe("take.wav actions");

    await act(async () => one("[role=menu]").dispatchEvent(new MouseEvent("mousedown", { bubbles: true })));
    expect(document.querySelector("[role=menu]")).not.toBeNull();
    await act(async () => document.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape" })));
    expect(document.querySelector("[role=menu]")).toBeNull();

    await click(buttonNamed("Actions for take.wav"));
    await act(async () => document.body.dispatchEvent(new MouseEvent("mousedown", { bubbles: true })));
    expect(document.querySelector("[role=menu]")).toBeNull();

    await click(buttonNamed("Actions for take.wav"));
    await click(buttonNamed("Actions for take.wav"));
    expect(document.querySelector("[role=menu]")).toBeNull();

    // A scroll the page makes (a click's scroll into view, a notice above the files) leaves it open; the user's
    // wheel, touch or scroll key outside it closes it, and a wheel over its own list does not.
    await click(buttonNamed("Actions for take.wav"));
    await scrollTo(10);
    expect(document.querySelector("[role=menu]")).not.toBeNull();
    await act(async () => one("[role=menu]").dispatchEvent(new WheelEvent("wheel", { bubbles: true })));
    expect(document.querySelector("[role=menu]")).not.toBeNull();
    await act(async () => one(".archive-scroll").dispatchEvent(new WheelEvent("wheel", { bubbles: true })));
    expect(document.querySelector("[role=menu]")).toBeNull();
    for (const userScroll of [
      () => one(".archive-scroll").dispatchEvent(new Event("touchmove", { bubbles: true })),
      () => buttonNamed("Actions for take.wav").dispatchEvent(new KeyboardEvent("keydown", { key: "PageDown", bubbles: true })),
    ]) {
      await click(buttonNamed("Actions for take.wav"));
      await act(async () => userScroll());
      expect(document.querySelector("[role=menu]")).toBeNull();
    }
  });

  test("Move to Archive lists every Archive, disabling the file's own and a disconnected one", async () => {
    const ws = state({ moveAssetToArchive: vi.fn(async () => Promise.reject("x1.jpg stayed in Exhibits. Disk full.")) });
    await mountStage(ws, "/archive");
    await click(buttonNamed("Actions for scene.jpg"));
    await click(buttonNamed("Move to Archive"));
    const targets = [...document.querySelectorAll<HTMLButtonElement>(".archive-menu-targets button")];
    expect(targets.map((b) => [b.textContent, b.disabled])).toEqual([
      ["Court / Exhibits", true],
      ["Court / Empty one", false],
      ["Loose · drive not connected", true],
    ]);
    await click(targets[1]);
    expect(ws.moveAssetToArchive).toHaveBeenCalledWith("x1", "a2");
    expect(document.querySelector("[role=menu]")).toBeNull();
    expect(ws.setNotice).toHaveBeenCalledWith("x1.jpg stayed in Exhibits. Disk full.");
  });

  // A file sealed meanwhile puts the open menu's tile in another row: the menu stays as the user left it.
  test("an open menu and its list of Archives stay as the catalogue changes under them", async () => {
    await mountStage(state(), "/archive");
    await click(buttonNamed("Actions for scene.jpg"));
    await click(buttonNamed("Move to Archive"));
    const newer = asset("x0", "2026-10-28T10:00:00.000Z", { archiveId: "a1", filename: "newer.jpg" });
    const grown = { ...catalogue, assets: [newer, ...catalogue.assets] };
    await updateStage(state({ snapshot: grown, visible: grown.assets }));
    expect(one("[role=menu]").getAttribute("aria-label")).toBe("scene.jpg actions");
    expect(buttonNamed("Move to Archive").getAttribute("aria-expanded")).toBe("true");
    expect(texts(".archive-menu-targets button")).toHaveLength(3);
  });

  test("the other actions close the menu and reach the workspace", async () => {
    const ws = state({
      moves: { x3: { filename: "take.wav", target: "Exhibits", step: "starting", copied: 0, total: 10 } },
      backupAsset: vi.fn(async () => Promise.reject({})),
    });
    await mountStage(ws, "/archive");
    await click(buttonNamed("Actions for take.wav"));
    expect(buttonNamed("Moving…").disabled).toBe(true);
    await click(buttonNamed("Add title & description"));
    expect(ws.requestCaption).toHaveBeenCalledWith("x3");
    await click(buttonNamed("Actions for take.wav"));
    await click(buttonNamed("Delete"));
    expect(ws.requestDelete).toHaveBeenCalledWith("x3");
    await click(buttonNamed("Actions for take.wav"));
    await click(buttonNamed("Backup"));
    expect(ws.backupAsset).toHaveBeenCalledWith("x3");
    expect(ws.setNotice).toHaveBeenCalledWith("The backup could not be saved.");
    expect(document.querySelector("[role=menu]")).toBeNull();
    await updateStage(state());
  });
});
