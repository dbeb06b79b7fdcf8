import { useNavigate } from "react-router-dom";
import { counted } from "../archive/archiveText";
import { UNSHELVED } from "../data/constants";
import { archivesOfLibrary } from "../data/shelf";
import { useWorkspace } from "../workspace/context";

// What the inspector shows with no file selected: the scoped Archive, the scoped library, or how to start.
export function InspectorGuide() {
  const { snapshot, archiveId, libraryId } = useWorkspace();
  const navigate = useNavigate();
  const count = (id: string) => snapshot.assets.filter((asset) => asset.archiveId === id).length;

  if (archiveId !== "all") {
    const archive = snapshot.archives.find((a) => a.id === archiveId);
    const n = count(archiveId);
    return (
      <section className="inspector-guide">
        <p className="inspector-eyebrow">Archive</p>
        <h2>{archive?.name ?? "Archive"}</h2>
        <p>{counted(n, "file", "files")}</p>
        <p className="inspector-hint">
          {n === 0
            ? "Drop files here or press + Quorvane files to add the first one."
            : "Click a file to see its certificate, proof, title, and description."}
        </p>
      </section>
    );
  }

  if (libraryId !== "all") {
    const name =
      libraryId === UNSHELVED ? "Unshelved" : (snapshot.libraries.find((l) => l.id === libraryId)?.name ?? "Library");
    const archives = archivesOfLibrary(snapshot, libraryId);
    const total = archives.reduce((sum, archive) => sum + count(archive.id), 0);
    return (
      <section className="inspector-guide">
        <p className="inspector-eyebrow">Library</p>
        <h2>{name}</h2>
        <p>{`${counted(archives.length, "Archive", "Archives")} · ${counted(total, "file", "files")}`}</p>
        <p className="inspector-hint">Pick an Archive to open its files.</p>
        <div className="inspector-guide-archives">
          {archives.map((archive) => (
            <button
              key={archive.id}
              type="button"
              onClick={() => navigate(`/archive?archive=${encodeURIComponent(archive.id)}`)}
            >
              <span>{archive.name}</span>
              <span className="inspector-count">{count(archive.id)}</span>
            </button>
          ))}
        </div>
      </section>
    );
  }

  return (
    <section className="inspector-guide">
      <h2>Nothing selected</h2>
      <p className="inspector-hint">Pick a library on the left, then an Archive. Click a file to inspect it here.</p>
    </section>
  );
}
