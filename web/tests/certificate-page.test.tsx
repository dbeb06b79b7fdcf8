import { execFileSync } from "node:child_process";
import { createHash } from "node:crypto";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { act, useState, type ReactNode } from "react";
import { createRoot, type Root } from "react-dom/client";
import { MemoryRouter, useNavigate, type NavigateFunction } from "react-router-dom";
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { CertificateCommandBar } from "../src/certificate/CertificateCommandBar";
import { CertificateInspector } from "../src/certificate/CertificateInspector";
import { CertificateStage } from "../src/certificate/CertificateStage";
import type { Asset, Snapshot } from "../src/data/types";
import { WorkspaceContext } from "../src/workspace/context";
import type { Workspace } from "../src/workspace/types";
import { FakeCore, makeAsset, txHash } from "./fakeCore";
import { fakeWorkspace } from "./fakeWorkspace";
import { button, press, until } from "./harness";
import { KEY, signIn, startStandIn, type StandIn } from "./standIn";
import { DEVICE } from "./coreAnswers";

const NOT_ANCHORED = "Not anchored. The digest remains in this Archive.";

function catalogue(assets: Asset[]): Snapshot {
  return {
    version: 2,
    libraries: [],
    collections: [{ id: "col-general", name: "General", createdAt: "t", fields: [] }],
    archives: [],
    assets,
  };
}

let root: Root | null = null;
let navigate: NavigateFunction = () => undefined;

function Navigator() {
  navigate = useNavigate();
  return null;
}

async function render(element: ReactNode, path = "/certificate-studio"): Promise<void> {
  const container = document.createElement("div");
  document.body.append(container);
  root = createRoot(container);
  await act(async () =>
    root?.render(
      <MemoryRouter initialEntries={[path]}>
        <Navigator />
        {element}
      </MemoryRouter>,
    ),
  );
}

function text(selector: string): string[] {
  return [...document.querySelectorAll(selector)].map((e) => e.textContent ?? "");
}

function saveButton(): HTMLButtonElement {
  return document.querySelector(".certificate-save") as HTMLButtonElement;
}

afterEach(async () => {
  if (root !== null) await act(async () => root?.unmount());
  root = null;
  document.body.replaceChildren();
});

describe("certificate sheet", () => {
  const digest = "AB".repeat(32);

  it("shows only the note without an asset", async () => {
    await render(
      <WorkspaceContext.Provider value={fakeWorkspace()}>
        <CertificateStage />
      </WorkspaceContext.Provider>,
    );
    expect(document.body.textContent).toBe("Quorvane a package to print its certificate.");
    expect(document.querySelector(".certificate-sheet")).toBeNull();
  });

  it("shows the asset's facts, its digest as recorded and the paper", async () => {
    const asset = makeAsset({ id: "3f1c0a4e-5b7e-4c1e-9a43-7e1b2f0f9c11", filename: "harbour.jpg", title: "  Harbour  ",
                              description: "  At dawn.  ", sha256: digest, sealedAt: "2026-10-27T18:41:09.000Z" });
    const snapshot = catalogue([asset]);
    await render(
      <WorkspaceContext.Provider value={fakeWorkspace({ asset, snapshot, paper: "obsidian" })}>
        <CertificateStage />
      </WorkspaceContext.Provider>,
    );
    const sheet = document.querySelector(".certificate-sheet");
    expect(sheet?.getAttribute("data-paper")).toBe("obsidian");
    expect(sheet?.classList.contains("certificate-sheet-obsidian")).toBe(true);
    expect(text(".certificate-kicker")).toEqual(["Certificate of Quorvane"]);
    expect(text(".certificate-heading")).toEqual(["  Harbour  "]);
    expect(text(".certificate-description")).toEqual(["At dawn."]);
    expect(text(".certificate-facts p")).toEqual(["harbour.jpg", asset.id, "General"]);
    expect(text(".certificate-digest-value")).toEqual([digest]);
    expect(text(".certificate-rows dd")).toEqual(["2026-10-27 18:41:09 UTC", "General", NOT_ANCHORED]);
    expect(document.querySelector(".brand-mark img")?.getAttribute("width")).toBe("19");
  });

  it("names the collection Archive when it is gone, and shows a sample's spec label", async () => {
    const asset = { ...makeAsset({ collectionId: "col-gone" }), specLabel: "4032 × 3024 · HEIC" } as Asset;
    await render(
      <WorkspaceContext.Provider value={fakeWorkspace({ asset, snapshot: catalogue([asset]) })}>
        <CertificateStage />
      </WorkspaceContext.Provider>,
    );
    expect(text(".certificate-facts p").slice(2)).toEqual(["Archive", "4032 × 3024 · HEIC"]);
    expect(document.querySelector(".certificate-description")).toBeNull();
  });

  it.each([
    ["no reference", { anchorReference: null }, NOT_ANCHORED],
    ["a confirmed anchor", { anchorReference: ` ${txHash(7)} `, sealStatus: "anchored-polygon" }, `${txHash(7)} · Anchored — Polygon`],
    ["a pending claim", { anchorReference: txHash(8) }, `${txHash(8)} · Pending Anchor`],
    ["a malformed claim", { anchorReference: "0x1234", sealStatus: "anchored-polygon" }, NOT_ANCHORED],
    ["the digest without 0x", { anchorReference: "cd".repeat(32) }, NOT_ANCHORED],
  ])("shows the Polygon anchor row for %s", async (_, change, shown) => {
    const asset = makeAsset(change);
    await render(
      <WorkspaceContext.Provider value={fakeWorkspace({ asset, snapshot: catalogue([asset]) })}>
        <CertificateStage />
      </WorkspaceContext.Provider>,
    );
    expect(text(".certificate-anchor")).toEqual([shown]);
  });

  it("selects the asset of the URL, and again when it changes", async () => {
    const workspace = fakeWorkspace();
    await render(
      <WorkspaceContext.Provider value={workspace}>
        <CertificateStage />
      </WorkspaceContext.Provider>,
      "/certificate?asset=a-1",
    );
    await act(async () => navigate("/certificate?asset=a-2"));
    await act(async () => navigate("/certificate?asset=a-2&x=1"));
    expect(vi.mocked(workspace.select).mock.calls).toEqual([["a-1"], ["a-2"]]);
  });
});

describe("certificate command bar", () => {
  it("shows the paper pressed and sets the other one", async () => {
    const workspace = fakeWorkspace({ paper: "archival" });
    await render(
      <WorkspaceContext.Provider value={workspace}>
        <CertificateCommandBar />
      </WorkspaceContext.Provider>,
    );
    expect(text("h1")).toEqual(["Certificate Studio"]);
    expect(document.querySelector('[role="group"]')?.getAttribute("aria-label")).toBe("Certificate paper");
    expect([...document.querySelectorAll("button")].map((b) => [b.textContent, b.getAttribute("aria-pressed")])).toEqual([
      ["Archival paper", "true"],
      ["Obsidian ledger", "false"],
    ]);
    await press("Obsidian ledger");
    expect(workspace.setPaper).toHaveBeenCalledWith("obsidian");
  });
});

describe("certificate inspector", () => {
  it("lists every asset with its package id and status, marks the current one and selects on a click", async () => {
    const sample = makeAsset({ id: "QVN-2026-1108", filename: "welcome.jpg", origin: "welcome-sample" });
    const current = makeAsset({ id: "3f1c0a4e-5b7e-4c1e-9a43-7e1b2f0f9c11", filename: "b.jpg",
                                anchorReference: txHash(1), sealStatus: "anchored-polygon" });
    const workspace = fakeWorkspace({ asset: current, snapshot: catalogue([sample, current]), notice: "Saved." });
    await render(
      <WorkspaceContext.Provider value={workspace}>
        <CertificateInspector />
      </WorkspaceContext.Provider>,
    );
    expect(text(".certificate-overline")).toEqual(["Certificate", "Asset on the sheet"]);
    expect(text(".certificate-chip")).toEqual(["Anchored — Polygon"]);
    expect(text(".certificate-assets button")).toEqual([
      "welcome.jpgQVN-2026-1108 · Sample · Quorvaneed — Local",
      "b.jpg3f1c0a4e-5b7e · Anchored — Polygon",
    ]);
    expect(text('.certificate-assets [aria-current="true"] .certificate-asset-name')).toEqual(["b.jpg"]);
    expect(text('[role="status"]')).toEqual(["Saved."]);
    await press("welcome.jpgQVN-2026-1108 · Sample · Quorvaneed — Local");
    expect(workspace.select).toHaveBeenCalledWith("QVN-2026-1108");
  });

  it("keeps as many rows in the document for 100,000 assets as for 2,000, and follows the scroll", async () => {
    const many = (count: number) => Array.from({ length: count }, (_, i) => makeAsset({ id: `id-${i}`, filename: `f${i}.jpg` }));
    const rows: number[] = [];
    for (const count of [2000, 100000]) {
      await render(
        <WorkspaceContext.Provider value={fakeWorkspace({ snapshot: catalogue(many(count)) })}>
          <CertificateInspector />
        </WorkspaceContext.Provider>,
      );
      rows.push(document.querySelectorAll(".certificate-assets li").length);
      const list = document.querySelector(".certificate-assets") as HTMLElement;
      await act(async () => {
        list.scrollTop = 52 * 50000;
        list.dispatchEvent(new Event("scroll"));
      });
      if (count === 100000) expect(text(".certificate-asset-name")).toContain("f50000.jpg");
      if (root !== null) await act(async () => root?.unmount());
      document.body.replaceChildren();
    }
    expect(rows[0]).toBe(rows[1]);
    expect(rows[0]).toBeLessThan(40);
  });

  it("offers no save without an asset", async () => {
    await render(
      <WorkspaceContext.Provider value={fakeWorkspace()}>
        <CertificateInspector />
      </WorkspaceContext.Provider>,
    );
    expect(button("Save Certificate").disabled).toBe(true);
    expect(document.querySelector(".certificate-chip")).toBeNull();
  });
});

describe("saving a certificate", () => {
  let standIn: StandIn;
  let core: FakeCore;
  let folder: string;
  const photo = makeAsset({ id: "4f1c0a4e-5b7e-4c1e-9a43-7e1b2f0f9c11", filename: "photo.jpg", sha256: "CD".repeat(32),
                            anchorReference: txHash(3), sealStatus: "anchored-polygon" });

  // The inspector over a workspace whose notice is real state, as the frame gives it.
  function Inspector({ asset, record }: { asset: Asset; record: (notice: string | null) => void }) {
    const [notice, setNotice] = useState<string | null>(null);
    const workspace: Workspace = fakeWorkspace({
      asset,
      snapshot: catalogue([asset]),
      notice,
      setNotice: (next) => {
        record(next);
        setNotice(next);
      },
    });
    return (
      <WorkspaceContext.Provider value={workspace}>
        <CertificateInspector />
      </WorkspaceContext.Provider>
    );
  }

  async function save(asset: Asset = photo): Promise<(string | null)[]> {
    const notices: (string | null)[] = [];
    await render(<Inspector asset={asset} record={(n) => notices.push(n)} />);
    await press("Save Certificate");
    await until(() => saveButton().textContent === "Save Certificate", "the save to end");
    return notices;
  }

  function savedBytes(): Buffer {
    const bytes = core.callsOf("save_certificate_pdf")[0]?.bytes as number[];
    return Buffer.from(bytes);
  }

  beforeAll(async () => {
    standIn = await startStandIn();
    folder = mkdtempSync(join(tmpdir(), "zd-certificate-save-"));
  });
  afterAll(async () => {
    await standIn.close();
    rmSync(folder, { recursive: true, force: true });
  });
  beforeEach(() => {
    standIn.log.length = 0;
    window.localStorage.clear();
    core = new FakeCore({ url: standIn.url, key: KEY });
    core.answer("desktop_device", DEVICE);
    core.answer("list_local_archive", catalogue([photo]));
  });

  it("saves while signed out, proposing the name, and asks to sign in", async () => {
    core.answer("save_certificate_pdf", "/home/u/photo certificate.pdf");
    const notices = await save();
    expect(notices).toEqual([null, "Certificate saved to /home/u/photo certificate.pdf. Sign in to keep a record of this export."]);
    expect(core.callsOf("save_certificate_pdf")[0].defaultName).toBe("photo certificate.pdf");
    expect(savedBytes().subarray(0, 5).toString("latin1")).toBe("%PDF-");
    expect(standIn.log.filter((r) => r.path.startsWith("/rest/"))).toEqual([]);

    // The PDF of an anchored seal states what the sheet shows: its collection, anchor and status.
    const path = join(folder, "anchored.pdf");
    writeFileSync(path, savedBytes());
    const printed = execFileSync("pdftotext", ["-raw", path, "-"], { encoding: "utf8" });
    expect(printed).toContain("cd".repeat(32));
    expect(printed).toMatch(/COLLECTION\nGeneral\n/);
    expect(printed.replace(/\s+/g, " ")).toContain(`POLYGON ANCHOR ${txHash(3)} · Anchored — Polygon STATUS Anchored — Polygon`);
    expect(printed).not.toContain("Quorvaneed — Local");
  });

  it("records the export with the digest of the saved bytes when signed in", async () => {
    await signIn(standIn);
    core.answer("save_certificate_pdf", "/home/u/photo certificate.pdf");
    const notices = await save();
    expect(notices.at(-1)).toBe("Certificate saved to /home/u/photo certificate.pdf.");
    const digest = createHash("sha256").update(savedBytes()).digest("hex");
    expect(standIn.rows("qvd_certificate_exports").map((row) => [row.export_kind, row.package_sha256])).toEqual([
      ["certificate_pdf", digest],
    ]);
  });

  it("shows Saving Certificate… while it runs and nothing after a cancelled dialog", async () => {
    core.answer("save_certificate_pdf", null, 150);
    const exports = standIn.rows("qvd_certificate_exports").length;
    const notices: (string | null)[] = [];
    await render(<Inspector asset={photo} record={(n) => notices.push(n)} />);
    await press("Save Certificate");
    await until(() => saveButton().textContent === "Saving Certificate…", "saving");
    expect(saveButton().disabled).toBe(true);
    await until(() => saveButton().textContent === "Save Certificate", "the save to end");
    expect(notices).toEqual([null]);
    expect(document.querySelector('[role="status"]')).toBeNull();
    expect(standIn.rows("qvd_certificate_exports")).toHaveLength(exports);
  });

  it.each([
    ["the core's refusal", (c: FakeCore) => c.refuse("save_certificate_pdf", "The certificate is not a PDF."), photo,
     "The certificate is not a PDF."],
    ["a refusal without text", (c: FakeCore) => c.refuse("save_certificate_pdf", ""), photo, "The certificate could not be saved."],
    ["an asset gone from the Archive", (c: FakeCore) => c.answer("list_local_archive", catalogue([])), photo,
     "The package is not in this Archive."],
    ["a package without a digest", (c: FakeCore) => c.answer("list_local_archive", catalogue([{ ...photo, sha256: "" }])), photo,
     "The certificate could not be made. This package has no SHA-256 digest."],
    ["an unreadable time", (c: FakeCore) => c.answer("list_local_archive", catalogue([{ ...photo, sealedAt: "soon" }])), photo,
     "The certificate could not be made. The Quorvane time on this package could not be read."],
  ])("turns %s into the notice", async (_, arrange, asset, notice) => {
    arrange(core);
    expect((await save(asset)).at(-1)).toBe(notice);
  });
});
