import { act } from "react";
import { afterEach, beforeEach, describe, expect, test } from "vitest";
import type { Library } from "../src/data/types";
import { button, closePage, openPage, press, removeBridge, until } from "./harness";
import { FakeCore } from "./fakeCore";

const HOME: Library = { id: "lib-home", name: "Home", accent: "#00D26A", fields: [], createdAt: "t", sortOrder: 0 };
const COURT: Library = { id: "lib-court", name: "Court files", accent: "#D4A84B", monogram: "CF",
                         fields: [{ key: "Matter", value: "Smith v. Jones" }], createdAt: "t", sortOrder: 1 };

function catalogue(libraries: Library[]) {
  return {
    version: 2,
    libraries,
    collections: [{ id: "col-general", name: "General", createdAt: "t", libraryId: "lib-home", fields: [] }],
    archives: [{ id: "arc-welcome", name: "Welcome", collectionId: "col-general", fields: [], createdAt: "t",
                 sortOrder: 0, driveOnline: true, storageWritable: true }],
    assets: [],
  };
}

const sheet = () => document.querySelector("[role=dialog]");
const sheetError = () => sheet()?.querySelector("[role=alert]")?.textContent ?? "";
const listings = () => core.commands().filter((c) => c === "list_local_archive").length;

async function fill(name: string, text: string): Promise<void> {
  const element = document.querySelector<HTMLInputElement | HTMLTextAreaElement>(`[name="${name}"]`);
  if (element === null) throw new Error(`no field ${name}`);
  const prototype = element instanceof HTMLTextAreaElement ? HTMLTextAreaElement.prototype : HTMLInputElement.prototype;
  await act(async () => {
    Object.getOwnPropertyDescriptor(prototype, "value")?.set?.call(element, text);
    element.dispatchEvent(new Event("input", { bubbles: true }));
  });
}

async function editCabinet(name: string): Promise<void> {
  const cabinet = [...document.querySelectorAll(".home-cabinet")].find(
    (c) => c.querySelector(".home-cabinet-name")?.textContent === name,
  );
  await act(async () => cabinet?.querySelector<HTMLButtonElement>(".home-cabinet-edit")?.click());
}

let core: FakeCore;
let libraries: Library[];

beforeEach(async () => {
  window.localStorage.clear();
  libraries = [HOME, COURT];
  core = new FakeCore(null);
  core.answer("list_local_archive", () => catalogue(libraries));
  await openPage("/home");
  await until(() => document.querySelectorAll(".home-cabinet").length === 2, "the shelves");
});
afterEach(async () => {
  await closePage();
  removeBridge();
});

describe("the library sheet", () => {
  test("a new library is created by name, then edited with the sheet's values, listed again and closed", async () => {
    core.answer("create_library", { ...HOME, id: "lib-new", name: "Tax", sortOrder: 2 });
    core.answer("update_library", (args: Record<string, unknown>) => {
      libraries = [...libraries, { ...HOME, id: "lib-new", name: String(args.name), sortOrder: 2 }];
      return libraries[2];
    });
    await press("New library");
    expect(sheet()?.getAttribute("aria-label")).toBe("New library");
    await fill("name", "  Tax   2026 ");
    await fill("description", "Returns");
    await press("Save");
    await until(() => sheet() === null, "the sheet to close");
    expect(core.calls.filter((c) => c.cmd.endsWith("_library"))).toEqual([
      { cmd: "create_library", args: { name: "Tax 2026" } },
      { cmd: "update_library", args: { libraryId: "lib-new", name: "Tax 2026", description: "Returns",
                                       accent: "#00D26A", monogram: "", fields: [] } },
    ]);
    await until(() => document.querySelectorAll(".home-cabinet").length === 3, "the new cabinet");
  });

  test("an existing library is edited only", async () => {
    core.answer("update_library", COURT);
    await editCabinet("Court files");
    expect(sheet()?.getAttribute("aria-label")).toBe("Edit library");
    await fill("description", "Open matters");
    await press("Save");
    await until(() => sheet() === null, "the sheet to close");
    expect(core.commands().filter((c) => c.endsWith("_library"))).toEqual(["update_library"]);
    expect(core.callsOf("update_library")[0]).toMatchObject({ libraryId: "lib-court", name: "Court files",
                                                               description: "Open matters", accent: "#D4A84B" });
  });

  test("a failed edit after the creation stays in the sheet, and saving again does not create a second library", async () => {
    core.answer("create_library", { ...HOME, id: "lib-new", name: "Tax", sortOrder: 2 });
    core.refuse("update_library", "");
    await press("New library");
    await fill("name", "Tax");
    await press("Save");
    await until(() => sheetError() !== "", "the failure");
    expect(sheetError()).toBe("The library could not be saved.");
    expect(button("Save").disabled).toBe(false);

    core.answer("update_library", { ...HOME, id: "lib-new", name: "Tax" });
    await press("Save");
    await until(() => sheet() === null, "the sheet to close");
    expect(core.commands().filter((c) => c.endsWith("_library"))).toEqual(["create_library", "update_library", "update_library"]);
    expect(core.callsOf("update_library").map((a) => a.libraryId)).toEqual(["lib-new", "lib-new"]);
  });

  test("a refused creation shows the core's sentence and edits nothing", async () => {
    core.refuse("create_library", "The catalogue is locked by another window.");
    await press("New library");
    await fill("name", "Tax");
    await press("Save");
    await until(() => sheetError() !== "", "the failure");
    expect(sheetError()).toBe("The catalogue is locked by another window.");
    expect(core.commands()).not.toContain("update_library");
  });

  test("the sheet is busy while saving", async () => {
    core.answer("update_library", COURT, 1000);
    await editCabinet("Court files");
    await press("Save");
    expect(button("Saving…").disabled).toBe(true);
    await until(() => sheet() === null, "the sheet to close");
  });

  test.each([
    ["", "The library could not be removed."],
    ["The library is in use.", "The library is in use."],
  ])("a failed removal (%j) stays in the sheet", async (refusal, shown) => {
    core.refuse("delete_library", refusal);
    await editCabinet("Court files");
    await press("Unshelve Archives");
    await until(() => sheetError() !== "", "the failure");
    expect(sheetError()).toBe(shown);
  });

  test("removing lists again and closes; a new library offers no removal", async () => {
    core.answer("delete_library", () => {
      libraries = [HOME];
      return null;
    });
    await press("New library");
    expect(() => button("Unshelve Archives")).toThrow();
    await press("Close");
    await editCabinet("Court files");
    const before = listings();
    await press("Unshelve Archives");
    await until(() => sheet() === null, "the sheet to close");
    expect(core.callsOf("delete_library")).toEqual([{ libraryId: "lib-court" }]);
    expect(listings()).toBe(before + 1);
    await until(() => document.querySelectorAll(".home-cabinet").length === 1, "one cabinet");
  });
});
