import { act } from "react";
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, test, vi } from "vitest";
import type { Snapshot } from "../src/data/types";
import type { Workspace } from "../src/workspace/types";
import { FakeCore, makeAsset } from "./fakeCore";
import { buttonNamed, click, keyDown, location, mountFrame, router, text, typeInto, unmountFrame } from "./frameHarness";
import { removeBridge, until } from "./harness";
import { fakeWorkspace } from "./fakeWorkspace";
import { KEY, signIn, startStandIn, type StandIn } from "./standIn";
import { DEVICE, KEY_STATUS, PROOF_EXPORT } from "./coreAnswers";

const NO_KEY = "No signing key yet. One is made on this computer when it first signs a seal or a proof.";
const KEY_42 = KEY_STATUS.address;

let core: FakeCore;
let confirm: ReturnType<typeof vi.fn>;

function useCore(backend: { url: string; key: string } | null = null): void {
  core = new FakeCore(backend);
  core.answer("signing_key_status", KEY_STATUS);
  core.answer("desktop_device", DEVICE);
}

beforeEach(() => {
  window.localStorage.clear();
  useCore();
  confirm = vi.fn(async () => false);
  vi.spyOn(window, "confirm").mockImplementation(confirm as unknown as typeof window.confirm);
});
afterEach(async () => {
  await unmountFrame();
  vi.restoreAllMocks();
  removeBridge();
});

const palette = () => document.querySelector<HTMLElement>("[role=dialog][aria-label=Commands]");
const filterField = () => document.querySelector<HTMLInputElement>(".frame-palette-filter") as HTMLInputElement;
const entries = () => text(".frame-palette-label");
const activeEntry = () => document.querySelector("[role=option][aria-selected=true] .frame-palette-label")?.textContent;
const search = () => document.getElementById("archive-search") as HTMLInputElement | null;
const tagInput = () => document.getElementById("asset-tag-input") as HTMLInputElement;
const noticeCalls = (workspace: Workspace) => vi.mocked(workspace.setNotice).mock.calls.map(([notice]) => notice);

describe("frame by mode", () => {
  test.each([
    ["/archive", "archive", "Package Inspector", true, [], "Import browser backup"],
    ["/proof-studio", "proof", "Proof", false, ["Proof Studio"], ""],
    ["/certificate-studio", "certificate", "Certificate", false, ["Certificate Studio"], "Certificate Studio"],
    ["/certificate", "certificate", "Certificate", false, ["Certificate Studio"], "Certificate Studio"],
  ])("%s: %s mode, inspector %s", async (path, mode, overline, hasSearch, current, bar) => {
    await mountFrame(path, fakeWorkspace());
    expect(document.querySelector(".frame")?.getAttribute("data-mode")).toBe(mode);
    expect(document.querySelector(".frame-inspector")?.getAttribute("aria-label")).toBe(overline);
    expect(search() !== null).toBe(hasSearch);
    expect(document.querySelector(".frame-command-bar")?.textContent ?? "").toContain(bar);
    expect(text(".frame-studios [aria-current=page]")).toEqual(current);
    expect(text(".frame-studios a")).toEqual(["Home", "Certificate Studio", "Proof Studio"]);
    expect(document.querySelector(`[data-page=${path.slice(1)}]`)).not.toBeNull();
  });

  test("the frame stays mounted between its pages: the key status is asked once", async () => {
    await mountFrame("/archive", fakeWorkspace());
    await until(() => text(".frame-key-line").length === 1, "the key line");
    for (const path of ["/proof-studio", "/certificate?asset=x", "/archive"]) {
      await act(async () => router?.navigate(path));
    }
    expect(core.callsOf("signing_key_status")).toHaveLength(1);
    expect(text(".frame-key-line")).toEqual(["0xab12cd…34ef · Keyring, this computer only"]);
  });
});

describe("command palette", () => {
  test("Control-K opens it while typing in the search; its filter is focused; Meta-K, Escape and a press outside close it", async () => {
    await mountFrame("/archive", fakeWorkspace());
    search()?.focus();
    const opened = await keyDown({ key: "k", ctrlKey: true });
    expect(opened.defaultPrevented).toBe(true);
    expect(palette()).not.toBeNull();
    expect(document.activeElement).toBe(filterField());
    expect(filterField().placeholder).toBe("Quorvane, jump, send proof…");
    await keyDown({ key: "K", metaKey: true });
    expect(palette()).toBeNull();

    await keyDown({ key: "k", metaKey: true });
    await keyDown({ key: "Escape" });
    expect(palette()).toBeNull();

    await keyDown({ key: "k", ctrlKey: true });
    await act(async () => {
      palette()?.dispatchEvent(new MouseEvent("mousedown", { bubbles: true }));
    });
    expect(palette()).not.toBeNull();
    await act(async () => {
      document.querySelector(".frame-palette-backdrop")?.dispatchEvent(new MouseEvent("mousedown", { bubbles: true }));
    });
    expect(palette()).toBeNull();
  });

  test("it keeps the focus as the drawers do: Tab stays in it, Escape closes it and the focus goes back", async () => {
    await mountFrame("/archive", fakeWorkspace());
    search()?.focus();
    await keyDown({ key: "k", ctrlKey: true });
    // WebKitGTK names Shift-Tab by its code alone.
    for (const init of [{ key: "Tab" }, { key: "Tab", shiftKey: true }, { key: "Unidentified", code: "Tab", shiftKey: true }]) {
      const tab = await keyDown(init);
      expect(tab.defaultPrevented).toBe(true);
      expect(document.activeElement).toBe(filterField());
    }
    await keyDown({ key: "Escape" });
    expect(palette()).toBeNull();
    expect(document.activeElement).toBe(search());

    // An entry that puts the focus somewhere of its own keeps it there.
    const other = document.querySelector<HTMLElement>(".frame-density button") as HTMLElement;
    other.focus();
    await keyDown({ key: "k", ctrlKey: true });
    await typeInto(filterField(), "focus search");
    await keyDown({ key: "Enter" });
    expect(palette()).toBeNull();
    expect(document.activeElement).toBe(search());
  });

  test("filtering, clamped Up and Down, a disabled entry, and Enter running the active one", async () => {
    const workspace = fakeWorkspace();
    await mountFrame("/archive", workspace);
    await keyDown({ key: "k", ctrlKey: true });
    expect(entries()).toHaveLength(7);
    await keyDown({ key: "ArrowUp" });
    expect(activeEntry()).toBe("Quorvane files");
    for (let i = 0; i < 9; i += 1) await keyDown({ key: "ArrowDown" });
    expect(activeEntry()).toBe("Open Certificate");

    await typeInto(filterField(), " PROOF ");
    expect(entries()).toEqual(["Proof Studio", "Send Proof"]);
    expect(activeEntry()).toBe("Proof Studio");
    await keyDown({ key: "ArrowDown" });
    await keyDown({ key: "ArrowDown" });
    expect(activeEntry()).toBe("Send Proof");
    await keyDown({ key: "Enter" });
    expect(palette()).not.toBeNull();
    expect(workspace.sendProof).not.toHaveBeenCalled();

    await keyDown({ key: "ArrowUp" });
    await keyDown({ key: "Enter" });
    expect(palette()).toBeNull();
    expect(location()).toBe("/proof-studio");

    await keyDown({ key: "k", ctrlKey: true });
    expect(filterField().value).toBe("");
    expect(activeEntry()).toBe("Quorvane files");
    await typeInto(filterField(), "nothing like this");
    expect(text(".frame-palette-empty")).toEqual(["No matching commands."]);
  });

  test("on a studio, the asset shown without a selection is nobody's choice: the file commands stay disabled", async () => {
    const asset = makeAsset({ id: "newest", filename: "notes.txt" });
    const workspace = fakeWorkspace({ asset, selectedId: null });
    await mountFrame("/proof-studio", workspace);
    await keyDown({ key: "k", ctrlKey: true });
    const disabled = [...document.querySelectorAll("[role=option][aria-disabled=true] .frame-palette-label")];
    expect(disabled.map((label) => label.textContent)).toEqual(["Send Proof", "Open Certificate"]);
    expect(text(".frame-palette-hint").slice(-2)).toEqual(["", ""]);
    await typeInto(filterField(), "certificate studio");
    await keyDown({ key: "Enter" });
    expect(location()).toBe("/certificate-studio");
  });

  test("with a selection: the pointer picks an entry, and the entries reach the asset", async () => {
    const asset = makeAsset({ id: "a/1", filename: "lease.pdf" });
    const workspace = fakeWorkspace({ asset, selectedId: asset.id,
                                      sendProof: vi.fn(async () => Promise.reject("The proof could not be signed.")) });
    await mountFrame("/archive", workspace);
    await keyDown({ key: "k", ctrlKey: true });
    const option = (label: string) =>
      [...document.querySelectorAll("[role=option]")].find((o) => o.querySelector(".frame-palette-label")?.textContent === label) as Element;
    await act(async () => {
      option("Send Proof").dispatchEvent(new MouseEvent("mouseover", { bubbles: true }));
    });
    expect(activeEntry()).toBe("Send Proof");
    await click(option("Send Proof"));
    expect(palette()).toBeNull();
    expect(workspace.sendProof).toHaveBeenCalledWith("a/1");
    await until(() => noticeCalls(workspace).length === 1, "the failure notice");
    expect(noticeCalls(workspace)).toEqual(["The proof could not be signed."]);
    vi.mocked(workspace.sendProof).mockResolvedValueOnce(null);
    await keyDown({ key: "k", ctrlKey: true });
    await click(option("Send Proof"));
    vi.mocked(workspace.sendProof).mockResolvedValueOnce({ path: "/p.qvrproof", unlockKey: "k", link: "", mediaSha256: "ab",
                                                          opensInBrowser: true, ownerAddress: "0x1", note: null });
    await keyDown({ key: "k", ctrlKey: true });
    await click(option("Send Proof"));
    await until(() => noticeCalls(workspace).length === 2, "the saved notice");
    expect(noticeCalls(workspace)).toEqual(["The proof could not be signed.", "Proof package saved."]);

    for (const label of ["Certificate Studio", "Open Certificate"]) {
      await act(async () => router?.navigate("/archive"));
      await keyDown({ key: "k", ctrlKey: true });
      await click(option(label));
      expect(location()).toBe("/certificate-studio?asset=a%2F1");
    }

    await act(async () => router?.navigate("/archive"));
    await keyDown({ key: "k", ctrlKey: true });
    await click(option("Focus search"));
    expect(document.activeElement).toBe(search());
    await keyDown({ key: "k", ctrlKey: true });
    vi.mocked(workspace.pickFiles).mockRejectedValueOnce(new Error(""));
    await click(option("Quorvane files"));
    expect(workspace.pickFiles).toHaveBeenCalledTimes(1);
    await until(() => noticeCalls(workspace).length === 3, "the pick's failure notice");
    expect(noticeCalls(workspace)[2]).toBe("The file could not be Quorvaneed.");
  });
});

describe("window keys", () => {
  test.each([
    ["/ from the page focuses the search", "/archive", { key: "/" }, "body", "archive-search", true],
    ["t focuses the tag input", "/archive", { key: "t" }, "body", "asset-tag-input", true],
    ["T focuses the tag input", "/proof-studio", { key: "T", shiftKey: true }, "body", "asset-tag-input", true],
    ["/ typed in the tag input stays there", "/archive", { key: "/" }, "tag", "asset-tag-input", false],
    ["t typed in the search stays there", "/archive", { key: "t" }, "search", "archive-search", false],
    ["Control-/ does nothing", "/archive", { key: "/", ctrlKey: true }, "body", null, false],
    ["Alt-t does nothing", "/archive", { key: "t", altKey: true }, "body", null, false],
    ["/ without a search on the page does nothing", "/proof-studio", { key: "/" }, "body", null, false],
  ])("%s", async (_name, path, init, from, focused, prevented) => {
    await mountFrame(path, fakeWorkspace());
    if (from === "tag") tagInput().focus();
    if (from === "search") search()?.focus();
    const event = await keyDown(init);
    expect(event.defaultPrevented).toBe(prevented);
    expect(document.activeElement?.id || null).toBe(focused);
  });
});

describe("import from phone", () => {
  const transfer = (failed: { name: string; reason: string }[] = []) => ({
    imported: ["1", "2", "3"].map((d) => d.repeat(64)),
    alreadyPresent: ["4", "5"].map((d) => d.repeat(64)),
    failed,
    transferPaths: ["/tmp/qvn-transfer/files"],
  });

  async function runImport(workspace: Workspace): Promise<void> {
    await mountFrame("/archive", workspace);
    await click(buttonNamed("Import from phone"));
    await until(() => buttonNamed("Import from phone").disabled === false, "the import to end");
  }

  test.each([
    ["Cancel leaves the transfer files", false, ["pick_phone_transfer", "import_phone_transfer"]],
    ["OK removes them", true, ["pick_phone_transfer", "import_phone_transfer", "remove_transfer_files"]],
  ])("3 new and 2 present: the notice, then the question; %s", async (_name, answer, commands) => {
    core.answer("pick_phone_transfer", 5).answer("import_phone_transfer", transfer()).answer("remove_transfer_files", 5);
    confirm.mockImplementation(async () => answer);
    const workspace = fakeWorkspace();
    await runImport(workspace);
    expect(workspace.reload).toHaveBeenCalledTimes(1);
    expect(noticeCalls(workspace)).toEqual([null, "Imported 3 files. 2 were already here."]);
    expect(confirm.mock.calls).toEqual([["Every file is in your Archive. Remove the transfer files from this computer?"]]);
    expect(core.commands().filter((c) => c !== "signing_key_status")).toEqual(commands);
  });

  test("a failed file: its name in the notice and no clean-up question", async () => {
    core.answer("pick_phone_transfer", 6).answer("import_phone_transfer", transfer([{ name: "clip.mov", reason: "x" }]));
    const workspace = fakeWorkspace();
    await runImport(workspace);
    expect(noticeCalls(workspace)).toEqual([null, "Imported 3 files. 2 were already here. 1 could not be read: clip.mov"]);
    expect(confirm).not.toHaveBeenCalled();
  });

  test("the button counts the progress events and is free again after the step done", async () => {
    core.answer("pick_phone_transfer", 5).answer("import_phone_transfer", transfer(), 300);
    const workspace = fakeWorkspace();
    await mountFrame("/archive", workspace);
    expect(core.listening("phone-import-progress")).toBe(1);
    await click(buttonNamed("Import from phone"));
    await until(() => core.commands().includes("import_phone_transfer"), "the import");
    await act(async () => core.emit("phone-import-progress", { done: 2, total: 5, step: "copying" }));
    expect(buttonNamed("Importing 2 of 5").disabled).toBe(true);
    await act(async () => core.emit("phone-import-progress", { done: 5, total: 5, step: "done" }));
    expect(document.querySelector(".frame-phone-import")?.textContent).toBe("Import from phone");
    await until(() => noticeCalls(workspace).length === 2, "the notice");
    await unmountFrame();
    expect(core.listening("phone-import-progress")).toBe(0);
  });

  test.each([
    ["a cancelled pick shows nothing", null, null, []],
    ["a transfer of 1001 files is refused before importing", 1001, null,
      ["This transfer lists 1001 files. Import at most 1000 files at a time."]],
    ["a failure without text gets the fallback", 2, "", ["The phone transfer could not be imported."]],
    ["a failure with text shows it", 2, "The transfer file is damaged.", ["The transfer file is damaged."]],
  ])("%s", async (_name, picked, refusal, notices) => {
    core.answer("pick_phone_transfer", picked);
    if (refusal !== null) core.refuse("import_phone_transfer", refusal);
    const workspace = fakeWorkspace();
    await runImport(workspace);
    // The last import's notice goes as this one starts.
    expect(noticeCalls(workspace)).toEqual([null, ...notices]);
    expect(workspace.reload).not.toHaveBeenCalled();
    expect(core.commands()).not.toContain(picked === 1001 ? "import_phone_transfer" : "remove_transfer_files");
  });
});

describe("archive command bar", () => {
  test("search and density are bound to the workspace", async () => {
    const workspace = fakeWorkspace({ query: "oct", tile: 380 });
    await mountFrame("/archive", workspace);
    expect(search()?.value).toBe("oct");
    expect(search()?.placeholder).toBe("Search names, #tags, dates, SHA-256, collections…");
    await typeInto(search() as HTMLInputElement, "oct #smith");
    expect(workspace.setQuery).toHaveBeenCalledWith("oct #smith");
    expect(text(".frame-density [aria-pressed=true]")).toEqual(["380 Editorial"]);
    await click(buttonNamed("220 Compact"));
    expect(workspace.setTile).toHaveBeenCalledWith(220);
  });

  test.each([
    ["one item", 1, null, true, ["Imported 1 item from the browser. It is marked Imported — unsigned."]],
    ["a cancelled dialog", null, null, false, []],
    ["a failure without text", undefined, "", false, ["The browser backup could not be imported."]],
    ["a failure with text", undefined, "This is not a browser backup.", false, ["This is not a browser backup."]],
  ])("Import browser backup: %s", async (_name, answer, refusal, reloads, notices) => {
    if (refusal === null) core.answer("import_browser_backup", answer);
    else core.refuse("import_browser_backup", refusal);
    const workspace = fakeWorkspace();
    await mountFrame("/archive", workspace);
    await click(buttonNamed("Import browser backup"));
    await until(() => !buttonNamed("Import browser backup").disabled, "the import to end");
    expect(vi.mocked(workspace.reload).mock.calls.length > 0).toBe(reloads);
    // The last import's notice goes as this one starts.
    expect(noticeCalls(workspace)).toEqual([null, ...notices]);
  });
});

test("Import browser backup names the libraries the import made", async () => {
  core.answer("import_browser_backup", 3);
  const base = { createdAt: "t", fields: [] };
  const home = { ...base, id: "lib-home", name: "Home", accent: "#00D26A", sortOrder: 0 };
  const before: Snapshot = { version: 2, libraries: [home], collections: [], archives: [], assets: [] };
  const after: Snapshot = { ...before, libraries: [home, { ...home, id: "lib-web", name: "Field notes" }] };
  const workspace = fakeWorkspace({ snapshot: before, reload: vi.fn(async () => after) });
  await mountFrame("/archive", workspace);
  await click(buttonNamed("Import browser backup"));
  await until(() => !buttonNamed("Import browser backup").disabled, "the import to end");
  expect(noticeCalls(workspace)).toEqual([
    null,
    "Imported 3 items from the browser into the new library “Field notes”. They are marked Imported — unsigned.",
  ]);
});

describe("rail", () => {
  const base = { createdAt: "2026-01-01T00:00:00.000Z", fields: [] };
  const snapshot: Snapshot = {
    version: 2,
    libraries: [{ ...base, id: "lib 1", name: "Cases", accent: "#00D26A", sortOrder: 0 }],
    collections: [{ ...base, id: "c-1", name: "Cases", libraryId: "lib 1" }],
    archives: [{ ...base, id: "arc/1", name: "Smith", collectionId: "c-1", sortOrder: 0, driveOnline: true, storageWritable: true }],
    assets: [makeAsset({ archiveId: "arc/1" })],
  };

  test("the tree leads to library and Archive addresses and sets the scope", async () => {
    const workspace = fakeWorkspace({ snapshot, libraryId: "lib 1" });
    await mountFrame("/proof-studio", workspace);
    expect(text(".frame-tree-library")).toEqual(["▾Cases1"]);
    expect(document.querySelector(".frame-tree-library")?.getAttribute("aria-current")).toBe("page");
    expect(document.querySelector(".frame-tree-archive .frame-tree-count")?.getAttribute("title")).toBe("1 files");
    await click(document.querySelector(".frame-tree-archive") as Element);
    expect(workspace.setArchive).toHaveBeenCalledWith("arc/1");
    expect(location()).toBe("/archive?archive=arc%2F1");
    await click(document.querySelector(".frame-tree-library") as Element);
    expect(workspace.setLibrary).toHaveBeenCalledWith("lib 1");
    expect(location()).toBe("/archive?library=lib%201");
  });

  test("the queue summary shows while the queue has rows, and + Quorvane files opens the picker", async () => {
    const row = { id: "r", name: "a.mov", size: 5, kind: "video", state: "sealing" as const, step: "Hashing the file", read: 0 };
    const workspace = fakeWorkspace({ queue: [row] });
    await mountFrame("/certificate", workspace);
    const summary = document.querySelector("a[aria-label='Quorvane queue progress']");
    expect(summary?.getAttribute("href")).toBe("/archive");
    expect(summary?.textContent).toBe("Quorvane queueHashing the file");
    await click(buttonNamed("+ Quorvane files"));
    expect(workspace.pickFiles).toHaveBeenCalledTimes(1);
    await unmountFrame();
    const failing = fakeWorkspace({ pickFiles: vi.fn(async () => Promise.reject("receiving on a closed channel")) });
    await mountFrame("/certificate", failing);
    await click(buttonNamed("+ Quorvane files"));
    await until(() => noticeCalls(failing).length === 1, "the failure notice");
    expect(noticeCalls(failing)).toEqual(["receiving on a closed channel"]);
    await unmountFrame();
    await mountFrame("/certificate", fakeWorkspace());
    expect(document.querySelector("a[aria-label='Quorvane queue progress']")).toBeNull();
  });
});

describe("signing key panel", () => {
  const line = () => text(".frame-key-line");
  const message = () => document.querySelector(".frame-key-message");

  test.each([
    ["no key yet", (c: FakeCore) => c.answer("signing_key_status", null), [NO_KEY], []],
    ["a key of 14 characters", (c: FakeCore) => c.answer("signing_key_status", { address: "0x123456789abc", store: "protected" }),
      ["0x123456789abc · Keyring, this computer only"], []],
    ["a failure with its text", (c: FakeCore) => c.refuse("signing_key_status", "The keyring is locked."),
      ["Signing key status is unavailable right now."], ["The keyring is locked."]],
    ["a failure without text", (c: FakeCore) => c.refuse("signing_key_status", ""),
      ["Signing key status is unavailable right now."], []],
  ])("%s", async (_name, script, lines, statuses) => {
    script(core);
    await mountFrame("/archive", fakeWorkspace());
    await until(() => line().length === 1, "the key line");
    expect(line()).toEqual(lines);
    expect(text(".frame-key-status")).toEqual(statuses);
  });

  // A seal's signing makes the key too, also where the anchoring then stops; once the panel shows a key, it reads it
  // no more.
  test.each<[string, () => Promise<unknown>]>([
    ["signed proof", async () => (await import("../src/data/proofs")).exportProof("asset-1")],
    ["seal's signing", async () => (await import("../src/data/seal")).anchorNewSeal(makeAsset({ id: "asset-1" }))],
  ])("the first %s makes the key: the panel reads it again without a restart", async (_name, use) => {
    core.answer("signing_key_status", null);
    core.answer("export_qvrproof", PROOF_EXPORT);
    core.refuse("sign_anchor_payload", "");
    await mountFrame("/archive", fakeWorkspace());
    await until(() => line().length === 1, "the key line");
    expect(line()).toEqual([NO_KEY]);
    core.answer("signing_key_status", KEY_STATUS);
    await act(async () => {
      await use();
    });
    await until(() => line()[0] !== NO_KEY, "the key line read again");
    expect(line()).toEqual(["0xab12cd…34ef · Keyring, this computer only"]);
    await act(async () => {
      await use();
    });
    expect(core.callsOf("signing_key_status")).toHaveLength(2);
  });

  test("declining the replacement changes nothing and shows nothing; a failure keeps the old line", async () => {
    core.answer("replace_signing_key", null);
    await mountFrame("/archive", fakeWorkspace());
    await until(() => line().length === 1, "the key line");
    await click(buttonNamed("Replace lost or exposed key"));
    await until(() => !buttonNamed("Replace lost or exposed key").disabled, "the replacement to end");
    expect(line()).toEqual(["0xab12cd…34ef · Keyring, this computer only"]);
    expect(message()).toBeNull();

    core.refuse("replace_signing_key", "");
    await click(buttonNamed("Replace lost or exposed key"));
    await until(() => message() !== null, "the failure");
    expect(message()?.getAttribute("role")).toBe("alert");
    expect(message()?.textContent).toBe("The signing key could not be replaced.");
    expect(line()).toEqual(["0xab12cd…34ef · Keyring, this computer only"]);
  });

  test("a replacement reads Replacing… while it runs, then shows the new key and its note", async () => {
    const next = `0x${"9".repeat(40)}`;
    core.answer("replace_signing_key", { address: next, previousAddress: KEY_42, store: "protected" }, 200);
    await mountFrame("/archive", fakeWorkspace());
    await click(buttonNamed("Replace lost or exposed key"));
    expect(buttonNamed("Replacing…").disabled).toBe(true);
    await until(() => message() !== null, "the replacement");
    expect(line()).toEqual(["0x999999…9999 · Keyring, this computer only"]);
    expect(message()?.textContent).toBe(
      "Signing key replaced. Proofs you already sent stay verifiable: each one carries the public key that signed it. New proofs are signed with the new key.",
    );
    expect(core.callsOf("signing_key_status")).toHaveLength(1);
  });
});

describe("account area", () => {
  let standIn: StandIn;
  beforeAll(async () => {
    standIn = await startStandIn();
  });
  afterAll(() => standIn.close());

  const account = () => text(".frame-account-email");

  // Without settings there is no session to end, and the sign-in page could not lead back.
  test("without backend settings: no account line, no registration, and no Sign out", async () => {
    await mountFrame("/archive", fakeWorkspace());
    await until(() => text(".frame-key-line").length === 1, "the key panel");
    expect(account()).toEqual([]);
    expect(document.body.textContent).not.toContain("Signed in");
    expect(document.querySelector(".frame-sign-out")).toBeNull();
    expect(core.commands()).not.toContain("desktop_device");
  });

  test("with settings but no session: no account line and no registration; Sign out leads to sign-in", async () => {
    useCore({ url: standIn.url, key: KEY });
    await mountFrame("/archive", fakeWorkspace());
    await until(() => text(".frame-key-line").length === 1, "the key panel");
    await act(async () => new Promise((resolve) => setTimeout(resolve, 100)));
    expect(account()).toEqual([]);
    expect(core.commands()).not.toContain("desktop_device");
    await click(buttonNamed("Sign out"));
    await until(() => location() === "/login", "the sign-in page");
  });

  test("with a session: its e-mail, this device registered, again after a key replacement; Sign out leads to sign-in", async () => {
    useCore({ url: standIn.url, key: KEY });
    core.answer("replace_signing_key", { address: `0x${"7".repeat(40)}`, previousAddress: KEY_42, store: "protected" });
    await signIn(standIn, "mona@example.com");
    await mountFrame("/archive", fakeWorkspace());
    await until(() => account().length === 1, "the account line");
    expect(account()).toEqual(["mona@example.com"]);
    await until(() => standIn.rows("qvd_devices").length === 1, "the device row");
    expect(core.callsOf("desktop_device")).toHaveLength(1);

    await click(buttonNamed("Replace lost or exposed key"));
    await until(() => core.callsOf("desktop_device").length === 2, "the second registration");

    await click(buttonNamed("Sign out"));
    await until(() => location() === "/login", "the sign-in page");
  });

  test("the line goes as soon as the session ends", async () => {
    useCore({ url: standIn.url, key: KEY });
    await signIn(standIn, "ned@example.com");
    await mountFrame("/archive", fakeWorkspace());
    await until(() => account().length === 1, "the account line");
    const { backendClient } = await import("../src/shell/backend");
    await act(async () => {
      await backendClient().auth.signOut({ scope: "local" });
    });
    await until(() => account().length === 0, "the line to go");
  });
});
