import { call } from "./call";
import type { Result } from "./result";

// The backup folder's path, or null when the dialog was cancelled.
export function backupArchive(archiveId: string): Promise<Result<string | null>> {
  return call("backup_archive", { archiveId });
}

export function backupAsset(assetId: string): Promise<Result<string | null>> {
  return call("backup_archive_asset", { assetId });
}

// The number of files restored, or null when the dialog was cancelled.
export function restoreArchive(archiveId: string): Promise<Result<number | null>> {
  return call("restore_archive", { archiveId });
}

export function importBrowserBackup(): Promise<Result<number | null>> {
  return call("import_browser_backup");
}
