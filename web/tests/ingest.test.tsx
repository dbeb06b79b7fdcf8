import { createHash } from "node:crypto";
import { act } from "react";
import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import type { Snapshot } from "../src/data/types";
import { Drawers } from "../src/drawers/Drawers";
import { pdfBytes, wavBytes } from "../src/drawers/samples";
import { WorkspaceContext } from "../src/workspace/context";
import type { Workspace } from "../src/workspace/types";
import { FakeCore, makeAsset } from "./fakeCore";
import { fakeWorkspace } from "./fakeWorkspace";
import { mount, unmount } from "./archiveHarness";
import { button, removeBridge, until } from "./harness";


async function show(workspace: Workspace) {
  await mount(
    <WorkspaceContext.Provider value={workspace}>
      <Drawers />
    </WorkspaceContext.Provider>,
  );
}

function text(): string {
  return document.body.textContent ?? "";
}

function sha256(bytes: Uint8Array | string): string {
  return createHash("sha256").update(bytes).digest("hex");
}

const snapshot: Snapshot = {
  version: 2,
  libraries: [],
  collections: [
    { id: "col-a", name: "General", createdAt: "", fields: [] },
    { id: "col-m", name: "Masters — LP2", createdAt: "", fields: [] },
  ],
  archives: [],
  assets: [makeAsset({ collectionId: "col-a" })],
};

// A drawing surface for the page's samples; jsdom has none of its own.
function drawable() {
  const context = new Proxy({}, { get: () => () => ({ addColorStop: () => undefined }) });
  vi.spyOn(HTMLCanvasElement.prototype, "getContext").mockReturnValue(context as unknown as CanvasRenderingContext2D);
  vi.spyOn(HTMLCanvasElement.prototype, "toDataURL").mockReturnValue("data:image/jpeg;base64,/9j/4AAQ");
}

// jsdom's files cannot be read as a whole the way the window's can.
if (!("arrayBuffer" in Blob.prototype)) {
  Object.defineProperty(Blob.prototype, "arrayBuffer", {
    value(this: Blob) {
      return new Promise<ArrayBuffer>((resolve, reject) => {
        const reader = new FileReader();
        reader.onload = () => resolve(new Uint8Array(reader.result as ArrayBuffer).slice().buffer);
        reader.onerror = () => reject(reader.error);
        reader.readAsArrayBuffer(this);
      });
    },
  });
}

let core: FakeCore;
beforeEach(() => {
  core = new FakeCore(null);
});
afterEach(async () => {
  await unmount();
  removeBridge();
  vi.restoreAllMocks();
});

describe("sample files", () => {
  test("the WAV sample is 3 s of 16-bit mono PCM at 48 kHz", () => {
    const bytes = wavBytes();
    const view = new DataView(bytes.buffer);
    expect(new TextDecoder().decode(bytes.slice(0, 4))).toBe("RIFF");
    expect(view.getUint16(22, true)).toBe(1);
    expect(view.getUint32(24, true)).toBe(48000);
    expect(view.getUint16(34, true)).toBe(16);
    expect(view.getUint32(40, true)).toBe(3 * 48000 * 2);
    expect(bytes.length).toBe(44 + 3 * 48000 * 2);
    expect(view.getInt16(44, true)).toBe(0);
  });

  test("the PDF sample has 14 Letter pages and a cross-reference table whose offsets point at objects", () => {
    const pdf = new TextDecoder().decode(pdfBytes());
    expect(pdf.startsWith("%PDF-1.4\n")).toBe(true);
    expect(pdf.match(/\/Type \/Page /g)).toHaveLength(14);
    expect(pdf).toContain("/Count 14");
    const xref = Number(/startxref\n(\d+)/.exec(pdf)?.[1]);
    expect(pdf.slice(xref, xref + 4)).toBe("xref");
    const offsets = [...pdf.slice(xref).matchAll(/^(\d{10}) 00000 n $/gm)].map((m) => Number(m[1]));
    offsets.forEach((offset, index) => expect(pdf.slice(offset).startsWith(`${index + 1} 0 obj`)).toBe(true));
  });
});

describe("ingest dialog", () => {
  test("opening with a sample generates it, picks its collection, settles its digest and claims no seal", async () => {
    drawable();
    const workspace = fakeWorkspace({ snapshot, ingestOpen: true, pendingSample: "audio" });
    await show(workspace);
    await until(() => text().includes("Settled") || text().includes("could not"), "the digest");
    expect(text()).toContain(sha256(wavBytes()));
    expect(text()).toContain("lp2_master_v3.wav");
    expect(text()).toContain("214.6 MB · 96kHz WAV · thumbnail extracted");
    expect(text()).toContain("Loaded from Sample Studio Master");
    expect(button("Masters — LP2 Selected").getAttribute("aria-pressed")).toBe("true");
    expect(button("Sample Studio Master (WAV)").getAttribute("aria-pressed")).toBe("true");
    expect(core.calls).toEqual([]);
    expect(workspace.setNotice).not.toHaveBeenCalled();
    expect(text()).not.toContain("is Quorvaneed in the Archive");
  });

  test("a sample that cannot be drawn leaves the dialog idle with the failure", async () => {
    vi.spyOn(HTMLCanvasElement.prototype, "getContext").mockReturnValue(null);
    await show(fakeWorkspace({ snapshot, ingestOpen: true, pendingSample: "pdf" }));
    await until(() => document.querySelector("[role=alert]") !== null, "the failure");
    expect(document.querySelector("[role=alert]")?.textContent).toBe("The thumbnail canvas is unavailable.");
    expect(text()).toContain("Waiting");
    expect(button("Sample Legal Exhibit (PDF)").disabled).toBe(false);
  });

  test("a picked file replaces the sample and gets its own digest", async () => {
    await show(fakeWorkspace({ snapshot, ingestOpen: true, collectionId: "col-a" }));
    expect(text()).toContain("or choose a file from this computer.");
    expect(button("General Selected").getAttribute("aria-pressed")).toBe("true");
    const input = document.querySelector<HTMLInputElement>('input[type="file"]') as HTMLInputElement;
    const file = new File(["abc"], "note.txt", { type: "text/plain" });
    Object.defineProperty(input, "files", { value: [file], configurable: true });
    await act(async () => input.dispatchEvent(new Event("change", { bubbles: true })));
    await until(() => text().includes("Settled"), "the digest");
    expect(text()).toContain(sha256("abc"));
    expect(text()).toContain("3 B · text/plain");
    expect(text()).not.toContain("thumbnail extracted");
  });

  test("a new collection is made and chosen; Close closes", async () => {
    const workspace = fakeWorkspace({ snapshot, ingestOpen: true, addCollection: vi.fn(async () => "col-m") });
    await show(workspace);
    await act(async () => button("New collection Name it when Quorvaneing").click());
    const input = document.querySelector<HTMLInputElement>('input[aria-label="New collection"]') as HTMLInputElement;
    await act(async () => {
      Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value")?.set?.call(input, "  Tapes ");
      input.dispatchEvent(new Event("input", { bubbles: true }));
    });
    await act(async () => input.form?.requestSubmit());
    expect(workspace.addCollection).toHaveBeenCalledWith("Tapes");
    expect(button("Masters — LP2 Selected")).toBeDefined();
    await act(async () => button("Close").click());
    expect(workspace.closeIngest).toHaveBeenCalled();
  });
});
