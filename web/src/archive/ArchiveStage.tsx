import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { useSearchParams } from "react-router-dom";
import { archiveLocation } from "../data/catalogue";
import { DEFAULT_ACCENT } from "../data/constants";
import { updateArchive } from "../data/organise";
import type { Archive, Asset } from "../data/types";
import { isDesktop } from "../platform/bridge";
import { errorText } from "../platform/errorText";
import { useWorkspace, useWorkspaceTags } from "../workspace/context";
import type { Workspace } from "../workspace/types";
import { addressKey, addressPlan, readAddress, showsLibraryLevel, type AddressPlan } from "./address";
import { ArchiveLevel } from "./ArchiveLevel";
import type { ArchiveSave, Editor } from "./editor";
import { EditorSheet } from "./EditorSheet";
import { firstScreenAssets } from "./firstScreen";
import { LibraryLevel } from "./LibraryLevel";
import { CLOSED_MENU, OpenMenuContext, type OpenMenu } from "./openMenu";
import "./archive.css";

const SAVE_FALLBACK = "The Archive could not be saved.";
const NO_ASSETS: Asset[] = [];

function runPlan(workspace: Workspace, plan: AddressPlan): void {
  for (const step of plan.steps) {
    if (step.kind === "archive") workspace.setArchive(step.archiveId);
    else if (step.kind === "library") workspace.setLibrary(step.libraryId);
    else if (step.kind === "collection") workspace.setCollection(step.collectionId);
    else workspace.select(step.assetId);
  }
}

// A new Archive keeps what its sheet holds beyond the name.
function holdsMore(save: ArchiveSave): boolean {
  return save.description.trim() !== "" || save.fields.length > 0 || save.accent !== DEFAULT_ACCENT;
}

// The /archive page's stage: the library level or the Archive level, chosen by the page's address.
export function ArchiveStage() {
  const workspace = useWorkspace();
  const [params] = useSearchParams();
  const address = useMemo(() => readAddress(params), [params]);
  const key = addressKey(address);
  const applied = useRef<string | null>(null);
  const [scrollTarget, setScrollTarget] = useState<string | null>(null);
  const [menuFor, setMenuFor] = useState<string | null>(null);
  const [openMenu, setOpenMenu] = useState<OpenMenu>(CLOSED_MENU);
  const [editor, setEditor] = useState<Editor | null>(null);
  const [busy, setBusy] = useState(false);
  const [editorError, setEditorError] = useState<string | null>(null);
  const [defaultRoot, setDefaultRoot] = useState<string | null>(null);

  useEffect(() => {
    if (!isDesktop()) return;
    let live = true;
    void archiveLocation().then((answer) => {
      if (live && answer.ok) setDefaultRoot(answer.value);
    });
    return () => {
      live = false;
    };
  }, []);

  useEffect(() => {
    if (!workspace.ready || applied.current === key) return;
    applied.current = key;
    const plan = addressPlan(address, workspace.snapshot);
    runPlan(workspace, plan);
    setScrollTarget(plan.scrollTarget);
    // Applied once per address: later workspace changes must not apply it again.
  }, [workspace.ready, key]);

  const { ready, firstScreen, filter, tagFilter, query } = workspace;
  const { tags } = useWorkspaceTags();
  // Once the whole catalogue is ready, the same empty list: the level is not drawn again for a tag edit.
  const firstScreenShown = useMemo(
    () => (ready ? NO_ASSETS : firstScreenAssets(firstScreen, address, { filter, tagFilter, query, tags })),
    [ready, firstScreen, address, filter, tagFilter, query, tags],
  );

  const forgetScrollTarget = useCallback(() => setScrollTarget(null), []);
  const onMenu = useCallback((assetId: string | null) => {
    setMenuFor(assetId);
    setOpenMenu(CLOSED_MENU);
  }, []);
  const changeMenu = useCallback((change: Partial<OpenMenu>) => setOpenMenu((menu) => ({ ...menu, ...change })), []);
  const menuState = useMemo(() => [openMenu, changeMenu] as const, [openMenu, changeMenu]);

  const openEditor = (next: Editor) => {
    setEditorError(null);
    setEditor(next);
  };

  const saveArchive = async (save: ArchiveSave) => {
    setBusy(true);
    setEditorError(null);
    try {
      const { name, description, accent, fields } = save;
      if (save.archiveId !== null) {
        await workspace.renameArchive(save.archiveId, { name, description, accent, fields });
      } else {
        const archiveId = await workspace.addArchiveInLibrary(name, save.libraryId);
        if (holdsMore(save)) {
          const stored = await updateArchive(archiveId, { name, description, accent, collectionId: null, fields });
          if (!stored.ok) {
            // The Archive exists now: a second save edits it instead of making another.
            setEditor({ kind: "archive", archive: { id: archiveId, name, description, accent, fields }, libraryId: save.libraryId });
            throw stored.error;
          }
          await workspace.reload();
        }
      }
      setEditor(null);
    } catch (failure) {
      setEditorError(errorText(failure, SAVE_FALLBACK));
    } finally {
      setBusy(false);
    }
  };

  const rename = useCallback(
    (archive: Archive) => openEditor({ kind: "archive", archive, libraryId: null }),
    [],
  );
  const newArchive = () =>
    openEditor({ kind: "archive", archive: null, libraryId: workspace.libraryId === "unshelved" ? null : workspace.libraryId });

  const libraryLevel = showsLibraryLevel(workspace.libraryId, workspace.archiveId, address);

  return (
    <OpenMenuContext.Provider value={menuState}>
      <div className="archive-stage">
        {libraryLevel ? (
          <LibraryLevel defaultRoot={defaultRoot} onRename={rename} onNewArchive={newArchive} />
        ) : (
          <ArchiveLevel
            defaultRoot={defaultRoot}
            firstScreen={firstScreenShown}
            scrollTarget={scrollTarget}
            onScrollTargetDone={forgetScrollTarget}
            menuFor={menuFor}
            onMenu={onMenu}
          />
        )}
        {editor !== null && (
          <EditorSheet
            editor={editor}
            busy={busy}
            error={editorError}
            onClose={() => setEditor(null)}
            onSaveLibrary={() => undefined}
            onSaveArchive={(save) => void saveArchive(save)}
          />
        )}
      </div>
    </OpenMenuContext.Provider>
  );
}
