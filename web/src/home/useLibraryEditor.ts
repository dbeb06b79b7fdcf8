import { useRef, useState } from "react";
import { createLibrary, deleteLibrary, updateLibrary, type LibraryEdit } from "../data/organise";
import type { Result } from "../data/result";
import type { Library } from "../data/types";
import { errorText } from "../platform/errorText";

const SAVE_FAILED = "The library could not be saved.";
const REMOVE_FAILED = "The library could not be removed.";

export interface LibraryEditor {
  // The library being edited; null for a new one. The sheet is closed while `open` is false.
  open: boolean;
  library: Library | null;
  busy: boolean;
  error: string;
  openNew(): void;
  openEdit(library: Library): void;
  close(): void;
  save(libraryId: string | null, edit: LibraryEdit): Promise<void>;
  remove(libraryId: string): Promise<void>;
}

// The home page's library sheet: saving a new library creates it by name, then edits it with the sheet's values;
// every change lists the catalogue again (`changed`) and closes the sheet; a failure stays in the sheet.
export function useLibraryEditor(changed: () => Promise<void>): LibraryEditor {
  const [open, setOpen] = useState(false);
  const [library, setLibrary] = useState<Library | null>(null);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState("");
  // A library this sheet already created, so that a retry after a failed edit does not create a second one.
  const created = useRef<string | null>(null);

  const show = (target: Library | null) => {
    created.current = null;
    setLibrary(target);
    setError("");
    setOpen(true);
  };

  const run = async (work: () => Promise<Result<unknown>>, fallback: string) => {
    setBusy(true);
    setError("");
    const answer = await work();
    if (answer.ok) {
      await changed();
      setOpen(false);
    } else {
      setError(errorText(answer.error, fallback));
    }
    setBusy(false);
  };

  const save = (libraryId: string | null, edit: LibraryEdit) =>
    run(async () => {
      let id = libraryId ?? created.current;
      if (id === null) {
        const made = await createLibrary(edit.name);
        if (!made.ok) return made;
        id = created.current = made.value.id;
        void changed();
      }
      return updateLibrary(id, edit);
    }, SAVE_FAILED);

  const remove = (libraryId: string) => run(() => deleteLibrary(libraryId), REMOVE_FAILED);

  return {
    open,
    library,
    busy,
    error,
    openNew: () => show(null),
    openEdit: show,
    close: () => setOpen(false),
    save,
    remove,
  };
}
