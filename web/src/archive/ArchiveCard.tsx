import { useNavigate } from "react-router-dom";
import { safeAccent, safeThumbnail } from "../data/safeValues";
import type { Archive, Asset } from "../data/types";
import { useWorkspace } from "../workspace/context";
import { archiveHref } from "./address";
import { ArchiveActions } from "./ArchiveActions";
import { counted, extensionMark } from "./archiveText";
import { archiveMoveLine } from "../workspace/moveTexts";
import { StorageBlock } from "./StorageBlock";

export interface ArchiveCardProps {
  archive: Archive;
  newest: Asset[]; // the Archive's files, newest first
  defaultRoot: string | null;
  onRename: (archive: Archive) => void;
}

export function ArchiveCard({ archive, newest, defaultRoot, onRename }: ArchiveCardProps) {
  const { archiveMove } = useWorkspace();
  const navigate = useNavigate();
  const accent = safeAccent(archive.accent, "");
  const moveLine = archiveMoveLine(archiveMove, archive.id);
  return (
    <article className="archive-card" style={accent !== "" ? { borderTopColor: accent } : undefined}>
      <button type="button" className="archive-card-open" aria-label={`Open ${archive.name}`} onClick={() => navigate(archiveHref(archive.id))}>
        {newest.length === 0 ? (
          <span className="archive-card-empty">Empty. Open it to Quorvane files.</span>
        ) : (
          <span className="archive-mosaic">
            {newest.slice(0, 4).map((asset) => {
              const thumbnail = safeThumbnail(asset.thumbnailDataUrl);
              return (
                <span key={asset.id} className="archive-mosaic-cell">
                  {thumbnail !== null ? (
                    <img src={thumbnail} alt="" loading="lazy" decoding="async" />
                  ) : (
                    extensionMark(asset.filename)
                  )}
                </span>
              );
            })}
          </span>
        )}
        <span className="archive-card-name">{archive.name}</span>
        <span className="archive-card-count">{counted(newest.length, "file", "files")}</span>
        {archive.description !== undefined && archive.description !== "" && (
          <span className="archive-card-description">{archive.description}</span>
        )}
        <span className="archive-card-go">Open →</span>
      </button>
      <StorageBlock archive={archive} defaultRoot={defaultRoot} />
      {moveLine !== null && <p className="archive-move-status">{moveLine}</p>}
      <div className="archive-card-actions">
        <button type="button" onClick={() => onRename(archive)}>
          Rename
        </button>
        <ArchiveActions archiveId={archive.id} moveFirst />
      </div>
    </article>
  );
}
