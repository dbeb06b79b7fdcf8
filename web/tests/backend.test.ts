import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, test, vi } from "vitest";
import { anchor, checkTransaction } from "../src/backend/anchor";
import { registerDevice } from "../src/backend/device";
import { logExport } from "../src/backend/exportLog";
import { normaliseTxHash } from "../src/backend/hash";
import { cleanDigests, flushPhoneCopies, PHONE_COPIES_KEY, recordPhoneCopies } from "../src/backend/phoneCopies";
import { readRelayReference } from "../src/backend/reference";
import { relayAddress } from "../src/backend/relay";
import { accessToken } from "../src/backend/session";
import type { AnchorPayload } from "../src/data/types";
import { FakeCore, makeAsset, txHash } from "./fakeCore";
import { removeBridge } from "./harness";
import { KEY, requests, signIn, startStandIn, type StandIn } from "./standIn";
import { DEVICE } from "./coreAnswers";

const RELAY = "/functions/v1/qvd-anchor";
const MANIFEST_HASH = "5f".repeat(32);

const NOT_ACCEPTED = "The anchor relay did not accept the digest. The Quorvane stays in this Archive.";
const UNREACHABLE = "The anchor relay could not be reached. The Quorvane stays in this Archive.";
const AWAITING = "The relay accepted the digest and has not confirmed a block yet.";
const NO_HASH = "The anchor relay did not return a transaction hash.";

function payload(overrides: Partial<AnchorPayload> = {}): AnchorPayload {
  return {
    assetHash: "AB".repeat(32),
    manifestHash: MANIFEST_HASH,
    manifest: '{"captured_at":"2026-12-14T10:00:00Z","v":1}',
    ownerSignature: `0x${"c".repeat(130)}`,
    ownerAddress: `0x${"d".repeat(40)}`,
    packageId: "4f1c0a4e-5b7e-4c1e-9a43-7e1b2f0f9c11",
    sealedAt: "2026-12-14T10:00:00.123Z",
    mediaKind: "image",
    byteSize: 123456,
    ...overrides,
  };
}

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
  removeBridge();
});

describe("pure rules", () => {
  test.each([
    [` 0X${"AB".repeat(32)} `, `0x${"ab".repeat(32)}`],
    ["ab".repeat(32), `0x${"ab".repeat(32)}`],
    [`0x0x${"ab".repeat(31)}`, null],
    [`0x${"ab".repeat(31)}`, null],
    [`0x${"ag".repeat(32)}`, null],
    ["", null],
  ])("transaction hash %j", (text, expected) => {
    expect(normaliseTxHash(text)).toBe(expected);
  });

  const other = "12".repeat(32);
  test.each([
    ["the manifest's own digest is no reference", { reference: `0x${MANIFEST_HASH}` }, { status: "local", reason: NO_HASH }],
    ["a hash under data, in capitals without 0x", { data: { tx_hash: other.toUpperCase() } },
     { status: "pending", reference: `0x${other}`, network: "polygon", reason: AWAITING }],
    ["the top reference wins over result", { reference: txHash(1), result: { reference: txHash(2) } },
     { status: "pending", reference: txHash(1) }],
    ["keys are read in their order", { polygonTx: txHash(3), txHash: txHash(4) }, { status: "pending", reference: txHash(4) }],
    ["result before data, nested", { data: { txHash: txHash(5) }, result: { data: { anchor_id: txHash(6) } } },
     { status: "pending", reference: txHash(6) }],
    ["a later key when the first is the manifest", { reference: MANIFEST_HASH, transactionHash: txHash(7) },
     { status: "pending", reference: txHash(7) }],
    ["a non-text value is skipped", { reference: 7, tx_hash: txHash(8) }, { status: "pending", reference: txHash(8) }],
    ["the answer's error", { error: "Relay quota reached." }, { status: "local", reason: "Relay quota reached." }],
    ["an array is no answer", [{ reference: txHash(9) }], { status: "local", reason: NO_HASH }],
    ["no answer at all", null, { status: "local", reason: NO_HASH }],
  ])("relay answer: %s", (_, answer, expected) => {
    expect(readRelayReference(answer, MANIFEST_HASH)).toMatchObject(expected);
  });

  test("the relay function's address drops one trailing slash", () => {
    expect(relayAddress("https://abc.example.co/")).toBe("https://abc.example.co/functions/v1/qvd-anchor");
    expect(relayAddress("https://abc.example.co")).toBe("https://abc.example.co/functions/v1/qvd-anchor");
  });

  test("the digest-list rule", () => {
    const a = "a".repeat(64);
    const b = "b".repeat(64);
    expect(cleanDigests([` ${a.toUpperCase()} `, 5, b, a, "c".repeat(63), null, `0x${b}`])).toEqual([a, b]);
    expect(cleanDigests({ 0: a })).toEqual([]);
  });
});

describe("anchoring at the relay", () => {
  test("posts the payload's values in order, without the owner address, with the session's token", async () => {
    await signIn(standIn);
    const token = await accessToken();
    const result = await anchor(payload());
    expect(result).toMatchObject({ status: "pending", network: "polygon", reason: AWAITING });
    const [posted] = requests(standIn, RELAY);
    expect(Object.keys(JSON.parse(posted.text))).toEqual(["asset_hash", "manifest_hash", "manifest", "owner_signature",
                                                          "package_id", "sealed_at", "media_kind", "byte_size"]);
    expect(posted.body).toMatchObject({ asset_hash: "AB".repeat(32), manifest: payload().manifest, byte_size: 123456 });
    expect(posted.text).not.toContain("owner_address");
    expect(posted.text).not.toContain("ownerAddress");
    expect(posted.headers.authorization).toBe(`Bearer ${token}`);
    expect(posted.headers.apikey).toBe(KEY);
    expect(posted.headers["content-type"]).toBe("application/json");
  });

  test.each([
    ["500 with an error", { status: 500, body: { error: "The relay is paused." } }, "The relay is paused."],
    ["500 without JSON", { status: 500, raw: "Internal Server Error" }, NOT_ACCEPTED],
    ["the manifest's digest at the top", { status: 200, body: { reference: `0x${MANIFEST_HASH}` } }, NO_HASH],
    ["a cut connection", { cut: true }, UNREACHABLE],
  ])("a relay answer of %s stays local", async (_, script, reason) => {
    await signIn(standIn);
    standIn.script({ path: RELAY, ...script });
    expect(await anchor(payload())).toEqual({ status: "local", reason });
  });

  test("answers under data and the first of several places", async () => {
    await signIn(standIn);
    const hash = "9e".repeat(32);
    standIn.script({ path: RELAY, status: 200, body: { data: { tx_hash: hash.toUpperCase() } } });
    expect(await anchor(payload())).toMatchObject({ status: "pending", reference: `0x${hash}` });
    standIn.script({ path: RELAY, status: 200, body: { reference: txHash(1), result: { txHash: txHash(2) } } });
    expect(await anchor(payload())).toMatchObject({ status: "pending", reference: txHash(1) });
  });

  test("gives up after 20 seconds", async () => {
    await signIn(standIn);
    standIn.script({ path: RELAY, hang: true });
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
    let settled: unknown = null;
    const running = anchor(payload()).then((result) => (settled = result));
    await vi.waitFor(() => expect(requests(standIn, RELAY)).toHaveLength(1), { interval: 5 });
    await vi.advanceTimersByTimeAsync(19_900);
    expect(settled).toBeNull();
    await vi.advanceTimersByTimeAsync(200);
    await running;
    expect(settled).toEqual({ status: "local", reason: UNREACHABLE });
  });

  test.each([
    ["without backend settings", null, false, "Cloud anchor is not configured."],
    ["signed out", "standin", false, "sign in to anchor."],
  ])("%s nothing is sent", async (_, settings, __, reason) => {
    core = new FakeCore(settings === null ? null : { url: standIn.url, key: KEY });
    expect(await anchor(payload())).toEqual({ status: "local", reason });
    expect(requests(standIn, RELAY)).toEqual([]);
  });

  test("a manifest hash that is not SHA-256 is not sent", async () => {
    await signIn(standIn);
    expect(await anchor(payload({ manifestHash: "abc" }))).toEqual({ status: "local", reason: "The manifest hash is not SHA-256." });
    expect(await anchor(payload({ manifestHash: ` 0X${MANIFEST_HASH.toUpperCase()} ` }))).toMatchObject({ status: "pending" });
    expect(requests(standIn, RELAY)).toHaveLength(1);
  });
});

describe("checking a transaction", () => {
  const hash = txHash(42);

  test("signed out it stays pending and nothing is sent", async () => {
    expect(await checkTransaction(hash)).toEqual({ status: "pending", reference: hash, network: "polygon",
                                                   reason: "The transaction is still waiting for a block." });
    expect(requests(standIn, RELAY)).toEqual([]);
  });

  test.each([
    ["the relay names it", null, { status: "pending", reference: hash, reason: AWAITING }],
    ["a refusal", { status: 503, body: { error: "busy" } },
     { status: "pending", reference: hash, reason: "The transaction is still waiting for a block." }],
    ["no network", { cut: true }, { status: "pending", reference: hash, reason: "The receipt could not be checked yet." }],
    ["an answer without a hash", { status: 200, body: {} }, { status: "local", reason: NO_HASH }],
  ])("%s", async (_, script, expected) => {
    await signIn(standIn);
    if (script !== null) standIn.script({ path: RELAY, ...script });
    expect(await checkTransaction(` ${hash.toUpperCase().replace("0X", "0x")} `)).toMatchObject(expected);
    expect(requests(standIn, RELAY).map((r) => r.body)).toEqual([{ transactionHash: hash }]);
  });

  test("a text that is not a hash is refused without a request", async () => {
    await signIn(standIn);
    expect(await checkTransaction("0x1234")).toEqual({ status: "local", reason: "That is not a Polygon transaction hash." });
    expect(requests(standIn, RELAY)).toEqual([]);
  });
});

describe("device registration", () => {
  test("upserts one row per installation and answers its id", async () => {
    const userId = await signIn(standIn);
    const first = await registerDevice();
    const seenFirst = standIn.rows("qvd_devices")[0]?.last_seen_at;
    await new Promise((resolve) => setTimeout(resolve, 5));
    const second = await registerDevice();
    expect(first).not.toBeNull();
    expect(second).toBe(first);
    const rows = standIn.rows("qvd_devices");
    expect(rows).toHaveLength(1);
    expect(rows[0]).toMatchObject({ id: first, user_id: userId, install_id: "install-1", platform: "linux",
                                    app_version: "0.1.5", public_key: DEVICE.publicKey });
    expect(rows[0].last_seen_at).toMatch(/^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$/);
    expect(rows[0].last_seen_at).not.toBe(seenFirst);
    const [posted] = requests(standIn, "/rest/v1/qvd_devices");
    expect(posted.query).toMatchObject({ on_conflict: "user_id,install_id", select: "id" });
    expect(posted.headers.prefer).toContain("resolution=merge-duplicates");
  });

  test.each([
    ["signed out", async () => undefined],
    ["the core cannot name the device", async () => {
      await signIn(standIn);
      core.refuse("desktop_device", "The signing key could not be made.");
    }],
    ["the backend refuses the row", async () => {
      await signIn(standIn);
      standIn.script({ path: "/rest/v1/qvd_devices", status: 500, body: { code: "XX000", message: "boom" } });
    }],
    ["the backend is unreachable", async () => {
      await signIn(standIn);
      standIn.script({ path: "/rest/v1/qvd_devices", cut: true });
    }],
  ])("%s answers none", async (_, arrange) => {
    await arrange();
    expect(await registerDevice()).toBeNull();
  });
});

describe("export log", () => {
  test("records the seal once and one row per export", async () => {
    const userId = await signIn(standIn);
    const asset = makeAsset({ id: `${"x".repeat(60)}-long-id`, sha256: "CD".repeat(32), mediaKind: "pdf" });
    expect(await logExport(asset, "certificate_pdf", "ef".repeat(32))).toEqual({ logged: true });
    const changed = { ...asset, sha256: "00".repeat(32), byteSize: 1 };
    expect(await logExport(changed, "proof_package", null)).toEqual({ logged: true });

    const seals = standIn.rows("qvd_seal_records");
    expect(seals).toHaveLength(1);
    expect(seals[0]).toMatchObject({ user_id: userId, package_id: asset.id.slice(0, 64), sha256: "cd".repeat(32),
                                     media_kind: "document", byte_size: asset.byteSize, sealed_at: asset.sealedAt });
    const device = standIn.rows("qvd_devices")[0];
    expect(seals[0].device_id).toBe(device.id);
    expect(standIn.rows("qvd_certificate_exports").map((row) => [row.seal_id, row.export_kind, row.device_id, row.package_sha256]))
      .toEqual([[seals[0].id, "certificate_pdf", device.id, "ef".repeat(32)], [seals[0].id, "proof_package", device.id, null]]);
  });

  test.each([
    ["a sample package", "QVN-2026-1108", null, "Sample packages are not recorded."],
    ["signed out", "asset-a", null, "Sign in to keep a record of this export."],
    ["the seal record refused", "asset-b", { path: "/rest/v1/qvd_seal_records", status: 500, body: { code: "XX000", message: "x" } },
     "The Quorvane record could not be saved."],
    ["the seal record not found", "asset-c", { path: "/rest/v1/qvd_seal_records", method: "GET", status: 200, body: [] },
     "The Quorvane record could not be found."],
    ["the export row refused", "asset-d", { path: "/rest/v1/qvd_certificate_exports", status: 403, body: { code: "42501", message: "no" } },
     "The export record could not be saved."],
  ])("%s is not logged", async (name, id, script, reason) => {
    if (name !== "signed out" && name !== "a sample package") await signIn(standIn);
    if (script !== null) standIn.script(script);
    expect(await logExport(makeAsset({ id }), "proof_package", null)).toEqual({ logged: false, reason });
    if (name === "a sample package" || name === "signed out") {
      expect(standIn.log.filter((r) => r.path.startsWith("/rest/"))).toEqual([]);
    }
    expect(standIn.rows("qvd_certificate_exports").some((row) => row.seal_id === undefined)).toBe(false);
  });
});

test("a build without backend settings keeps no record and has nothing to say of it", async () => {
  removeBridge();
  core = new FakeCore(null);
  expect(await logExport(makeAsset({ id: "asset-a" }), "certificate_pdf", "ef".repeat(32))).toEqual({ logged: false, reason: null });
  expect(standIn.log).toEqual([]);
});

describe("phone copies", () => {
  const a = "a".repeat(64);
  const b = "b".repeat(64);
  const c = "c".repeat(64);
  const queue = () => window.localStorage.getItem(PHONE_COPIES_KEY);
  const RPC = "/rest/v1/rpc/record_mac_copies";

  test("offline, the same digests are queued once, lower-cased; the next send takes the queue along", async () => {
    await recordPhoneCopies([a.toUpperCase(), b]);
    await recordPhoneCopies([b, ` ${a} `, "not a digest"]);
    expect(JSON.parse(queue() ?? "null")).toEqual([a, b]);
    expect(requests(standIn, RPC)).toEqual([]);

    const userId = await signIn(standIn);
    await recordPhoneCopies([c]);
    expect(standIn.macCopies).toContainEqual({ userId, fingerprints: [a, b, c] });
    expect(queue()).toBeNull();
  });

  test("a flush sends a cleaned queue and removes it; a failed flush leaves it", async () => {
    await signIn(standIn);
    window.localStorage.setItem(PHONE_COPIES_KEY, JSON.stringify([a, 3, a.toUpperCase(), "zz", b]));
    standIn.script({ path: RPC, status: 500, body: { code: "XX000", message: "down" } });
    await flushPhoneCopies();
    expect(queue()).not.toBeNull();
    await flushPhoneCopies();
    expect(standIn.macCopies.at(-1)?.fingerprints).toEqual([a, b]);
    expect(queue()).toBeNull();

    window.localStorage.setItem(PHONE_COPIES_KEY, "{not json");
    await flushPhoneCopies();
    expect(requests(standIn, RPC)).toHaveLength(2);
  });

  test("a send that succeeds keeps what a concurrent failed send queued meanwhile", async () => {
    await signIn(standIn);
    standIn.script({ path: RPC, delay: 1500 });
    standIn.script({ path: RPC, status: 500, body: { code: "XX000", message: "down" } });
    let succeeded = false;
    const succeeding = recordPhoneCopies([a]).then(() => (succeeded = true));
    await vi.waitFor(() => expect(requests(standIn, RPC)).toHaveLength(1), { interval: 5 });
    await recordPhoneCopies([b]);
    expect(succeeded).toBe(false);
    expect(JSON.parse(queue() ?? "null")).toEqual([b]);
    await succeeding;
    expect(JSON.parse(queue() ?? "null")).toEqual([b]);
  });
});
