import { afterEach, expect, test, vi } from "vitest";
import { EditorSheet, type EditorSheetProps } from "../src/archive/EditorSheet";
import type { Editor } from "../src/archive/editor";
import { buttonNamed, click, mount, one, setText, unmount } from "./archiveHarness";

afterEach(unmount);

function props(editor: Editor, overrides: Partial<EditorSheetProps> = {}): EditorSheetProps {
  return {
    editor,
    busy: false,
    error: null,
    onClose: vi.fn(),
    onSaveLibrary: vi.fn(),
    onSaveArchive: vi.fn(),
    ...overrides,
  };
}

const library = {
  id: "lib-1",
  name: "Court",
  description: "Filings",
  accent: "#d4a84b",
  monogram: "CT",
  fields: [{ key: "Matter", value: "A" }],
};

test.each([
  [{ kind: "library", library: null } as Editor, "New library"],
  [{ kind: "library", library } as Editor, "Edit library"],
  [{ kind: "archive", archive: null, libraryId: "lib-1" } as Editor, "New Archive"],
  [{ kind: "archive", archive: { id: "a1", name: "A", fields: [] }, libraryId: null } as Editor, "Edit Archive"],
])("title of %j", async (editor, title) => {
  await mount(<EditorSheet {...props(editor)} />);
  expect(one("h2").textContent).toBe(title);
  expect(one("[role=dialog]").textContent).toContain("Local organization. This does not change the Quorvane digest.");
  expect(document.querySelector("input[name=monogram]") !== null).toBe(editor.kind === "library");
});

test("library mode hands over normalised accent and fields, and marks the current swatch", async () => {
  const p = props({ kind: "library", library });
  await mount(<EditorSheet {...p} />);
  expect(one("[aria-current=true]").getAttribute("aria-label")).toBe("#D4A84B");
  expect(one<HTMLInputElement>("input[name=field-key-0]").value).toBe("Matter");
  await click(buttonNamed("Add field"));
  await setText(one("input[name=field-key-1]"), "  matter ");
  await setText(one("input[name=field-value-1]"), "B");
  await click(buttonNamed("Add field"));
  await setText(one("input[name=field-key-2]"), " Court   room ");
  await setText(one("input[name=field-value-2]"), " 4 ");
  await setText(one("textarea[name=description]"), "New text");
  await click(buttonNamed("Save"));
  expect(p.onSaveLibrary).toHaveBeenCalledWith({
    libraryId: "lib-1",
    name: "Court",
    description: "New text",
    accent: "#D4A84B",
    monogram: "CT",
    fields: [
      { key: "Matter", value: "A" },
      { key: "Court room", value: "4" },
    ],
  });
});

test("Archive mode hands over the chosen accent and the editor's library; a new one starts at the default", async () => {
  const p = props({ kind: "archive", archive: null, libraryId: "lib-1" });
  await mount(<EditorSheet {...p} />);
  expect(one("[aria-current=true]").getAttribute("aria-label")).toBe("#00D26A");
  expect(document.querySelectorAll("input[aria-label='Field name']")).toHaveLength(1);
  await setText(one("input[name=name]"), "Exhibits");
  await click(buttonNamed("#2D4657"));
  await click(buttonNamed("Save"));
  expect(p.onSaveArchive).toHaveBeenCalledWith({
    archiveId: null,
    name: "Exhibits",
    description: "",
    accent: "#2D4657",
    libraryId: "lib-1",
    fields: [],
  });
  expect(p.onSaveLibrary).not.toHaveBeenCalled();
});

test("at most twelve metadata rows", async () => {
  await mount(<EditorSheet {...props({ kind: "library", library: null })} />);
  for (let i = 1; i < 12; i++) await click(buttonNamed("Add field"));
  expect(document.querySelectorAll("input[aria-label='Field value']")).toHaveLength(12);
  expect(() => buttonNamed("Add field")).toThrow();
});

test("busy, error, delete and closing", async () => {
  const onDeleteLibrary = vi.fn();
  const p = props({ kind: "library", library }, { busy: true, error: "The library could not be saved.", onDeleteLibrary });
  await mount(<EditorSheet {...p} />);
  expect(buttonNamed("Saving…").disabled).toBe(true);
  expect(buttonNamed("Unshelve Archives").disabled).toBe(true);
  expect(one("[role=alert]").textContent).toBe("The library could not be saved.");
  await click(one("form"));
  expect(p.onClose).not.toHaveBeenCalled();
  await click(one(".archive-sheet-backdrop"));
  await click(buttonNamed("Close"));
  expect(p.onClose).toHaveBeenCalledTimes(2);

  const idle = props({ kind: "library", library }, { onDeleteLibrary });
  await mount(<EditorSheet {...idle} />);
  await click(buttonNamed("Unshelve Archives"));
  expect(onDeleteLibrary).toHaveBeenCalledWith("lib-1");

  await mount(<EditorSheet {...props({ kind: "library", library: null }, { onDeleteLibrary })} />);
  expect(() => buttonNamed("Unshelve Archives")).toThrow();
  await mount(<EditorSheet {...props({ kind: "library", library })} />);
  expect(() => buttonNamed("Unshelve Archives")).toThrow();
});
