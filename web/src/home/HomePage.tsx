import { useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState } from "react";
import { shelfModel } from "../archive/shelfModel";
import { listCatalogue } from "../data/catalogue";
import { safeThumbnail } from "../data/safeValues";
import { emptySnapshot, withAssets } from "../data/snapshot";
import { askForPictures } from "../data/thumbnails";
import type { Asset, Snapshot } from "../data/types";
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

// The pictures the page shows first: the film strip's and the shelves'.
function firstPictures(snapshot: Snapshot): (string | null)[] {
  const { recent, libraries } = shelfModel(snapshot);
  return [...recent.map((asset) => safeThumbnail(asset.thumbnailDataUrl)),
          ...libraries.flatMap((shelf) => shelf.mosaic.map((cell) => cell.thumbnail))];
}

// The catalogue as the home page shows it: null until the first listing answers, since an empty Archive shown
// meanwhile would say "No libraries yet" of one that has them; a failed listing shows an empty Archive, with its
// failure said. It is shown once its first pictures are decoded (at most half a second), so that the cards come with
// their pictures; pending anchors the relay confirms later go in as they come, never holding it up.
function useCatalogue() {
  const [snapshot, setSnapshot] = useState<Snapshot | null>(null);
  const [failure, setFailure] = useState<string | null>(null);
  const latest = useRef(0);
  const mounted = useRef(true);

  const reload = useCallback(async () => {
    const ticket = ++latest.current;
    // Only the newest listing counts; one that answers after the page went away is dropped.
    const current = () => mounted.current && ticket === latest.current;
    // Re-checks that answer while the pictures load wait for the listing to be shown.
    let shown = false;
    let early: Asset[] = [];
    const answer = await listCatalogue(undefined, 0, (assets) => {
      if (!current()) return;
      if (shown) setSnapshot((was) => (was === null ? was : withAssets(was, assets)));
      else early = [...early, ...assets];
    });
    if (answer.ok) await askForPictures(firstPictures(answer.value));
    if (!current()) return;
    shown = true;
    setSnapshot(answer.ok ? withAssets(answer.value, early) : emptySnapshot());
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
  const summary = useMemo(() => (snapshot === null ? null : shelfModel(snapshot)), [snapshot]);
  const editor = useLibraryEditor(reload);

  const editLibrary = (id: string) => {
    const library = snapshot?.libraries.find((l) => l.id === id);
    if (library !== undefined) editor.openEdit(library);
  };

  return (
    <FirstRunFrame slot={<MenuDrawer />}>
      <main className="home-page" aria-busy={summary === null}>
        {failure !== null && (
          <p className="home-failure" role="alert">
            {failure}
          </p>
        )}
        {summary !== null && (
          <>
            <Hero facts={summary} now={Date.now()} />
            <Shelves shelves={summary.libraries} onNew={editor.openNew} onEdit={editLibrary} />
            <FilmStrip recent={summary.recent} />
            <footer className="home-foot">
              Anchor the Original. Change the file. Break the match. Verify it yourself.
            </footer>
          </>
        )}
      </main>
      {editor.open && <LibrarySheet editor={editor} />}
    </FirstRunFrame>
  );
}
