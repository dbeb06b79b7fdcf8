import { useRef, useState, type FormEvent } from "react";
import { DEFAULT_ACCENT, DESCRIPTION_LENGTH, FIELD_KEY_LENGTH, FIELD_VALUE_LENGTH, MAX_FIELDS, NAME_LENGTH } from "../data/constants";
import { normaliseFields, normaliseLibraryAccent } from "../data/normalise";
import { useModalFocus } from "../drawers/useModalFocus";
import type { MetaField } from "../data/types";
import { ACCENT_SWATCHES, editorTitle, type ArchiveSave, type Editor, type LibrarySave } from "./editor";
import "./archive.css";

export interface EditorSheetProps {
  editor: Editor;
  busy: boolean;
  error: string | null;
  onClose: () => void;
  onSaveLibrary: (save: LibrarySave) => void;
  onSaveArchive: (save: ArchiveSave) => void;
  onDeleteLibrary?: (libraryId: string) => void;
}

const EMPTY_FIELD: MetaField = { key: "", value: "" };

// The modal form for a library or an Archive's label. It only gathers the texts; its handlers do the work.
export function EditorSheet({ editor, busy, error, onClose, onSaveLibrary, onSaveArchive, onDeleteLibrary }: EditorSheetProps) {
  const edited = editor.kind === "library" ? editor.library : editor.archive;
  const [name, setName] = useState(edited?.name ?? "");
  const [description, setDescription] = useState(edited?.description ?? "");
  const [monogram, setMonogram] = useState(editor.kind === "library" ? (editor.library?.monogram ?? "") : "");
  const [accent, setAccent] = useState(edited?.accent || DEFAULT_ACCENT);
  const [fields, setFields] = useState<MetaField[]>(
    edited !== null && edited.fields.length > 0 ? edited.fields.map((f) => ({ ...f })) : [EMPTY_FIELD],
  );
  const current = normaliseLibraryAccent(accent);
  const sheet = useRef<HTMLFormElement>(null);
  useModalFocus(sheet, onClose);

  const setField = (index: number, change: Partial<MetaField>) =>
    setFields((rows) => rows.map((row, i) => (i === index ? { ...row, ...change } : row)));

  const save = (event: FormEvent) => {
    event.preventDefault();
    if (busy) return;
    if (editor.kind === "library") {
      onSaveLibrary({
        libraryId: editor.library?.id ?? null,
        name,
        description,
        accent: current,
        monogram,
        fields: normaliseFields(fields),
      });
    } else {
      onSaveArchive({
        archiveId: editor.archive?.id ?? null,
        name,
        description,
        accent,
        libraryId: editor.libraryId,
        fields: normaliseFields(fields),
      });
    }
  };

  const deletable = editor.kind === "library" && editor.library !== null && onDeleteLibrary !== undefined;

  return (
    <div className="archive-sheet-backdrop" onClick={(event) => event.target === event.currentTarget && onClose()}>
      <form
        className="archive-sheet"
        role="dialog"
        aria-modal="true"
        aria-label={editorTitle(editor)}
        tabIndex={-1}
        ref={sheet}
        onSubmit={save}
      >
        <header className="archive-sheet-head">
          <h2>{editorTitle(editor)}</h2>
          <button type="button" onClick={onClose}>
            Close
          </button>
        </header>
        <p className="archive-sheet-note">Local organization. This does not change the Quorvane digest.</p>
        <label className="archive-sheet-field">
          <span>Name</span>
          <input name="name" data-autofocus required maxLength={NAME_LENGTH} value={name} onChange={(e) => setName(e.target.value)} />
        </label>
        <label className="archive-sheet-field">
          <span>Description</span>
          <textarea
            name="description"
            rows={3}
            maxLength={DESCRIPTION_LENGTH}
            value={description}
            onChange={(e) => setDescription(e.target.value)}
          />
        </label>
        {editor.kind === "library" && (
          <label className="archive-sheet-field">
            <span>Monogram</span>
            <input name="monogram" maxLength={2} value={monogram} onChange={(e) => setMonogram(e.target.value)} />
          </label>
        )}
        <fieldset className="archive-sheet-accents">
          <legend>Accent</legend>
          {ACCENT_SWATCHES.map((swatch) => (
            <button
              key={swatch}
              type="button"
              className="archive-swatch"
              style={{ background: swatch }}
              aria-label={swatch}
              aria-current={swatch === current ? "true" : undefined}
              onClick={() => setAccent(swatch)}
            />
          ))}
        </fieldset>
        <fieldset className="archive-sheet-fields">
          <legend>Metadata</legend>
          {fields.map((field, index) => (
            <div className="archive-sheet-row" key={index}>
              <input
                name={`field-key-${index}`}
                aria-label="Field name"
                placeholder="Matter"
                maxLength={FIELD_KEY_LENGTH}
                value={field.key}
                onChange={(e) => setField(index, { key: e.target.value })}
              />
              <input
                name={`field-value-${index}`}
                aria-label="Field value"
                placeholder="Smith v. Jones"
                maxLength={FIELD_VALUE_LENGTH}
                value={field.value}
                onChange={(e) => setField(index, { value: e.target.value })}
              />
            </div>
          ))}
          {fields.length < MAX_FIELDS && (
            <button type="button" onClick={() => setFields((rows) => [...rows, EMPTY_FIELD])}>
              Add field
            </button>
          )}
        </fieldset>
        {error !== null && error !== "" && (
          <p className="archive-sheet-error" role="alert">
            {error}
          </p>
        )}
        <footer className="archive-sheet-foot">
          {deletable && (
            <button
              type="button"
              className="archive-danger"
              disabled={busy}
              onClick={() => editor.library !== null && onDeleteLibrary?.(editor.library.id)}
            >
              Unshelve Archives
            </button>
          )}
          <button type="submit" disabled={busy}>
            {busy ? "Saving…" : "Save"}
          </button>
        </footer>
      </form>
    </div>
  );
}
