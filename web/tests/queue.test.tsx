import { act } from "react";
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, test, vi } from "vitest";
import type { Asset, Snapshot } from "../src/data/types";
import { sealQueue, type QueueTarget } from "../src/queue/sealQueue";
import { initialWorkspaceState } from "../src/workspace/initialState";
import { WorkspaceStore } from "../src/workspace/store";
import { READ_ONLY_DRIVE } from "../src/workspace/target";
import type { QueueItem } from "../src/workspace/types";
import { FakeCore, makeAsset } from "./fakeCore";
import { button, field, press, removeBridge, type, until } from "./harness";
import { KEY, signIn, startStandIn, type StandIn } from "./standIn";
import { mountWorkspace, scriptMount, settle, unmountWorkspace, type Mounted } from "./workspaceHarness";

const GIB = 1024 * 1024 * 1024;
const base = (path: string) => path.slice(path.lastIndexOf("/") + 1);
const sealedAsset = (path: string): Asset => makeAsset({ id: `sealed-${base(path)}`, filename: base(path) });

let core: FakeCore;

// The core for paths named like "/in/a.jpg" (10 bytes) and "/in/big.mov" (over its limit); each seal answers an
// asset named after its file; signing fails, so the seal stays local.
function scriptCore(sealDelay: number | ((args: Record<string, unknown>, call: number) => number) = 0) {
  core.answer("inspect_media", (args: { path: string }) => ({
    filename: base(args.path), byteSize: base(args.path).startsWith("big") ? 2 * GIB + 1 : 10,
    mediaKind: args.path.endsWith(".mov") ? "video" : "image", mimeType: "application/octet-stream", localPath: args.path,
  }));
  core.answer("seal_media_file", (args: { path: string }) => sealedAsset(args.path), sealDelay);
  core.refuse("sign_anchor_payload", "No signing key here.");
}

function queueOn(target: Partial<QueueTarget> = {}) {
  const store = new WorkspaceStore(initialWorkspaceState());
  const history: QueueItem[][] = [];
  store.subscribe(() => history.push(store.get().queue));
  let at: QueueTarget = { archiveId: "arc-welcome", collectionId: "col-general", collectionName: "General", refusal: null, ...target };
  const afterSeal = vi.fn(async (_asset: Asset, _tags: string[]) => undefined);
  const queue = sealQueue({ store, target: () => at, afterSeal });
  return {
    store, queue, history, afterSeal,
    rows: () => store.get().queue,
    retarget: (change: Partial<QueueTarget>) => {
      at = { ...at, ...change };
    },
  };
}

const states = (rows: QueueItem[]) => rows.map((row) => row.state);
const running = (rows: QueueItem[]) => rows.filter((row) => row.state === "checking" || row.state === "sealing").length;

beforeEach(() => {
  core = new FakeCore(null);
});
afterEach(() => removeBridge());

describe("the pump", () => {
  test("five files: two at once, the third starts when the first ends", async () => {
    scriptCore((_, call) => (call === 2 ? 400 : 40));
    const q = queueOn();
    await q.queue.enqueuePaths(["/in/1.jpg", "/in/2.jpg", "/in/3.jpg", "/in/4.jpg", "/in/5.jpg"]);
    expect(running(q.rows())).toBe(2);
    await vi.waitFor(() => expect(states(q.rows())).toEqual(Array(5).fill("sealed")), { timeout: 3000 });
    expect(Math.max(...q.history.map(running))).toBe(2);
    const thirdStarts = q.history.find((rows) => rows[2].state !== "queued");
    expect(states(thirdStarts ?? [])).toEqual(["sealed", "sealing", "checking", "queued", "queued"]);
    expect(core.callsOf("seal_media_file").map((a) => a.path)).toEqual(["/in/1.jpg", "/in/2.jpg", "/in/3.jpg", "/in/4.jpg", "/in/5.jpg"]);
    expect(q.rows()[0]).toMatchObject({ step: "Quorvaneed — Local", assetId: "sealed-1.jpg", read: 10 });
  });

  test("a file over its limit is too large and never reaches the core", async () => {
    scriptCore();
    const q = queueOn();
    await q.queue.enqueuePaths(["/in/big.mov"]);
    expect(q.rows()).toEqual([expect.objectContaining({ name: "big.mov", state: "too-large", step: "Too large", kind: "video",
      error: "This video is over 2 GB. The lab Quorvanes video up to 2 GB." })]);
    expect(core.commands()).toEqual(["inspect_media"]);
  });

  test("a path the core cannot inspect is a failed row without Retry", async () => {
    core.refuse("inspect_media", "Choose this file again with Open or drag it onto the window.");
    const q = queueOn();
    await q.queue.enqueuePaths(["C:\\in\\talk.MP3", "/in/"]);
    expect(q.rows()).toEqual([
      expect.objectContaining({ name: "talk.MP3", size: 0, kind: "audio", state: "failed", step: "Failed",
                                error: "Choose this file again with Open or drag it onto the window." }),
      expect.objectContaining({ name: "/in/", kind: "document", state: "failed" }),
    ]);
    expect(q.rows()[0].path).toBeUndefined();
    q.queue.retrySeal(q.rows()[0].id);
    expect(q.rows()[0].state).toBe("failed");
  });

  test("a read-only target fails every row without the core; a retry once it is writable seals", async () => {
    scriptCore();
    const q = queueOn({ refusal: READ_ONLY_DRIVE });
    await q.queue.enqueuePaths(["/in/1.jpg", "/in/2.jpg", "/in/3.jpg"]);
    expect(q.rows().map((r) => [r.state, r.error])).toEqual(Array(3).fill(["failed", READ_ONLY_DRIVE]));
    expect(core.commands()).toEqual(["inspect_media", "inspect_media", "inspect_media"]);
    q.retarget({ refusal: null });
    q.queue.retrySeal(q.rows()[1].id);
    expect(q.rows()[1]).toMatchObject({ state: "sealing", step: "Checking the file", error: undefined, read: 0 });
    await vi.waitFor(() => expect(states(q.rows())).toEqual(["failed", "sealed", "failed"]));
  });

  test.each([
    ["the core's text", "This Archive's drive is not connected.", "This Archive's drive is not connected."],
    ["no text", " ", "The file could not be Quorvaneed."],
  ])("a seal refused with %s fails the row", async (_, text, error) => {
    scriptCore();
    core.refuse("seal_media_file", text);
    const q = queueOn();
    await q.queue.enqueuePaths(["/in/1.jpg"]);
    await vi.waitFor(() => expect(q.rows()[0]).toMatchObject({ state: "failed", step: "Failed", error }));
    expect(q.afterSeal).not.toHaveBeenCalled();
  });

  test("batch tags are those of the moment a row starts", async () => {
    scriptCore(60);
    const q = queueOn();
    q.store.update(() => ({ batchTags: ["trip"] }));
    await q.queue.enqueuePaths(["/in/1.jpg", "/in/2.jpg", "/in/3.jpg"]);
    q.store.update(() => ({ batchTags: ["trip", "late"] }));
    await vi.waitFor(() => expect(q.afterSeal).toHaveBeenCalledTimes(3));
    expect(q.afterSeal.mock.calls.map(([asset, tags]) => [asset.id, tags])).toEqual([
      ["sealed-1.jpg", ["trip"]], ["sealed-2.jpg", ["trip"]], ["sealed-3.jpg", ["trip", "late"]]]);
  });

  test("without a target collection the data layer's default collection is used", async () => {
    scriptCore();
    core.answer("list_local_archive", { collections: [{ id: "c1", name: "Home" }, { id: "c2", name: "General" }] });
    const q = queueOn({ collectionId: "", collectionName: "", archiveId: null });
    await q.queue.enqueuePaths(["/in/1.jpg"]);
    await vi.waitFor(() => expect(q.rows()[0].state).toBe("sealed"));
    expect(core.callsOf("seal_media_file")).toEqual([
      { path: "/in/1.jpg", collectionId: "c2", collectionName: "General", archiveId: null }]);
  });
});

describe("cancel, retry and clear", () => {
  test("a cancelled queued row never runs; the pump skips it", async () => {
    scriptCore(80);
    const q = queueOn();
    await q.queue.enqueuePaths(["/in/1.jpg", "/in/2.jpg", "/in/3.jpg", "/in/4.jpg"]);
    q.queue.cancelSeal(q.rows()[2].id);
    expect(q.rows()[2]).toMatchObject({ state: "cancelled", step: "Cancelled" });
    await vi.waitFor(() => expect(states(q.rows())).toEqual(["sealed", "sealed", "cancelled", "sealed"]));
    expect(core.callsOf("seal_media_file").map((a) => a.path)).not.toContain("/in/3.jpg");
  });

  test("a running row whose seal fails after a cancel ends cancelled; one whose seal succeeds ends sealed", async () => {
    scriptCore(60);
    core.answer("seal_media_file", (args: { path: string }) => {
      if (args.path === "/in/1.jpg") throw "The file changed while it was read.";
      return sealedAsset(args.path);
    }, 60);
    const q = queueOn();
    await q.queue.enqueuePaths(["/in/1.jpg", "/in/2.jpg"]);
    q.queue.cancelSeal(q.rows()[0].id);
    q.queue.cancelSeal(q.rows()[1].id);
    await vi.waitFor(() => expect(states(q.rows())).toEqual(["cancelled", "sealed"]));
    expect(q.rows()[0].step).toBe("Cancelled");
  });

  test("clear finished keeps the running rows", async () => {
    scriptCore((_, call) => (call <= 3 ? 0 : 300));
    core.refuse("inspect_media", "Gone.");
    const q = queueOn();
    await q.queue.enqueuePaths(["/in/gone.jpg"]);
    scriptCore((_, call) => (call <= 2 ? 0 : 300));
    await q.queue.enqueuePaths(["/in/1.jpg", "/in/2.jpg", "/in/3.jpg", "/in/4.jpg"]);
    await vi.waitFor(() => expect(states(q.rows())).toEqual(["failed", "sealed", "sealed", "sealing", "sealing"]));
    q.queue.clearQueue();
    expect(q.rows().map((r) => r.name)).toEqual(["3.jpg", "4.jpg"]);
    // Let the running rows end here, not in the next test's core.
    await vi.waitFor(() => expect(states(q.rows())).toEqual(["sealed", "sealed"]));
  });
});

describe("anchoring through the relay", () => {
  let standIn: StandIn;
  beforeAll(async () => {
    standIn = await startStandIn();
  });
  afterAll(() => standIn.close());

  test("a local relay answer ends sealed after the four step texts", async () => {
    core = new FakeCore({ url: standIn.url, key: KEY });
    core.answer("desktop_device", { installId: "i", appVersion: "0.1.5", publicKey: `0x${"a1".repeat(20)}`, platform: "linux" });
    await signIn(standIn);
    scriptCore(20);
    core.answer("sign_anchor_payload", { assetHash: "ab".repeat(32), manifestHash: "5f".repeat(32), manifest: "{}",
      ownerSignature: `0x${"c".repeat(130)}`, ownerAddress: `0x${"d".repeat(40)}`, packageId: "sealed-1.jpg",
      sealedAt: "2026-12-14T10:00:00.000Z", mediaKind: "image", byteSize: 10 });
    standIn.script({ path: "/functions/v1/qvd-anchor", status: 500, body: { error: "Relay quota reached." } });
    const q = queueOn();
    await q.queue.enqueuePaths(["/in/1.jpg"]);
    await vi.waitFor(() => expect(q.rows()[0].state).toBe("sealed"), { timeout: 5000 });
    const steps = q.history.map((rows) => rows[0].step).filter((step, i, all) => step !== all[i - 1]);
    expect(steps).toEqual(["Queued", "Checking size", "Checking the file", "Hashing the file", "Signing the digest",
                           "Asking Polygon to anchor the digest", "Quorvaneed — Local"]);
    expect(core.commands()).not.toContain("record_pending_anchor");
  });
});

describe("the queue in the workspace", () => {
  const snapshot: Snapshot = {
    version: 2, libraries: [],
    collections: [{ id: "col-general", name: "General", createdAt: "t", fields: [] }],
    archives: [{ id: "arc-welcome", name: "Welcome", collectionId: "col-general", fields: [], createdAt: "t", sortOrder: 0,
                 driveOnline: true, storageWritable: true }],
    assets: [],
  };
  let ws: Mounted;
  afterEach(() => unmountWorkspace());

  async function mounted(): Promise<void> {
    scriptMount(core, () => snapshot);
    scriptCore(30);
    ws = await mountWorkspace("/archive");
  }

  test("after a seal the batch tags are merged and the catalogue reloaded; a failed merge shows in the notice", async () => {
    await mounted();
    core.refuse("update_archive_tags", "");
    await settle(async () => ws.current().setBatchTags(["trip"]));
    await settle(() => ws.current().enqueuePaths(["/in/1.jpg"]));
    await until(() => ws.current().notice !== null, "the notice");
    expect(ws.current().notice).toBe("The tags could not be saved.");
    expect(core.callsOf("update_archive_tags")).toEqual([{ assetId: "sealed-1.jpg", tags: ["trip"], merge: true }]);
    await until(() => core.callsOf("list_local_archive").length === 2, "the reload");
    expect(ws.current().queue[0].state).toBe("sealed");
  });

  test("the section: head line, batch tags, actions", async () => {
    await mounted();
    core.refuse("update_archive_tags", "The tag file is locked.");
    // The seal is held until the running state has been read, however slow the machine.
    let release = () => undefined as void;
    const held = new Promise<void>((resolve) => (release = resolve));
    core.answer("seal_media_file", async () => {
      await held;
      throw "Disk full.";
    });
    await settle(() => ws.current().enqueuePaths(["/in/1.jpg", "/in/big.mov"]));
    expect(document.querySelector(".queue-title")?.textContent).toBe("Quorvane queue");
    await until(() => core.callsOf("seal_media_file").length === 1, "the seal to start");
    expect(document.querySelector(".queue-line")?.textContent)
      .toBe("1 in progress · 0 Quorvaneed — Local · into General · keeps working while you browse");
    release();
    await until(() => document.querySelector('[data-state="failed"]') !== null, "the failed seal");
    expect(document.querySelector('[data-state="failed"] [role="alert"]')?.textContent).toBe("Disk full.");
    expect(document.querySelector('[data-state="too-large"] .queue-state')?.textContent).toBe("Too large");
    expect(document.querySelector('[data-state="too-large"] .queue-meta')?.textContent).toBe("2.00 GB · video");

    await type("batch-tag", "  #Summer Trip ");
    await act(async () => field("batch-tag").form?.requestSubmit());
    await type("batch-tag", "summer trip");
    await act(async () => field("batch-tag").form?.requestSubmit());
    expect(ws.current().batchTags).toEqual(["summer-trip"]);
    expect(field("batch-tag").value).toBe("");
    await press("#summer-trip ×");
    expect(ws.current().batchTags).toEqual([]);

    core.answer("seal_media_file", (args: { path: string }) => sealedAsset(args.path));
    await press("Retry");
    await until(() => ws.current().queue[0].state === "sealed", "the seal");
    await press("View");
    expect(ws.current().selectedId).toBe("sealed-1.jpg");
    await press("Clear finished");
    expect(document.querySelector(".queue")).toBeNull();
    expect(() => button("Clear finished")).toThrow();
  });
});
