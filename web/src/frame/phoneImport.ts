import type { PhoneImportResult } from "../data/types";

export const CLEANUP_QUESTION = "Every file is in your Archive. Remove the transfer files from this computer?";
export const PHONE_IMPORT_FAILED = "The phone transfer could not be imported.";

export function phoneImportNotice(result: PhoneImportResult): string {
  const imported = result.imported.length;
  const present = result.alreadyPresent.length;
  const failed = result.failed.length;
  return [
    imported === 1 ? "Imported 1 file." : `Imported ${imported} files.`,
    present === 0 ? "" : present === 1 ? "1 was already here." : `${present} were already here.`,
    failed === 0 ? "" : `${failed} could not be read: ${result.failed.map((file) => file.name).join(", ")}`,
  ]
    .filter((part) => part !== "")
    .join(" ");
}

// The transfer files are offered for removal only when every file made it into the Archive.
export function offersCleanup(result: PhoneImportResult): boolean {
  return result.failed.length === 0 && result.transferPaths.length > 0;
}

export function importingLabel(progress: { done: number; total: number } | null): string {
  return progress === null ? "Import from phone" : `Importing ${progress.done} of ${progress.total}`;
}
