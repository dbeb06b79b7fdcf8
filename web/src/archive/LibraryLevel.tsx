import { useMemo } from "react";
import { UNSHELVED, UNSHELVED_NAME } from "../data/constants";
import { archivesOfLibrary } from "../data/shelf";
import type { Archive, Asset } from "../data/types";
import { useWorkspace } from "../workspace/context";
import { ArchiveCard } from "./ArchiveCard";
import { counted } from "./archiveText";
import { newestFirst } from "./shelfModel";

export function libraryName(libraryId: string, libraries: readonly { id: string; name: string }[]): string | null {
  if (libraryId === UNSHELVED) return UNSHELVED_NAME;
  return libraries.find((library) => library.id === libraryId)?.name ?? null;
}

export interface LibraryLevelProps {
  defaultRoot: string | null;
  onRename: (archive: Archive) => void;
  onNewArchive: () => void;
}

// The Archives of one library as cards.
export function LibraryLevel({ defaultRoot, onRename, onNewArchive }: LibraryLevelProps) {
  const { snapshot, libraryId, notice } = useWorkspace();
  const archives = useMemo(() => archivesOfLibrary(snapshot, libraryId), [snapshot, libraryId]);
  const filed = useMemo(() => {
    const ids = new Set(archives.map((archive) => archive.id));
    const byArchive = new Map<string, Asset[]>(archives.map((archive) => [archive.id, []]));
    for (const asset of newestFirst(snapshot.assets.filter((a) => a.archiveId !== undefined && ids.has(a.archiveId)))) {
      byArchive.get(asset.archiveId as string)?.push(asset);
    }
    return byArchive;
  }, [snapshot.assets, archives]);
  const files = archives.reduce((sum, archive) => sum + (filed.get(archive.id)?.length ?? 0), 0);

  return (
    <section className="archive-level archive-library-level">
      <h1 className="archive-title">{libraryName(libraryId, snapshot.libraries) ?? "Library"}</h1>
      <p className="archive-line">
        {counted(archives.length, "Archive", "Archives")} · {counted(files, "file", "files")} · pick an Archive to open it
      </p>
      {notice !== null && notice !== "" && (
        <p className="archive-notice" role="status">
          {notice}
        </p>
      )}
      <div className="archive-cards">
        {archives.map((archive) => (
          <ArchiveCard
            key={archive.id}
            archive={archive}
            newest={filed.get(archive.id) ?? []}
            defaultRoot={defaultRoot}
            onRename={onRename}
          />
        ))}
        <button type="button" className="archive-card archive-card-new" aria-label="New Archive" onClick={onNewArchive}>
          <span className="archive-card-plus" aria-hidden="true">
            +
          </span>
          New Archive
        </button>
      </div>
    </section>
  );
}
