import type { MetaField } from "../data/types";

// What the editor sheet edits. A library is given as the record's editable part, so the home page can pass
// either a catalogue library or its shelf.
export interface EditedLibrary {
  id: string;
  name: string;
  description?: string;
  accent: string;
  monogram?: string;
  fields: MetaField[];
}

export interface EditedArchive {
  id: string;
  name: string;
  description?: string;
  accent?: string;
  fields: MetaField[];
}

export type Editor =
  | { kind: "library"; library: EditedLibrary | null }
  | { kind: "archive"; archive: EditedArchive | null; libraryId: string | null };

export interface LibrarySave {
  libraryId: string | null;
  name: string;
  description: string;
  accent: string;
  monogram: string;
  fields: MetaField[];
}

export interface ArchiveSave {
  archiveId: string | null;
  name: string;
  description: string;
  accent: string;
  libraryId: string | null;
  fields: MetaField[];
}

export const ACCENT_SWATCHES = ["#00D26A", "#D4A84B", "#C6D7E1", "#738A9B", "#E0B4A8", "#2D4657"] as const;

export function editorTitle(editor: Editor): string {
  if (editor.kind === "library") return editor.library === null ? "New library" : "Edit library";
  return editor.archive === null ? "New Archive" : "Edit Archive";
}
