import { useEffect, useState } from "react";
import { archiveLocation } from "../data/catalogue";
import type { Archive } from "../data/types";
import { archiveMoveLine } from "../workspace/moveTexts";
import { storageView } from "../workspace/storageView";
import { READ_ONLY_DRIVE } from "../workspace/target";
import { isDesktop } from "../platform/bridge";
import { errorText } from "../platform/errorText";
import { useWorkspace } from "../workspace/context";
import { useDriveError } from "../workspace/useDriveError";
import { Drawer } from "./Drawer";

// Moves an Archive's packages to another drive, or back to this computer. A failure that says the Archive's drive is
// away goes when the drive comes back.
export function StorageDrawer({ archive }: { archive: Archive }) {
  const { archiveMove, chooseArchiveFolder, useDefaultArchiveFolder, requestArchiveSettings } = useWorkspace();
  const [defaultRoot, setDefaultRoot] = useState<string | null>(null);
  const [error, setError] = useDriveError(archive.driveOnline);
  const moving = archiveMove !== null && archiveMove.archiveId === archive.id;
  const moveLine = archiveMoveLine(archiveMove, archive.id);
  const desktop = isDesktop();
  const view = storageView(archive, defaultRoot);
  const close = () => requestArchiveSettings(null);

  useEffect(() => {
    let current = true;
    void archiveLocation().then((root) => {
      if (current && root.ok && typeof root.value === "string") setDefaultRoot(root.value);
    });
    return () => {
      current = false;
    };
  }, []);

  async function run(move: (archiveId: string) => Promise<void>) {
    setError(null);
    try {
      await move(archive.id);
    } catch (failure) {
      setError(errorText(failure, "The Archive could not be moved."));
    }
  }

  return (
    <Drawer title={`Move ${archive.name}`} onDismiss={() => !moving && close()}>
      <p className="drawers-note">
        Choosing a new drive copies every Quorvaneed package in this Archive, checks each one against its digest, then
        removes it from the old directory. The Quorvane does not change.
      </p>
      <dl className="drawers-storage">
        <div>
          <dt>Storage</dt>
          <dd>
            {view.storage}
            {view.offline && <span className="drawers-chip">Not connected</span>}
            {view.readOnly && <span className="drawers-chip">Read-only</span>}
          </dd>
        </div>
        <div>
          <dt>Directory</dt>
          <dd title={view.directory}>{view.directory}</dd>
        </div>
        {view.packageFolder !== null && (
          <div>
            <dt>Packages</dt>
            <dd>{`In “${view.packageFolder}” inside that directory`}</dd>
          </div>
        )}
      </dl>
      {view.readOnly && <p className="drawers-note">{READ_ONLY_DRIVE}</p>}
      {moveLine !== null && (
        <p className="drawers-busy" role="status">
          {moveLine}
        </p>
      )}
      <div className="drawers-actions">
        <button type="button" onClick={() => void run(chooseArchiveFolder)} disabled={moving || !desktop}>
          Choose a drive and move this Archive
        </button>
        {archive.storagePath !== undefined && archive.storagePath.trim() !== "" && (
          <button type="button" onClick={() => void run(useDefaultArchiveFolder)} disabled={moving || !desktop}>
            Move back to this computer
          </button>
        )}
      </div>
      {!desktop && <p className="drawers-note">Moving an Archive to another drive runs in the desktop app.</p>}
      {error !== null && (
        <p className="drawers-alert" role="alert">
          {error}
        </p>
      )}
      <div className="drawers-actions">
        <button type="button" onClick={close} disabled={moving}>
          Close
        </button>
      </div>
    </Drawer>
  );
}
