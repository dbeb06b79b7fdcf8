import { memo, useMemo } from "react";
import type { Asset } from "../data/types";
import { Link } from "react-router-dom";
import { useQueueShape } from "../queue/queueRows";
import { useProvidedWorkspace, useWorkspaceTags } from "../workspace/context";
import { libraryHref } from "./address";
import { ArchiveActions } from "./ArchiveActions";
import { counted, grouped, placeText } from "./archiveText";
import { KIND_FILTERS, kindCounts } from "../labels/kinds";
import { totalSize } from "../labels/sizes";
import { statusCounts } from "../labels/status";
import { libraryName } from "./LibraryLevel";
import { archiveMoveLine } from "../workspace/moveTexts";
import { scopedAssets } from "../workspace/visible";
import { pickFilesShowingFailure } from "../queue/pickFiles";
import { QueueSection } from "../queue/QueueSection";
import { ScrollArea } from "./ScrollArea";
import { StorageBlock } from "./StorageBlock";

const TAG_CHIPS = 16;

export interface ArchiveLevelProps {
  defaultRoot: string | null;
  firstScreen: Asset[]; // shown until the whole catalogue is ready
  scrollTarget: string | null;
  onScrollTargetDone: () => void;
  menuFor: string | null;
  onMenu: (assetId: string | null) => void;
}

function Title() {
  const { snapshot, libraryId, archiveId } = useProvidedWorkspace();
  const archive = snapshot.archives.find((a) => a.id === archiveId);
  const library = libraryId === "all" ? null : libraryName(libraryId, snapshot.libraries);
  if (archive === undefined) return <h1 className="archive-title">Libraries</h1>;
  if (library === null) return <h1 className="archive-title">{archive.name}</h1>;
  return (
    <h1 className="archive-title">
      <Link to={libraryHref(libraryId)}>{library}</Link>
      {" / "}
      {archive.name}
    </h1>
  );
}

// The most used tags, each a filter: the one element of the level a tag edit draws again.
function TagChips() {
  const { tagFilter, setTagFilter } = useProvidedWorkspace();
  const { allTags } = useWorkspaceTags();
  if (allTags.length === 0) return null;
  return (
    <div className="archive-chips" role="group" aria-label="Tags">
      {allTags.slice(0, TAG_CHIPS).map(({ tag, count }) => (
        <button
          key={tag}
          type="button"
          className="archive-chip"
          aria-pressed={tagFilter === tag}
          onClick={() => setTagFilter(tagFilter === tag ? null : tag)}
        >
          #{tag} <span className="archive-chip-count">{grouped(count)}</span>
        </button>
      ))}
    </div>
  );
}

// The files of the open Archive (or of everything in scope), from the header down to the sample media.
export const ArchiveLevel = memo(function ArchiveLevel({ defaultRoot, firstScreen, scrollTarget, onScrollTargetDone, menuFor, onMenu }: ArchiveLevelProps) {
  // The queue as of its last change of rows or states: a row's progress does not render the level again.
  const workspace = useProvidedWorkspace();
  const { queue } = useQueueShape();
  const { snapshot, visible, libraryId, archiveId, collectionId, archiveMove, ready, error, notice, filter, dragging } = workspace;
  const archive = snapshot.archives.find((a) => a.id === archiveId);
  const moveLine = archive === undefined ? null : archiveMoveLine(archiveMove, archive.id);
  const size = useMemo(() => totalSize(visible), [visible]);
  // The open Archive's place, else that of the Archives whose files are in view.
  const place = useMemo(() => {
    if (archive !== undefined) return placeText([archive]);
    const held = new Set(visible.map((asset) => asset.archiveId));
    return placeText(snapshot.archives.filter((a) => held.has(a.id)));
  }, [archive, visible, snapshot.archives]);
  const scoped = useMemo(
    () => scopedAssets(snapshot, { libraryId, archiveId, collectionId }),
    [snapshot, libraryId, archiveId, collectionId],
  );
  const status = useMemo(() => statusCounts(scoped, queue), [scoped, queue]);
  const kinds = useMemo(() => kindCounts(scoped), [scoped]);

  const head = (
    <>
      <Title />
      <p className="archive-line">
        {grouped(visible.length)} Quorvaneed · {size}
        {place}
      </p>
      {archive !== undefined && (
        <>
          <StorageBlock archive={archive} defaultRoot={defaultRoot} />
          {moveLine !== null && <p className="archive-move-status">{moveLine}</p>}
        </>
      )}
      <div className="archive-tools">
        <div className="archive-switch" role="group" aria-label="Archive view">
          <button type="button" aria-pressed={workspace.view === "grid"} onClick={() => workspace.setView("grid")}>
            Grid
          </button>
          <button type="button" aria-pressed={workspace.view === "timeline"} onClick={() => workspace.setView("timeline")}>
            Timeline
          </button>
        </div>
        {archive !== undefined && <ArchiveActions archiveId={archive.id} />}
      </div>
      <div className="archive-drop">
        <p>
          <strong>Drop files anywhere in this window</strong> to Quorvane them, or choose files. Video up to 2 GB · audio up
          to 1 GB. Files are never opened or played while Quorvaneing.
        </p>
        <button type="button" onClick={() => pickFilesShowingFailure(workspace)}>
          Choose files…
        </button>
      </div>
      <QueueSection />
      <div className="archive-status" aria-label="Archive status" role="group">
        <h2>Archive status</h2>
        <span>Quorvaneed — Local {grouped(status.local)}</span>
        <span>Pending Anchor {grouped(status.pending)}</span>
        <span>Anchored {grouped(status.anchored)}</span>
        <span>Failed {grouped(status.failed)}</span>
      </div>
      <div className="archive-chips" role="group" aria-label="Filter">
        {KIND_FILTERS.map((kind) => (
          <button
            key={kind.id}
            type="button"
            className="archive-chip"
            aria-pressed={filter === kind.id}
            onClick={() => workspace.setFilter(kind.id)}
          >
            {kind.label} <span className="archive-chip-count">{grouped(kinds.get(kind.id) ?? 0)}</span>
          </button>
        ))}
      </div>
      <TagChips />
      {!ready && <p className="archive-message">Preparing Quorvaneed packages…</p>}
      {error !== null && error !== "" && (
        <p className="archive-message archive-error" role="alert">
          {error}
        </p>
      )}
      {notice !== null && notice !== "" && (
        <p className="archive-notice" role="status">
          {notice}
        </p>
      )}
      {ready && scoped.length === 0 && <p className="archive-message">This Archive is empty.</p>}
      {ready && scoped.length > 0 && visible.length === 0 && (
        <p className="archive-message">Nothing in this Archive matches that search.</p>
      )}
    </>
  );

  return (
    <section className="archive-level archive-files-level">
      <ScrollArea
        head={head}
        assets={ready ? visible : firstScreen}
        complete={ready}
        scrollTarget={scrollTarget}
        onScrollTargetDone={onScrollTargetDone}
        menuFor={menuFor}
        onMenu={onMenu}
      />
      {dragging !== null && (
        <div className="archive-drag" role="status">
          <strong>
            {dragging === 0
              ? "Release to add files to the Quorvane queue"
              : `Release to add ${counted(dragging, "file", "files")} to the Quorvane queue`}
          </strong>
          <span>Hashed on this computer · nothing is opened or played</span>
        </div>
      )}
    </section>
  );
});
