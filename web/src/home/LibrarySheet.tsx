import { EditorSheet } from "../archive/EditorSheet";
import type { LibraryEditor } from "./useLibraryEditor";

// The shared editor sheet in library mode, driven by the home page's library editor.
export function LibrarySheet({ editor }: { editor: LibraryEditor }) {
  return (
    <EditorSheet
      editor={{ kind: "library", library: editor.library }}
      busy={editor.busy}
      error={editor.error}
      onClose={editor.close}
      onSaveLibrary={(save) => void editor.save(save.libraryId, save)}
      onSaveArchive={() => undefined}
      onDeleteLibrary={(libraryId) => void editor.remove(libraryId)}
    />
  );
}
