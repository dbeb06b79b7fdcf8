import { useState } from "react";
import { importBrowserBackup } from "../data/backups";
import { isDesktop } from "../platform/bridge";
import { errorText } from "../platform/errorText";
import { useWorkspace } from "../workspace/context";
import type { TileSize } from "../workspace/types";
import { BROWSER_BACKUP_FAILED, browserBackupNotice } from "./browserBackup";
import { SEARCH_ID } from "./keys";

const DENSITIES: readonly { tile: TileSize; name: string }[] = [
  { tile: 220, name: "Compact" },
  { tile: 300, name: "Standard" },
  { tile: 380, name: "Editorial" },
];

export function ArchiveCommandBar() {
  const workspace = useWorkspace();
  const [importing, setImporting] = useState(false);

  async function importBackup() {
    setImporting(true);
    // The last import's notice would read as this one's.
    workspace.setNotice(null);
    try {
      const imported = await importBrowserBackup();
      if (!imported.ok) throw imported.error;
      if (imported.value === null) return;
      const known = new Set(workspace.snapshot.libraries.map((library) => library.id));
      const after = await workspace.reload();
      const made = after.libraries.filter((library) => !known.has(library.id)).map((library) => library.name);
      workspace.setNotice(browserBackupNotice(imported.value, made));
    } catch (failure) {
      workspace.setNotice(errorText(failure, BROWSER_BACKUP_FAILED));
    } finally {
      setImporting(false);
    }
  }

  return (
    <div className="frame-archive-bar">
      <label className="frame-search">
        <span className="frame-visually-hidden">Search</span>
        <input
          id={SEARCH_ID}
          type="search"
          placeholder="Search names, #tags, dates, SHA-256, collections…"
          value={workspace.query}
          onChange={(event) => workspace.setQuery(event.target.value)}
        />
        <kbd aria-hidden="true">/</kbd>
      </label>
      <div className="frame-density" role="group" aria-label="Thumbnail density">
        {DENSITIES.map(({ tile, name }) => (
          <button
            key={tile}
            type="button"
            aria-pressed={workspace.tile === tile}
            onClick={() => workspace.setTile(tile)}
          >
            <b>{tile}</b> {name}
          </button>
        ))}
      </div>
      {isDesktop() && (
        <button type="button" className="frame-backup-import" disabled={importing} onClick={() => void importBackup()}>
          Import browser backup
        </button>
      )}
    </div>
  );
}
