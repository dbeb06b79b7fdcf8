import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import type { Archive, Snapshot } from "../src/data/types";
import { Drawers } from "../src/drawers/Drawers";
import { WorkspaceContext } from "../src/workspace/context";
import type { Workspace } from "../src/workspace/types";
import { FakeCore, makeAsset } from "./fakeCore";
import { fakeWorkspace } from "./fakeWorkspace";
import { button, removeBridge, until } from "./harness";

let root: Root | null = null;

async function show(workspace: Workspace) {
  if (root === null) {
    const container = document.createElement("div");
    document.body.append(container);
    root = createRoot(container);
  }
  await act(async () =>
    root?.render(
      <WorkspaceContext.Provider value={workspace}>
        <Drawers />
      </WorkspaceContext.Provider>,
    ),
  );
}

async function click(label: string) {
  await act(async () => button(label).click());
}

async function fill(selector: string, text: string) {
  const element = document.querySelector<HTMLInputElement | HTMLTextAreaElement>(selector);
  if (element === null) throw new Error(`no ${selector}`);
  const proto = element instanceof HTMLTextAreaElement ? HTMLTextAreaElement.prototype : HTMLInputElement.prototype;
  await act(async () => {
    Object.getOwnPropertyDescriptor(proto, "value")?.set?.call(element, text);
    element.dispatchEvent(new Event("input", { bubbles: true }));
  });
}

function value(selector: string): string {
  return document.querySelector<HTMLInputElement>(selector)?.value ?? "";
}

function text(): string {
  return document.body.textContent ?? "";
}

const asset = makeAsset({ id: "a1", filename: "lease.pdf", title: "Lease", description: "Signed copy" });

function archive(overrides: Partial<Archive> = {}): Archive {
  return {
    id: "arc-1",
    name: "Exhibits",
    collectionId: "col-1",
    fields: [],
    createdAt: "",
    sortOrder: 0,
    driveOnline: true,
    storageWritable: true,
    ...overrides,
  };
}

function snapshotWith(archives: Archive[] = [archive()]): Snapshot {
  return { version: 2, libraries: [], collections: [], archives, assets: [asset] };
}

let core: FakeCore;
beforeEach(() => {
  core = new FakeCore(null);
});
afterEach(async () => {
  if (root !== null) await act(async () => root?.unmount());
  root = null;
  document.body.replaceChildren();
  removeBridge();
});

describe("caption drawer", () => {
  test("starts from the asset's texts; a saved caption closes the drawer", async () => {
    const workspace = fakeWorkspace({ snapshot: snapshotWith(), captionAssetId: "a1" });
    await show(workspace);
    expect(value('input[aria-label="Package title"]')).toBe("Lease");
    expect(value('textarea[aria-label="Package description"]')).toBe("Signed copy");
    expect(document.querySelector('input[aria-label="Package title"]')?.getAttribute("maxlength")).toBe("80");
    expect(document.querySelector("textarea")?.getAttribute("maxlength")).toBe("280");
    await fill('input[aria-label="Package title"]', "Lease, final");
    await click("Save on certificate");
    expect(workspace.setAssetCaption).toHaveBeenCalledWith("a1", "Lease, final", "Signed copy");
    expect(workspace.requestCaption).toHaveBeenCalledWith(null);
    expect(workspace.setNotice).not.toHaveBeenCalled();
  });

  test.each([
    ["The catalogue is busy.", "The catalogue is busy."],
    ["", "The title could not be saved."],
  ])("a failed save (%j) stays open with the typed texts, the failure in the notice", async (refusal, notice) => {
    const workspace = fakeWorkspace({
      snapshot: snapshotWith(),
      captionAssetId: "a1",
      setAssetCaption: vi.fn(async () => Promise.reject(refusal)),
    });
    await show(workspace);
    await fill('input[aria-label="Package title"]', "Typed title");
    await fill('textarea[aria-label="Package description"]', "Typed description");
    await click("Save on certificate");
    expect(workspace.setNotice).toHaveBeenCalledWith(notice);
    expect(workspace.requestCaption).not.toHaveBeenCalled();
    expect(value('input[aria-label="Package title"]')).toBe("Typed title");
    expect(value('textarea[aria-label="Package description"]')).toBe("Typed description");
  });

  test("Close and the backdrop close; a press inside the panel does not", async () => {
    const workspace = fakeWorkspace({ snapshot: snapshotWith(), captionAssetId: "a1" });
    await show(workspace);
    await act(async () => document.querySelector<HTMLElement>(".drawers-panel")?.click());
    expect(workspace.requestCaption).not.toHaveBeenCalled();
    await act(async () => document.querySelector<HTMLElement>(".drawers-backdrop")?.click());
    await click("Close");
    expect(workspace.requestCaption).toHaveBeenCalledTimes(2);
  });
});

describe("delete drawer", () => {
  test.each([
    ["success", undefined, null],
    ["refusal with text", "The package is locked.", "The package is locked."],
    ["refusal without text", "", "The package could not be deleted."],
  ])("%s: closes either way, a failure in the notice", async (_, refusal, notice) => {
    const deleteAsset = vi.fn(async () => (refusal === undefined ? undefined : Promise.reject(refusal)));
    const workspace = fakeWorkspace({ snapshot: snapshotWith(), deleteAssetId: "a1", deleteAsset });
    await show(workspace);
    expect(text()).toContain(
      "Remove lease.pdf from this Archive? The local copy is deleted. The SHA-256 digest is not rewritten.",
    );
    await click("Delete");
    expect(deleteAsset).toHaveBeenCalledWith("a1");
    expect(workspace.requestDelete).toHaveBeenCalledWith(null);
    if (notice === null) expect(workspace.setNotice).not.toHaveBeenCalled();
    else expect(workspace.setNotice).toHaveBeenCalledWith(notice);
  });
});

describe("storage drawer", () => {
  test("reads the default root once and shows it for an Archive on this computer", async () => {
    core.answer("archive_location", "/home/u/ZizaroduDava");
    const workspace = fakeWorkspace({ snapshot: snapshotWith(), settingsArchiveId: "arc-1" });
    await show(workspace);
    await until(() => text().includes("/home/u/ZizaroduDava"), "the default root");
    await show({ ...workspace, notice: "re-render" });
    expect(core.commands()).toEqual(["archive_location"]);
    expect(text()).toContain("Move Exhibits");
    expect(text()).toContain("This computer");
    expect(() => button("Move back to this computer")).toThrow();
  });

  test("a move's failure stays in the drawer; a new try clears it first", async () => {
    core.answer("archive_location", "/home/u/ZizaroduDava");
    let attempt = 0;
    const chooseArchiveFolder = vi.fn(async () => {
      attempt += 1;
      if (attempt === 1) throw "";
    });
    const workspace = fakeWorkspace({ snapshot: snapshotWith(), settingsArchiveId: "arc-1", chooseArchiveFolder });
    await show(workspace);
    await click("Choose a drive and move this Archive");
    expect(document.querySelector("[role=alert]")?.textContent).toBe("The Archive could not be moved.");
    expect(workspace.setNotice).not.toHaveBeenCalled();
    await click("Choose a drive and move this Archive");
    expect(document.querySelector("[role=alert]")).toBeNull();
    expect(chooseArchiveFolder).toHaveBeenCalledWith("arc-1");
  });

  test("a failure that says the drive is away goes when the drive comes back", async () => {
    core.answer("archive_location", "/home/u/ZizaroduDava");
    const away = archive({ storagePath: "/media/u/Disk/Cases", driveOnline: false });
    const useDefaultArchiveFolder = vi.fn(async () => Promise.reject("This Archive's drive is not connected."));
    const workspace = fakeWorkspace({ snapshot: snapshotWith([away]), settingsArchiveId: "arc-1", useDefaultArchiveFolder });
    await show(workspace);
    await click("Move back to this computer");
    expect(document.querySelector("[role=alert]")?.textContent).toBe("This Archive's drive is not connected.");
    await show({ ...workspace, snapshot: snapshotWith([{ ...away, driveOnline: true }]) });
    expect(document.querySelector("[role=alert]")).toBeNull();
  });

  test("while this Archive moves: status text, buttons and Close disabled, the backdrop keeps it open", async () => {
    core.answer("archive_location", "");
    const onDrive = archive({ storagePath: "/media/u/Disk/Cases", driveOnline: true, storageWritable: false });
    const workspace = fakeWorkspace({
      snapshot: snapshotWith([onDrive]),
      settingsArchiveId: "arc-1",
      archiveMove: { archiveId: "arc-1", name: "Exhibits", filename: "lease.pdf", step: "copying", done: 1, total: 4 },
    });
    await show(workspace);
    expect(text()).toContain("Moving 2 of 4 · lease.pdf");
    expect(text()).toContain("Read-only");
    expect(button("Choose a drive and move this Archive").disabled).toBe(true);
    expect(button("Move back to this computer").disabled).toBe(true);
    expect(button("Close").disabled).toBe(true);
    await act(async () => document.querySelector<HTMLElement>(".drawers-backdrop")?.click());
    expect(workspace.requestArchiveSettings).not.toHaveBeenCalled();

    await show({ ...workspace, archiveMove: null });
    await click("Move back to this computer");
    expect(workspace.useDefaultArchiveFolder).toHaveBeenCalledWith("arc-1");
    await act(async () => document.querySelector<HTMLElement>(".drawers-backdrop")?.click());
    expect(workspace.requestArchiveSettings).toHaveBeenCalledWith(null);
  });

  test("outside the desktop window moving is offered as disabled, with the reason", async () => {
    removeBridge();
    await show(fakeWorkspace({ snapshot: snapshotWith(), settingsArchiveId: "arc-1" }));
    expect(button("Choose a drive and move this Archive").disabled).toBe(true);
    expect(text()).toContain("Moving an Archive to another drive runs in the desktop app.");
  });
});
