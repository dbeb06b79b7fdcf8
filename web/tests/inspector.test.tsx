import { act, type ReactNode } from "react";
import { MemoryRouter, Route, Routes, useLocation } from "react-router-dom";
import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import type { ExportedProof } from "../src/data/proofs";
import type { Asset, Snapshot } from "../src/data/types";
import { packageIdText } from "../src/labels/assetText";
import { assetFacts, unlockingLine } from "../src/inspector/facts";
import { ArchiveInspector } from "../src/inspector/ArchiveInspector";
import { WorkspaceContext, WorkspaceTagsContext } from "../src/workspace/context";
import type { Workspace, WorkspaceTags } from "../src/workspace/types";
import { FakeCore, makeAsset } from "./fakeCore";
import { fakeWorkspace, workspaceTags } from "./fakeWorkspace";
import { mount, rerender as rerenderElement, unmount } from "./archiveHarness";
import { button, removeBridge, until } from "./harness";

let path = "";

function Where() {
  path = useLocation().pathname + useLocation().search;
  return null;
}

function tree(workspace: Workspace, element: ReactNode, tags = workspaceTags()) {
  return (
    <MemoryRouter initialEntries={["/archive"]}>
      <WorkspaceContext.Provider value={workspace}>
        <WorkspaceTagsContext.Provider value={tags}>
          <Routes>
            <Route path="*" element={<>{element}<Where /></>} />
          </Routes>
        </WorkspaceTagsContext.Provider>
      </WorkspaceContext.Provider>
    </MemoryRouter>
  );
}

async function show(workspace: Workspace, element: ReactNode = <ArchiveInspector />, tags?: WorkspaceTags) {
  await mount(tree(workspace, element, tags));
}

// The same inspector with a changed workspace: what it keeps of its own stays.
async function rerender(workspace: Workspace) {
  await rerenderElement(tree(workspace, <ArchiveInspector />));
}

async function click(label: string) {
  await act(async () => button(label).click());
}

function text(): string {
  return document.body.textContent ?? "";
}

const snapshot: Snapshot = {
  version: 2,
  libraries: [{ id: "lib-1", name: "Cases", accent: "#00D26A", fields: [], createdAt: "", sortOrder: 0 }],
  collections: [{ id: "col-1", name: "Smith v. Apex", createdAt: "", libraryId: "lib-1", fields: [] }],
  archives: [
    {
      id: "arc-1",
      name: "Exhibits",
      collectionId: "col-1",
      fields: [],
      createdAt: "",
      sortOrder: 0,
      driveOnline: true,
      storageWritable: true,
    },
  ],
  assets: [],
};

function withAsset(asset: Asset, overrides: Partial<Workspace> = {}): Workspace {
  return fakeWorkspace({ snapshot: { ...snapshot, assets: [asset] }, asset, selectedId: asset.id, ...overrides });
}

let core: FakeCore;
beforeEach(() => {
  core = new FakeCore(null);
});
afterEach(async () => {
  await unmount();
  removeBridge();
  vi.unstubAllGlobals();
});

describe("facts", () => {
  test.each([
    ["QVN-2026-1108", "QVN-2026-1108"],
    ["3f0c9e2a-4b1d-4c7e-9a55-0f1e2d3c4b5a", "3f0c9e2a-4b1d"],
  ])("package id %s shows as %s", (id, shown) => {
    expect(packageIdText(id)).toBe(shown);
  });

  test.each([
    [60 * 1000 * 1000, "Unlocking the Quorvaneed copy · 57.2 MB, this can take a moment…"],
    [52428800, "Unlocking the Quorvaneed copy…"],
  ])("the unlocking line of %i bytes", (byteSize, line) => {
    expect(unlockingLine(makeAsset({ byteSize }))).toBe(line);
  });

  test("facts name the Archive, the specs, the claim and only a real anchor", () => {
    const asset = makeAsset({
      id: "QVN-1",
      archiveId: "arc-1",
      collectionId: "col-1",
      sealedAt: "2026-10-27T18:41:09.123Z",
      mediaKind: "pdf",
      phoneAnchorClaim: "0xabc",
      anchorReference: ` 0x${"a".repeat(64)} `,
    });
    expect(assetFacts(asset, snapshot).map((f) => [f.label, f.value])).toEqual([
      ["Package ID", "QVN-1"],
      ["SHA-256 Digest", asset.sha256],
      ["Quorvaneed UTC", "2026-10-27 18:41:09 UTC"],
      ["Archive", "Exhibits"],
      ["Media Specs", "pdf"],
      ["Storage Path", "Libraries on this computer"],
      ["Phone anchor claim", "Unverified 0xabc"],
      ["Anchor", `0x${"a".repeat(64)}`],
    ]);
    const plain = makeAsset({ archiveId: "gone", collectionId: "gone", anchorReference: "not-a-hash" });
    const facts = assetFacts(plain, snapshot);
    expect(facts.find((f) => f.label === "Archive")?.value).toBe("Archive");
    expect(facts.some((f) => f.label === "Anchor")).toBe(false);
  });

  test.each([
    ["an Archive on this computer", {}, "Libraries on this computer"],
    ["an Archive moved to a drive", { storagePath: "/media/alice/USB" }, "USB · /media/alice/USB"],
    ["a drive that is away", { storagePath: "/srv/film", driveOnline: false }, "film · /srv/film · not connected"],
  ])("the storage path of a file in %s", (_, where, line) => {
    const moved = { ...snapshot, archives: snapshot.archives.map((a) => ({ ...a, ...where })) };
    const facts = assetFacts(makeAsset({ archiveId: "arc-1", collectionId: "col-1" }), moved);
    expect(facts.find((f) => f.label === "Storage Path")?.value).toBe(line);
  });
});

describe("guide", () => {
  test("nothing scoped, a library, an Archive", async () => {
    const assets = [makeAsset({ archiveId: "arc-1" }), makeAsset({ archiveId: "arc-1" })];
    await show(fakeWorkspace({ snapshot }));
    expect(text()).toContain("Nothing selected");

    await rerender(fakeWorkspace({ snapshot: { ...snapshot, assets }, libraryId: "lib-1" }));
    expect(text()).toContain("1 Archive · 2 files");
    expect(text()).toContain("Pick an Archive to open its files.");

    await rerender(fakeWorkspace({ snapshot: { ...snapshot, assets: assets.slice(1) }, libraryId: "lib-1" }));
    expect(text()).toContain("1 Archive · 1 file");
    expect(text()).not.toContain("1 files");

    await rerender(fakeWorkspace({ snapshot, archiveId: "arc-1" }));
    expect(text()).toContain("0 files");
    expect(text()).toContain("Drop files here or press + Quorvane files to add the first one.");
  });

  test("a library's Archive button leads to its address", async () => {
    await show(fakeWorkspace({ snapshot, libraryId: "lib-1" }));
    await click("Exhibits0");
    expect(path).toBe("/archive?archive=arc-1");
  });
});

describe("preview states", () => {
  test("video with a player URL plays inline with the thumbnail as poster", async () => {
    const thumb = "data:image/png;base64,iVBORw0KGgo=";
    await show(withAsset(makeAsset({ mediaKind: "video", thumbnailDataUrl: thumb }), {
      previewUrl: "http://127.0.0.1:47631/p/1",
      previewStatus: "ready",
    }));
    const player = document.getElementById("inspector-player") as HTMLVideoElement;
    expect(player.tagName).toBe("VIDEO");
    expect(player.getAttribute("poster")).toBe(thumb);
    expect(player.getAttribute("preload")).toBe("metadata");
    expect(player.hasAttribute("playsinline")).toBe(true);
  });

  test("an unsafe thumbnail is never an image source", async () => {
    await show(withAsset(makeAsset({ mediaKind: "image", thumbnailDataUrl: "javascript:alert(1)" })));
    expect(document.querySelector("img")).toBeNull();
  });

  test("audio while loading: busy line, no player, Play disabled", async () => {
    await show(withAsset(makeAsset({ mediaKind: "audio", byteSize: 60_000_000 }), { previewStatus: "loading" }));
    expect(document.getElementById("inspector-player")).toBeNull();
    expect(text()).toContain("this can take a moment");
    expect(button("Unlocking to play…").disabled).toBe(true);
  });

  test("a failed preview shows its error; Play sends it to the notice", async () => {
    const workspace = withAsset(makeAsset({ mediaKind: "video" }), {
      previewStatus: "failed",
      previewError: "The original is missing.",
    });
    await show(workspace);
    expect(document.querySelector("[role=alert]")?.textContent).toBe("The original is missing.");
    await click("Play");
    expect(workspace.setNotice).toHaveBeenCalledWith("The original is missing.");
  });

  test.each([
    ["document", ""],
    ["pdf", "allow-scripts allow-same-origin"],
  ])("a ready %s frame is sandboxed, allowing %j", async (mediaKind, sandbox) => {
    await show(withAsset(makeAsset({ mediaKind, filename: "lease.pdf" }), {
      previewUrl: "http://127.0.0.1:47631/p/2",
      previewStatus: "ready",
    }));
    const frame = document.querySelector("iframe") as HTMLIFrameElement;
    expect(frame.title).toBe("lease.pdf");
    expect(frame.getAttribute("sandbox")).toBe(sandbox);
  });
});

describe("actions", () => {
  test("Open file: busy while it runs, a refusal goes to the notice", async () => {
    core.refuse("open_sealed_file", "", 400);
    const workspace = withAsset(makeAsset({ id: "a-pdf", mediaKind: "pdf" }));
    await show(workspace);
    await click("Open file");
    expect(button("Opening…").disabled).toBe(true);
    await until(() => text().includes("Open file"), "the button back");
    expect(core.callsOf("open_sealed_file")).toEqual([{ assetId: "a-pdf" }]);
    expect(workspace.setNotice).toHaveBeenCalledWith("The file could not be opened.");
  });

  test("Copy puts the digest on the clipboard; a refused write changes nothing", async () => {
    const writeText = vi.fn(async () => undefined);
    vi.stubGlobal("navigator", { clipboard: { writeText } });
    const workspace = withAsset(makeAsset({ sha256: "cd".repeat(32) }));
    await show(workspace);
    await click("Copy");
    expect(writeText).toHaveBeenCalledWith("cd".repeat(32));
    expect(workspace.setNotice).toHaveBeenCalledWith("Digest copied.");

    writeText.mockRejectedValueOnce(new Error("denied"));
    vi.mocked(workspace.setNotice).mockClear();
    await click("Copy");
    expect(workspace.setNotice).not.toHaveBeenCalled();
  });

  test("tags: a chip removes its tag, the input adds a trimmed one and clears", async () => {
    const asset = makeAsset({ id: "t1" });
    const workspace = withAsset(asset);
    await show(workspace, <ArchiveInspector />, workspaceTags({ t1: ["smith", "exhibit"] }));
    await click("#smith ×");
    expect(workspace.setAssetTags).toHaveBeenCalledWith("t1", ["exhibit"]);

    const input = document.getElementById("asset-tag-input") as HTMLInputElement;
    const setter = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value")?.set;
    for (const typed of ["   ", "  Lease Draft "]) {
      await act(async () => {
        setter?.call(input, typed);
        input.dispatchEvent(new Event("input", { bubbles: true }));
      });
      await act(async () => input.form?.requestSubmit());
    }
    expect(workspace.setAssetTags).toHaveBeenCalledTimes(2);
    expect(workspace.setAssetTags).toHaveBeenLastCalledWith("t1", ["smith", "exhibit", "Lease Draft"]);
    expect(input.value).toBe("");
  });

  test("links to the certificate and the proof studio", async () => {
    await show(withAsset(makeAsset({ id: "x1", archiveId: "arc-1" })));
    await click("Open Certificate");
    expect(path).toBe("/certificate-studio?asset=x1");
    await unmount();
    await show(withAsset(makeAsset({ id: "x2", archiveId: "arc-1" })));
    await click("Verify in Proof Studio");
    expect(path).toBe("/proof-studio?archive=arc-1&asset=x2");
  });
});

describe("Send proof", () => {
  const proof: ExportedProof = {
    path: "/home/u/clip.qvrproof",
    unlockKey: "pass-123",
    link: "https://proof.example/open/#k",
    mediaSha256: "ab".repeat(32),
    opensInBrowser: false,
    ownerAddress: "0xowner",
    note: "Sign in to keep a record of this export.",
  };

  test("a saved proof shows link, password, the size note and the export note; copies say so", async () => {
    const writeText = vi.fn(async () => undefined);
    vi.stubGlobal("navigator", { clipboard: { writeText } });
    const asset = makeAsset({ id: "p1" });
    await show(withAsset(asset, { exports: { p1: proof } }));
    expect(text()).toContain("Proof saved to /home/u/clip.qvrproof. Signed by 0xowner.");
    expect(text()).toContain("https://proof.example/open/#k");
    expect(text()).toContain("pass-123");
    // The proof opens in the Proof Studio here: there is no Viewer on this system.
    expect(text()).toContain("Password. Paste this into the Proof Studio. It opens the file.");
    expect(text()).toContain("This proof is 25 MiB or larger.");
    expect(text()).toContain("Sign in to keep a record of this export.");
    await click("Copy password");
    expect(writeText).toHaveBeenCalledWith("pass-123");
    expect(text()).toContain("Password copied");
    await click("Copy link");
    expect(writeText).toHaveBeenLastCalledWith("https://proof.example/open/#k");
    expect(text()).toContain("Link copied");
  });

  test("a build without a proof page shows the password and no link row", async () => {
    await show(withAsset(makeAsset({ id: "p3" }), { exports: { p3: { ...proof, link: "" } } }));
    expect(text()).toContain("pass-123");
    expect(text()).not.toContain("Unlock link.");
    expect([...document.querySelectorAll("button")].map((b) => b.textContent)).not.toContain("Copy link");
  });

  test("a cancelled save shows no result and no error", async () => {
    const asset = makeAsset({ id: "p2" });
    const workspace = withAsset(asset, { exports: { p2: proof }, sendProof: vi.fn(async () => null) });
    await show(workspace);
    await click("Send proof");
    expect(workspace.sendProof).toHaveBeenCalledWith("p2");
    expect(text()).not.toContain("Proof saved to");
    expect(document.querySelector("[role=alert]")).toBeNull();
  });

  test("a failure shows as an alert, with the fallback for a failure without text", async () => {
    let finish: (reason: unknown) => void = () => undefined;
    const sendProof = vi.fn(() => new Promise<ExportedProof | null>((_, reject) => (finish = reject)));
    await show(withAsset(makeAsset(), { sendProof }));
    await click("Send proof");
    expect(button("Quorvaneing proof…").disabled).toBe(true);
    await act(async () => finish(""));
    expect(document.querySelector(".inspector-send [role=alert]")?.textContent).toBe(
      "The proof package could not be saved.",
    );
  });

  // The badge of a drive that comes back goes with the next listing; the line that said it was away goes with it,
  // and an error of another kind stays.
  test.each([
    ["This Archive's drive is not connected.", null],
    ["The disk is full.", "The disk is full."],
  ])("a failure (%j) as the drive goes and comes back", async (failure, left) => {
    const asset = makeAsset({ id: "p4", archiveId: "arc-1" });
    const away = { ...snapshot, archives: [{ ...snapshot.archives[0], driveOnline: false }], assets: [asset] };
    const sendProof = vi.fn(async () => Promise.reject(failure));
    await show(withAsset(asset, { snapshot: away, sendProof }));
    await click("Send proof");
    const alert = () => document.querySelector(".inspector-send [role=alert]")?.textContent ?? null;
    expect(alert()).toBe(failure);
    await rerender(withAsset(asset, { snapshot: away, sendProof }));
    expect(alert()).toBe(failure);
    await rerender(withAsset(asset, { sendProof }));
    expect(alert()).toBe(left);
  });

  test("what a press ends with, the saved proof or the failure, is brought into view; a proof saved earlier is not", async () => {
    const scrolled: Element[] = [];
    Element.prototype.scrollIntoView = function (this: Element) {
      scrolled.push(this);
    };
    try {
      const asset = makeAsset({ id: "p5" });
      await show(withAsset(asset, { exports: { p5: proof } }));
      expect(scrolled).toEqual([]);
      const sendProof = vi.fn(async () => Promise.reject("The disk is full."));
      await show(withAsset(asset, { sendProof }));
      await click("Send proof");
      expect(scrolled.map((e) => e.textContent)).toEqual(["The disk is full."]);
      await show(withAsset(asset, { exports: { p5: proof }, sendProof: vi.fn(async () => proof) }));
      await click("Send proof");
      expect(scrolled[1]?.className).toBe("inspector-send-result");
    } finally {
      delete (Element.prototype as Partial<Element>).scrollIntoView;
    }
  });

  test("outside the desktop window the block says where proofs come from", async () => {
    removeBridge();
    await show(withAsset(makeAsset()));
    expect(text()).toContain("Signed proofs come from the desktop app.");
    expect(text()).not.toContain("Open file");
  });
});
