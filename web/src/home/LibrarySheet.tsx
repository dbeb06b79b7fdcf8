// TEMPORARY until the shared editor sheet lands: the smallest form that drives the library flows.
import { useState } from "react";
import type { LibraryEditor } from "./useLibraryEditor";

export function LibrarySheet({ editor }: { editor: LibraryEditor }) {
  const library = editor.library;
  const [name, setName] = useState(library?.name ?? "");
  const [description, setDescription] = useState(library?.description ?? "");
  const save = () =>
    void editor.save(library?.id ?? null, {
      name,
      description,
      accent: library?.accent ?? "#00D26A",
      monogram: library?.monogram ?? "",
      fields: library?.fields ?? [],
    });
  return (
    <div role="dialog" aria-label={library === null ? "New library" : "Edit library"}>
      <input name="name" required value={name} onChange={(e) => setName(e.target.value)} />
      <textarea name="description" value={description} onChange={(e) => setDescription(e.target.value)} />
      {editor.error !== "" && <p role="alert">{editor.error}</p>}
      {library !== null && (
        <button type="button" disabled={editor.busy} onClick={() => void editor.remove(library.id)}>
          Unshelve Archives
        </button>
      )}
      <button type="button" disabled={editor.busy} onClick={save}>
        {editor.busy ? "Saving…" : "Save"}
      </button>
      <button type="button" onClick={editor.close}>
        Close
      </button>
    </div>
  );
}
