import { useEffect, useState } from "react";
import { onPhoneImportProgress } from "../data/events";
import { importFromPhone, removeTransferFiles } from "../data/phone";
import { askConfirm } from "../platform/askConfirm";
import { errorText } from "../platform/errorText";
import { useWorkspace } from "../workspace/context";
import { CLEANUP_QUESTION, PHONE_IMPORT_FAILED, importingLabel, offersCleanup, phoneImportNotice } from "./phoneImport";

export function PhoneImport() {
  const workspace = useWorkspace();
  const [progress, setProgress] = useState<{ done: number; total: number } | null>(null);
  const [running, setRunning] = useState(false);

  useEffect(
    () =>
      onPhoneImportProgress((event) => setProgress(event.step === "done" ? null : { done: event.done, total: event.total })),
    [],
  );

  async function run() {
    setRunning(true);
    // The last import's notice would read as this one's.
    workspace.setNotice(null);
    try {
      const imported = await importFromPhone();
      if (!imported.ok) throw imported.error;
      if (imported.value === null) return;
      await workspace.reload();
      workspace.setNotice(phoneImportNotice(imported.value));
      // The transfer files go only after the user said so in the native confirmation.
      if (offersCleanup(imported.value) && (await askConfirm(CLEANUP_QUESTION))) {
        const removed = await removeTransferFiles();
        if (!removed.ok) throw removed.error;
      }
    } catch (failure) {
      workspace.setNotice(errorText(failure, PHONE_IMPORT_FAILED));
    } finally {
      setRunning(false);
      setProgress(null);
    }
  }

  return (
    <button
      type="button"
      className="frame-phone-import"
      disabled={running || progress !== null}
      onClick={() => void run()}
    >
      {importingLabel(progress)}
    </button>
  );
}
