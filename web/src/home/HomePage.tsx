import { useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState } from "react";
import { shelfModel } from "../archive/shelfModel";
import { listCatalogue } from "../data/catalogue";
import { emptySnapshot } from "../data/snapshot";
import type { Snapshot } from "../data/types";
import { errorText } from "../platform/errorText";
import { FilmStrip } from "./FilmStrip";
import { FirstRunFrame } from "./FirstRunFrame";
import { clearPhoneOrigin, firstRunDone, markFirstRunDone } from "./flags";
import { Hero } from "./Hero";
import { LibrarySheet } from "./LibrarySheet";
import { MenuDrawer } from "./MenuDrawer";
import { Shelves } from "./Shelves";
import { useLibraryEditor } from "./useLibraryEditor";

const LISTING_FAILED = "The Archive could not be opened.";

// The catalogue as the home page shows it: a failed listing shows an empty Archive, with its failure said.
function useCatalogue() {
  const [snapshot, setSnapshot] = useState<Snapshot>(emptySnapshot);
  const [failure, setFailure] = useState<string | null>(null);
  const latest = useRef(0);
  const mounted = useRef(true);

  const reload = useCallback(async () => {
    const ticket = ++latest.current;
    const answer = await listCatalogue();
    // Only the newest listing counts; one that answers after the page went away is dropped.
    if (!mounted.current || ticket !== latest.current) return;
    setSnapshot(answer.ok ? answer.value : emptySnapshot());
    setFailure(answer.ok ? null : errorText(answer.error, LISTING_FAILED));
  }, []);

  useEffect(() => {
    mounted.current = true;
    void reload();
    return () => {
      mounted.current = false;
    };
  }, [reload]);

  return { snapshot, failure, reload };
}

export function HomePage() {
  // Before the page shows: the desktop never sends anyone to the first-run page from here, it marks it done.
  useLayoutEffect(() => {
    if (!firstRunDone()) markFirstRunDone();
  }, []);
  useEffect(() => clearPhoneOrigin, []);

  const { snapshot, failure, reload } = useCatalogue();
  const summary = useMemo(() => shelfModel(snapshot), [snapshot]);
  const editor = useLibraryEditor(reload);

  const editLibrary = (id: string) => {
    const library = snapshot.libraries.find((l) => l.id === id);
    if (library !== undefined) editor.openEdit(library);
  };

  return (
    <FirstRunFrame slot={<MenuDrawer />}>
      <main className="home-page">
        {failure !== null && (
          <p className="home-failure" role="alert">
            {failure}
          </p>
        )}
        <Hero facts={summary} now={Date.now()} />
        <Shelves shelves={summary.libraries} onNew={editor.openNew} onEdit={editLibrary} />
        <FilmStrip recent={summary.recent} />
        <footer className="home-foot">Anchor the Original. Change the file. Break the match. Verify it yourself.</footer>
      </main>
      {editor.open && <LibrarySheet editor={editor} />}
    </FirstRunFrame>
  );
}
