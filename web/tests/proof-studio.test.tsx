import { act, useState } from "react";
import { createRoot, type Root } from "react-dom/client";
import { MemoryRouter } from "react-router-dom";
import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import type { Asset, ComparisonResult, Snapshot } from "../src/data/types";
import { ProofInspector, ProofStage } from "../src/proof";
import { WorkspaceContext } from "../src/workspace/context";
import { FakeCore, makeAsset } from "./fakeCore";
import { fakeWorkspace } from "./fakeWorkspace";
import { button, press, removeBridge, until } from "./harness";
import { comparison } from "./proofFixtures";

const PLAYER = "http://127.0.0.1:47631/p/";
const DIFFERENT = "f".repeat(64);

function archive(id: string, name: string) {
  return { id, name, collectionId: "col", fields: [], createdAt: "t", sortOrder: 0, driveOnline: true, storageWritable: true };
}

function catalogue(assets: Asset[]): Snapshot {
  return {
    version: 2,
    libraries: [{ id: "lib", name: "Home", accent: "#00D26A", fields: [], createdAt: "t", sortOrder: 0 }],
    collections: [{ id: "col", name: "General", createdAt: "t", libraryId: "lib", fields: [] }],
    archives: [archive("arc-a", "Welcome"), archive("arc-b", "Court")],
    assets,
  };
}

const sample = makeAsset({ id: "sample", archiveId: "arc-a", filename: "welcome.jpg", origin: "welcome-sample" });
const x = makeAsset({ id: "x", archiveId: "arc-a", filename: "harbour.jpg" });
const court = makeAsset({ id: "c", archiveId: "arc-b", filename: "court.mp4", mediaKind: "video" });
const CATALOGUE = catalogue([sample, x, court]);

interface Shown {
  result: ComparisonResult | null;
  select: ReturnType<typeof vi.fn>;
}

function Studio({ snapshot, currentId, shown }: { snapshot: Snapshot; currentId: string | null; shown: Shown }) {
  const [proofResult, setProofResult] = useState<ComparisonResult | null>(null);
  const [selected, setSelected] = useState<string | null>(null);
  shown.result = proofResult;
  const workspace = fakeWorkspace({
    snapshot,
    asset: snapshot.assets.find((a) => a.id === (selected ?? currentId)) ?? null,
    selectedId: selected,
    proofResult,
    setProofResult,
    select: (id) => {
      shown.select(id);
      setSelected(id);
    },
  });
  return (
    <WorkspaceContext.Provider value={workspace}>
      <ProofStage />
      <aside>
        <ProofInspector />
      </aside>
    </WorkspaceContext.Provider>
  );
}

let core: FakeCore;
let root: Root | null = null;
let shown: Shown;

async function open(path: string, snapshot = CATALOGUE, currentId: string | null = null) {
  const container = document.createElement("div");
  document.body.append(container);
  root = createRoot(container);
  await show(path, snapshot, currentId);
}

async function show(path: string, snapshot: Snapshot, currentId: string | null = null) {
  await act(async () =>
    root?.render(
      <MemoryRouter initialEntries={[path]}>
        <Studio snapshot={snapshot} currentId={currentId} shown={shown} />
      </MemoryRouter>,
    ),
  );
}

async function close() {
  if (root !== null) await act(async () => root?.unmount());
  root = null;
  document.body.replaceChildren();
}

beforeEach(() => {
  core = new FakeCore(null);
  shown = { result: null, select: vi.fn() };
});
afterEach(async () => {
  await close();
  removeBridge();
});

function page(): string {
  return document.body.textContent ?? "";
}

function entries(): { name: string; current: boolean }[] {
  return [...document.querySelectorAll<HTMLButtonElement>('ul[aria-label="Base asset"] button')].map((b) => ({
    name: b.querySelector(".proof-base-name")?.textContent ?? "",
    current: b.getAttribute("aria-current") === "true",
  }));
}

function states(): string[] {
  return [...document.querySelectorAll(".proof-digests tbody tr td:last-child")].map((td) => td.textContent ?? "");
}

function alert(): string | null {
  return document.querySelector(".proof-stage [role=alert]")?.textContent ?? null;
}

async function pickBase(name: string) {
  const entry = [...document.querySelectorAll<HTMLButtonElement>(".proof-base-entry")].find(
    (b) => b.querySelector(".proof-base-name")?.textContent === name,
  );
  if (entry === undefined) throw new Error(`no entry ${name}`);
  await act(async () => entry.click());
}

async function chooseArchive(id: string) {
  const select = document.querySelector("select") as HTMLSelectElement;
  await act(async () => {
    select.value = id;
    select.dispatchEvent(new Event("change", { bubbles: true }));
  });
}

async function dropOnWindow(paths: string[]) {
  await act(async () => {
    window.dispatchEvent(new CustomEvent("quorvane-suspect-drop", { detail: { paths } }));
  });
}

function answerComparison(answer: (args: Record<string, unknown>) => Partial<ComparisonResult>, delay = 0) {
  core.answer("compare_with_original", (args: Record<string, unknown>) => comparison(answer(args)), delay);
}

describe("picking the base asset", () => {
  test("an Archive and asset from the address list that Archive with the asset current; a chosen file compares with it", async () => {
    core.answer("choose_suspect", { filename: "copy.jpg", localPath: "/home/u/copy.jpg", byteSize: 1536, mediaKind: "image", mimeType: "image/jpeg" });
    answerComparison(() => ({ suspectName: "copy.jpg" }));
    await open("/proof-studio?archive=arc-a&asset=x");
    expect((document.querySelector("select") as HTMLSelectElement).value).toBe("arc-a");
    expect([...document.querySelectorAll("option")].map((o) => o.textContent)).toEqual([
      "Choose an Archive",
      "Home / General / Welcome",
      "Home / General / Court",
    ]);
    expect(entries()).toEqual([
      { name: "welcome.jpg", current: false },
      { name: "harbour.jpg", current: true },
    ]);
    expect(document.querySelector('ul[aria-label="Base asset"] li')?.textContent).toContain("Sample");
    await press("Choose a suspect file");
    await until(() => shown.result !== null, "the comparison");
    expect(core.callsOf("compare_with_original")).toEqual([{ assetId: "x", suspectPath: "/home/u/copy.jpg", suspectAssetId: null }]);
    expect(page()).toContain("Verified match");
    expect(states()).toEqual(["MATCH", "MATCH", "MATCH", "MATCH"]);
    expect(document.querySelector(".proof-panes")).toBeNull();
    expect(page()).toContain(
      "64 of 64 hex characters match. Sizes 1.50 KB and 1.50 KB. This check is tamper-evident. It does not speak for the scene.",
    );
    expect(page()).toContain("harbour.jpg · 2026-10-27 18:41:09 UTC");
    expect(page()).not.toContain("First differing byte");
    const inspector = document.querySelector("aside")?.textContent ?? "";
    expect(inspector).toContain("Verified");
    expect(inspector).toContain("The Quorvaneed original and the suspect file have the same SHA-256 digest.");
  });

  test('"Choose an Archive" lists every asset with none current; picking one selects it and clears the comparison', async () => {
    answerComparison(() => ({}));
    await open("/proof-studio?archive=arc-a&asset=x");
    await press("welcome.jpg"); // the other-file button: a comparison is on screen
    await until(() => shown.result !== null, "the comparison");
    await chooseArchive("");
    expect(shown.result).toBeNull();
    expect(entries().map((e) => e.current)).toEqual([false, false, false]);
    expect(button("Choose a suspect file").disabled).toBe(true);
    expect(page()).toContain("Pick a Quorvaneed file, then a suspect. The digest is computed on this computer.");
    await pickBase("court.mp4");
    expect(shown.select).toHaveBeenCalledWith("c");
    expect(entries().find((e) => e.current)?.name).toBe("court.mp4");
    expect(button("Choose a suspect file").disabled).toBe(false);
  });

  test("the studio names the file it compares against, and says when nobody chose it", async () => {
    const line = () => document.querySelector(".proof-base-line")?.textContent;
    await open("/proof-studio", CATALOGUE, "c");
    expect(line()).toBe("Comparing against court.mp4, as no file was picked. Pick the file you mean under Base asset.");
    await pickBase("harbour.jpg");
    expect(line()).toBe("Comparing against harbour.jpg.");
    await close();
    await open("/proof-studio?asset=x", CATALOGUE, "c");
    expect(line()).toBe("Comparing against harbour.jpg.");
  });

  test("an Archive with no asset shows the note in place of the list", async () => {
    await open("/proof-studio", catalogue([]));
    expect(page()).toContain("Open an Archive, then pick the Quorvaneed file to compare against.");
    expect(document.querySelector('ul[aria-label="Base asset"]')).toBeNull();
  });

  test("the list holds as many elements for 100,000 assets as for 2,000", async () => {
    const many = (n: number) => catalogue(Array.from({ length: n }, (_, i) => makeAsset({ id: `m${i}`, archiveId: "arc-a" })));
    await open("/proof-studio", many(2000));
    const small = document.querySelectorAll("*").length;
    await close();
    await open("/proof-studio", many(100_000));
    expect(document.querySelectorAll("*").length).toBe(small);
    expect(document.querySelectorAll('ul[aria-label="Base asset"] li').length).toBeLessThan(40);
  });

  test("a current asset far down the list is drawn in view", async () => {
    const assets = Array.from({ length: 5000 }, (_, i) => makeAsset({ id: `m${i}`, archiveId: "arc-a", filename: `m${i}.jpg` }));
    await open("/proof-studio?asset=m4200", catalogue(assets));
    expect(entries().find((e) => e.current)?.name).toBe("m4200.jpg");
  });
});

describe("the result", () => {
  test("a differing suspect shows both panes, MISMATCH rows, the first differing byte and the inspector's mismatch", async () => {
    answerComparison((args) => ({
      match: false,
      actual: DIFFERENT,
      actualSize: 2048,
      firstDiff: 0,
      mediaKind: "video",
      filename: "court.mp4",
      originalPreview: `${PLAYER}${"a".repeat(32)}`,
      suspectPreview: `${PLAYER}${"b".repeat(32)}`,
      suspectName: args.suspectAssetId === "x" ? "" : "other",
    }));
    await open("/proof-studio?asset=c", catalogue([court, { ...x, archiveId: "arc-b" }]));
    await press("harbour.jpg");
    await until(() => shown.result !== null, "the comparison");
    expect(core.callsOf("compare_with_original")).toEqual([{ assetId: "c", suspectPath: null, suspectAssetId: "x" }]);
    expect(page()).toContain("The files differ");
    expect(states()).toEqual(["MISMATCH", "MISMATCH", "MISMATCH", "MISMATCH"]);
    const panes = [...document.querySelectorAll(".proof-pane")];
    expect(panes.map((p) => p.querySelector("figcaption")?.textContent)).toEqual([
      "Quorvaneed originalcourt.mp4",
      "Suspect fileharbour.jpg",
    ]);
    expect(panes.map((p) => p.querySelector("video")?.getAttribute("src"))).toEqual([
      `${PLAYER}${"a".repeat(32)}`,
      `${PLAYER}${"b".repeat(32)}`,
    ]);
    expect(page()).toContain("4 of 64 hex characters match. Sizes 1.50 KB and 2 KB. First differing byte at offset 0. ");
    const inspector = document.querySelector("aside")?.textContent ?? "";
    expect(inspector).toContain("Mismatch");
    expect(inspector).toContain("The files differ");
    expect(inspector).toContain("court.qvrproof");
    expect(inspector).toContain("4 / 64");
  });

  test("at most six other files are offered", async () => {
    const others = Array.from({ length: 9 }, (_, i) => makeAsset({ id: `o${i}`, archiveId: "arc-a", filename: `o${i}.jpg` }));
    await open("/proof-studio?asset=o3", catalogue(others));
    const offered = [...document.querySelectorAll(".proof-others button")].map((b) => b.textContent);
    expect(offered).toEqual(["o0.jpg", "o1.jpg", "o2.jpg", "o4.jpg", "o5.jpg", "o6.jpg"]);
  });

  test("a refusal shows the core's sentence and clears the comparison; a failure without text its fallback", async () => {
    answerComparison(() => ({}));
    await open("/proof-studio?asset=x");
    await press("welcome.jpg");
    await until(() => shown.result !== null, "the first comparison");
    core.refuse("compare_with_original", "The original no longer matches its seal.");
    await press("welcome.jpg");
    await until(() => alert() !== null, "the refusal");
    expect(alert()).toBe("The original no longer matches its seal.");
    expect(shown.result).toBeNull();
    expect(button("Choose a suspect file").disabled).toBe(false);
    core.refuse("compare_with_original", "");
    await press("welcome.jpg");
    await until(() => alert() === "The files could not be compared.", "the fallback");
  });

  test("only the newest comparison's answer is shown: a slow, older one arriving later is dropped", async () => {
    answerComparison((args) => (args.suspectPath === "/slow/same.jpg" ? {} : { match: false, actual: DIFFERENT }));
    // The match takes 300 ms to answer, the difference none.
    const invoke = core.bridge.invoke;
    core.bridge.invoke = async (cmd, args) => {
      if (cmd === "compare_with_original" && args?.suspectPath === "/slow/same.jpg") {
        await new Promise((resolve) => setTimeout(resolve, 300));
      }
      return invoke(cmd, args);
    };
    await open("/proof-studio?asset=x");
    await dropOnWindow(["/slow/same.jpg"]);
    expect(button("Choose a suspect file").disabled).toBe(true);
    await dropOnWindow(["/fast/altered.jpg"]);
    await until(() => shown.result !== null, "the newer answer");
    expect(shown.result?.match).toBe(false);
    await act(async () => new Promise((resolve) => setTimeout(resolve, 400)));
    expect(core.callsOf("compare_with_original").length).toBe(2);
    expect(shown.result?.match).toBe(false);
    expect(page()).toContain("The files differ");
    expect(button("Choose a suspect file").disabled).toBe(false);
  });

  test("picking another base asset drops the answer of a comparison still running", async () => {
    answerComparison(() => ({}), 200);
    await open("/proof-studio?asset=x");
    await dropOnWindow(["/home/u/a.jpg"]);
    await pickBase("welcome.jpg");
    await act(async () => new Promise((resolve) => setTimeout(resolve, 300)));
    expect(shown.result).toBeNull();
    expect(button("Choose a suspect file").disabled).toBe(false);
  });
});

describe("suspect sources", () => {
  test("a window drop compares only the first path against the current base; with no base it does nothing", async () => {
    answerComparison(() => ({}));
    await open("/proof-studio", catalogue([]));
    await dropOnWindow(["/home/u/a.jpg"]);
    expect(core.callsOf("compare_with_original")).toEqual([]);
    await show("/proof-studio", CATALOGUE, "x");
    await dropOnWindow(["C:\\in\\first.jpg", "/home/u/second.jpg"]);
    await until(() => shown.result !== null, "the comparison");
    expect(core.callsOf("compare_with_original")).toEqual([
      { assetId: "x", suspectPath: "C:\\in\\first.jpg", suspectAssetId: null },
    ]);
    await dropOnWindow([]);
    await close();
    await dropOnWindow(["/home/u/after.jpg"]);
    expect(core.callsOf("compare_with_original").length).toBe(1);
  });

  test("the suspect parameter is compared once, as soon as a base asset exists", async () => {
    answerComparison(() => ({}));
    await open("/proof-studio?asset=x&suspect=%2Fhome%2Fu%2Fshared.jpg", catalogue([]));
    expect(core.callsOf("compare_with_original")).toEqual([]);
    await show("/proof-studio?asset=x&suspect=%2Fhome%2Fu%2Fshared.jpg", CATALOGUE);
    await until(() => shown.result !== null, "the comparison");
    await pickBase("welcome.jpg");
    await show("/proof-studio?asset=x&suspect=%2Fhome%2Fu%2Fshared.jpg", catalogue([...CATALOGUE.assets]));
    expect(core.callsOf("compare_with_original")).toEqual([
      { assetId: "x", suspectPath: "/home/u/shared.jpg", suspectAssetId: null },
    ]);
  });

  test("the altered sample is compared by path with the core's copy in the Archive root", async () => {
    core.answer("archive_location", "/home/u/.local/share/zd/Archive/");
    answerComparison(() => ({ match: false, actual: DIFFERENT, firstDiff: 1843 }));
    await open("/proof-studio?asset=x");
    expect(button("Try the altered sample").disabled).toBe(true);
    await pickBase("welcome.jpg");
    expect(button("Try the altered sample").disabled).toBe(false);
    await press("Try the altered sample");
    await until(() => shown.result !== null, "the comparison");
    expect(core.callsOf("compare_with_original")).toEqual([
      { assetId: "sample", suspectPath: "/home/u/.local/share/zd/Archive/samples/welcome-altered.jpg", suspectAssetId: null },
    ]);
    expect(page()).toContain("The files differ");
    expect(page()).toContain("Suspect filewelcome-altered.jpg");
    expect(page()).toContain("First differing byte at offset 1843. ");
  });

  test("without an Archive root the altered sample is not available", async () => {
    core.answer("archive_location", "");
    await open("/proof-studio?asset=sample");
    await press("Try the altered sample");
    await until(() => alert() !== null, "the failure");
    expect(alert()).toBe("The altered sample is not available.");
    expect(core.callsOf("compare_with_original")).toEqual([]);
  });

  test("a cancelled chooser does nothing; a failed one shows its text", async () => {
    core.answer("choose_suspect", null);
    await open("/proof-studio?asset=x");
    await press("Choose a suspect file");
    expect(core.commands()).toEqual(["choose_suspect"]);
    expect(alert()).toBeNull();
    core.refuse("choose_suspect", "");
    await press("Choose a suspect file");
    await until(() => alert() !== null, "the failure");
    expect(alert()).toBe("The file could not be chosen.");
  });
});

describe("open proof", () => {
  async function chooseProof() {
    core.answer("choose_qvrproof", "/home/u/harbour.qvrproof");
    await press("Choose a .qvrproof file");
    await until(() => page().includes("/home/u/harbour.qvrproof"), "the chosen path");
  }

  async function typePassword(text: string) {
    const input = document.querySelector<HTMLInputElement>('input[aria-label="Password"]') as HTMLInputElement;
    const setter = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value")?.set;
    await act(async () => {
      setter?.call(input, text);
      input.dispatchEvent(new Event("input", { bubbles: true }));
    });
    return input;
  }

  // Opens the proof with the typed password, which the extraction waits for.
  async function check() {
    const checks = core.callsOf("verify_qvrproof").length;
    await press("Open and check");
    await until(() => core.callsOf("verify_qvrproof").length > checks && !button("Open and check").disabled, "the check");
  }

  test("a pasted unlock link opens and checks the proof, row by row", async () => {
    core.answer("verify_qvrproof", [
      { name: "File", status: "pass", detail: "The file is intact." },
      { name: "Signature", status: "pass", detail: "Signed by 0xabc." },
    ]);
    await open("/proof-studio");
    expect(button("Open and check").disabled).toBe(true);
    await chooseProof();
    expect(button("Choose another .qvrproof")).toBeDefined();
    const input = await typePassword("  https://verify.example/open/#key=ab%2Bcd%3D&from=mail ");
    expect(input.value).toBe("ab+cd=");
    await press("Open and check");
    await until(() => page().includes("Signature — pass"), "the rows");
    expect(core.callsOf("verify_qvrproof")).toEqual([{ path: "/home/u/harbour.qvrproof", unlockKey: "ab+cd=" }]);
    const rows = [...document.querySelectorAll(".proof-rows li")].map((li) => li.textContent);
    expect(rows).toEqual(["File — pass. The file is intact.", "Signature — pass. Signed by 0xabc."]);
    expect(page()).toContain(
      "A passing check confirms this file and its signed record. It does not prove the physical scene was true.",
    );
  });

  test("a refused check shows the core's text and leaves nothing busy", async () => {
    core.refuse("verify_qvrproof", "The password does not open this proof.", 400);
    await open("/proof-studio");
    await chooseProof();
    await typePassword("wrong");
    await press("Open and check");
    expect(button("Checking…").disabled).toBe(true);
    await until(() => document.querySelector(".proof-open [role=alert]") !== null, "the refusal");
    expect(document.querySelector(".proof-open [role=alert]")?.textContent).toBe("The password does not open this proof.");
    expect(button("Open and check").disabled).toBe(false);
  });

  test("extract saves the original and names its path; a cancelled save changes nothing", async () => {
    core.answer("extract_qvrproof", null);
    core.answer("verify_qvrproof", [{ name: "File", status: "pass", detail: "The file is intact." }]);
    await open("/proof-studio");
    await chooseProof();
    expect(document.querySelector(".proof-open")?.textContent).not.toContain("Extract original");
    await typePassword("s3cret");
    expect(document.querySelector(".proof-open")?.textContent).not.toContain("Extract original");
    await check();
    await press("Extract original");
    await until(() => core.callsOf("extract_qvrproof").length === 1, "the extraction");
    expect(page()).not.toContain("Original saved to");
    core.answer("extract_qvrproof", "/home/u/Downloads/harbour.jpg");
    await press("Extract original");
    await until(() => page().includes("Original saved to"), "the saved path");
    expect(page()).toContain(
      "Original saved to /home/u/Downloads/harbour.jpg. Drop that file as the suspect to confirm the digest.",
    );
    expect(core.callsOf("extract_qvrproof")[1]).toEqual({ path: "/home/u/harbour.qvrproof", unlockKey: "s3cret" });
    core.refuse("extract_qvrproof", "");
    await press("Extract original");
    await until(() => document.querySelector(".proof-open [role=alert]") !== null, "the failure");
    expect(document.querySelector(".proof-open [role=alert]")?.textContent).toBe("The original could not be extracted.");
    expect(page()).not.toContain("Original saved to");
  });

  test("an edited password takes back what the last password opened: its verdict, the extraction and its line", async () => {
    core.answer("verify_qvrproof", [{ name: "File", status: "pass", detail: "The file is intact." }]);
    core.answer("extract_qvrproof", "/home/u/Downloads/harbour.jpg");
    await open("/proof-studio");
    await chooseProof();
    await typePassword("s3cret");
    await check();
    await press("Extract original");
    await until(() => page().includes("Original saved to"), "the saved path");
    expect(page()).toContain("File — pass");

    await typePassword("s3cre");
    const panel = document.querySelector(".proof-open")?.textContent ?? "";
    expect(panel).not.toContain("File — pass");
    expect(panel).not.toContain("A passing check confirms");
    expect(panel).not.toContain("Original saved to");
    expect(panel).not.toContain("Extract original");
    core.refuse("verify_qvrproof", "The password does not open this proof.");
    await check();
    expect(document.querySelector(".proof-open")?.textContent).not.toContain("Extract original");
    await typePassword("s3cret");
    expect(document.querySelector(".proof-open [role=alert]")).toBeNull();
  });

  test.each([
    ["a pass", async () => [{ name: "File", status: "pass", detail: "The file is intact." }]],
    ["a refusal", async () => Promise.reject("The password does not open this proof.")],
  ])("a check that ends after its password was edited shows nothing: %s", async (_, verdict) => {
    let finish = () => undefined as void;
    const held = new Promise<void>((resolve) => (finish = resolve));
    core.answer("verify_qvrproof", async () => {
      await held;
      return verdict();
    });
    await open("/proof-studio");
    await chooseProof();
    await typePassword("s3cret");
    await press("Open and check");
    await typePassword("s3cret2");
    await act(async () => finish());
    await until(() => !button("Open and check").disabled, "the check's end");
    const panel = document.querySelector(".proof-open")?.textContent ?? "";
    expect(panel).not.toContain("File — pass");
    expect(panel).not.toContain("Extract original");
    expect(document.querySelector(".proof-open [role=alert]")).toBeNull();
  });

  test("each check answers for itself: an earlier verdict and saved original go when a proof is checked", async () => {
    answerComparison(() => ({ match: false, actual: DIFFERENT }));
    core.answer("choose_suspect", { filename: "copy.jpg", localPath: "/home/u/copy.jpg", byteSize: 1, mediaKind: "image", mimeType: "image/jpeg" });
    core.answer("extract_qvrproof", "/home/u/Downloads/harbour.jpg");
    await open("/proof-studio?asset=x");
    await press("Choose a suspect file");
    await until(() => shown.result !== null, "the comparison");
    expect(document.querySelector("aside")?.textContent).toContain("Mismatch");
    await chooseProof();
    await typePassword("s3cret");
    core.answer("verify_qvrproof", []);
    await check();
    await press("Extract original");
    await until(() => page().includes("Original saved to"), "the saved path");

    core.refuse("verify_qvrproof", "The password does not open this proof.");
    await press("Open and check");
    await until(() => document.querySelector(".proof-open [role=alert]") !== null, "the refusal");
    expect(page()).not.toContain("Original saved to");
    core.answer("verify_qvrproof", [{ name: "File", status: "pass", detail: "The file is intact." }]);
    await press("Open and check");
    await until(() => page().includes("File — pass"), "the rows");
    expect(shown.result).toBeNull();
    const inspector = document.querySelector("aside")?.textContent ?? "";
    expect(inspector).not.toContain("Mismatch");
    expect(inspector).toContain("Awaiting a file");
  });

  // A check held until the core is told to stop, as a proof asking for hours of key derivation is.
  function holdUntilStopped(cmd: string) {
    let stopped = () => undefined as void;
    const held = new Promise<void>((resolve) => (stopped = resolve));
    core.answer("stop_proof_unlocks", () => void stopped());
    core.refuse(cmd, "");
    core.answer(cmd, async () => {
      await held;
      throw "Opening the proof package was stopped.";
    });
  }

  test("a long key derivation shows its progress and Stop ends it", async () => {
    holdUntilStopped("verify_qvrproof");
    await open("/proof-studio");
    await chooseProof();
    await typePassword("s3cret");
    await press("Open and check");
    await until(() => core.listening("proof-unlock-progress") === 1, "the subscription");
    expect(document.querySelector(".proof-open [role=status]")).toBeNull();
    await act(async () => core.emit("proof-unlock-progress", { done: 1073741824, total: 4294967295 }));
    expect(document.querySelector(".proof-open [role=status]")?.textContent).toBe("Unlocking the proof (25%)… Stop");
    await press("Stop");
    await until(() => document.querySelector(".proof-open [role=alert]") !== null, "the stopped check");
    expect(document.querySelector(".proof-open [role=alert]")?.textContent).toBe("Opening the proof package was stopped.");
    expect(document.querySelector(".proof-open [role=status]")).toBeNull();
    expect(core.listening("proof-unlock-progress")).toBe(0);
    expect(core.callsOf("stop_proof_unlocks")).toEqual([{}]);
    expect(button("Open and check").disabled).toBe(false);
  });

  test("leaving the page stops a running key derivation, and only a running one", async () => {
    core.answer("verify_qvrproof", []);
    await open("/proof-studio");
    await chooseProof();
    await typePassword("s3cret");
    await press("Open and check");
    await until(() => !button("Open and check").disabled, "the check");
    await close();
    expect(core.commands()).not.toContain("stop_proof_unlocks");

    holdUntilStopped("extract_qvrproof");
    await open("/proof-studio");
    await chooseProof();
    await typePassword("s3cret");
    await check();
    await press("Extract original");
    await until(() => core.listening("proof-unlock-progress") === 1, "the subscription");
    await act(async () => core.emit("proof-unlock-progress", { done: 262145, total: 4294967295 }));
    await close();
    expect(core.callsOf("stop_proof_unlocks")).toEqual([{}]);
  });
});

test("the inspector without a result awaits a file and links the certificate of the current asset", async () => {
  await open("/proof-studio", CATALOGUE, "x");
  const inspector = document.querySelector("aside") as HTMLElement;
  expect(inspector.textContent).toContain("Awaiting a file");
  expect(inspector.textContent).toContain("Open an Archive, pick a Quorvaneed file, then choose a suspect.");
  expect(inspector.querySelector("dl")).toBeNull();
  expect(inspector.querySelector("a")?.getAttribute("href")).toBe("/certificate-studio?asset=x");
});

test("with a file picked the inspector awaits the suspect to compare it with", async () => {
  await open("/proof-studio", CATALOGUE);
  await pickBase("court.mp4");
  const inspector = document.querySelector("aside") as HTMLElement;
  expect(inspector.querySelector("h2")?.textContent).toBe("Awaiting a suspect");
  expect(inspector.textContent).toContain("Choose a suspect file to compare with court.mp4.");
  expect(inspector.textContent).not.toContain("pick a Quorvaneed file");
});
