import { errorText } from "../platform/errorText";
import { useWorkspace } from "../workspace/context";

// "Backup", "Restore" and "Move Archive" of one Archive (cards put the move first); failures go to the notice.
export function ArchiveActions({ archiveId, moveFirst = false }: { archiveId: string; moveFirst?: boolean }) {
  const workspace = useWorkspace();
  const moving = workspace.archiveMove?.archiveId === archiveId;
  const run = (operation: (id: string) => Promise<void>, fallback: string) => () => {
    operation(archiveId).catch((failure) => workspace.setNotice(errorText(failure, fallback)));
  };
  const move = (
    <button type="button" disabled={moving} onClick={() => workspace.requestArchiveSettings(archiveId)}>
      Move Archive
    </button>
  );
  return (
    <>
      {moveFirst && move}
      <button type="button" onClick={run(workspace.backupArchive, "The backup could not be saved.")}>
        Backup
      </button>
      <button type="button" onClick={run(workspace.restoreArchive, "The backup could not be restored.")}>
        Restore
      </button>
      {!moveFirst && move}
    </>
  );
}
