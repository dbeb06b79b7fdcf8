import { useMemo } from "react";
import { Link } from "react-router-dom";
import { useWorkspace } from "../workspace/context";
import { archiveAddress, libraryAddress, libraryTree } from "./libraryTree";

// Each row leads to its address; the scope is set at once as well, so the tree answers before the page does.
export function LibraryTree() {
  const workspace = useWorkspace();
  const { snapshot, libraryId, archiveId } = workspace;
  // Counted over every file: again only when the catalogue or the scope changes, not at each change of the workspace.
  const rows = useMemo(() => libraryTree(snapshot, { libraryId, archiveId }), [snapshot, libraryId, archiveId]);
  return (
    <nav className="frame-libraries" aria-labelledby="frame-libraries-heading">
      <h2 id="frame-libraries-heading" className="frame-heading">
        Libraries
      </h2>
      <ul className="frame-tree">
        {rows.map((library) => (
          <li key={library.id}>
            <Link
              to={libraryAddress(library.id)}
              className="frame-tree-library"
              aria-current={library.current ? "page" : undefined}
              onClick={() => workspace.setLibrary(library.id)}
            >
              <span className="frame-tree-caret" aria-hidden="true">
                {library.open ? "▾" : "▸"}
              </span>
              <span className="frame-tree-name">{library.name}</span>
              <span className="frame-tree-count" title={`${library.archiveCount} Archives`}>
                {library.archiveCount}
              </span>
            </Link>
            {library.open && (
              <ul className="frame-tree-archives">
                {library.archives.length === 0 && <li className="frame-tree-empty">No Archives yet</li>}
                {library.archives.map((archive) => (
                  <li key={archive.id}>
                    <Link
                      to={archiveAddress(archive.id)}
                      className="frame-tree-archive"
                      aria-current={archive.current ? "page" : undefined}
                      onClick={() => workspace.setArchive(archive.id)}
                    >
                      <span className="frame-tree-name">{archive.name}</span>
                      <span className="frame-tree-count" title={`${archive.files} files`}>
                        {archive.files}
                      </span>
                    </Link>
                  </li>
                ))}
              </ul>
            )}
          </li>
        ))}
      </ul>
    </nav>
  );
}
