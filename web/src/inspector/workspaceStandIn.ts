// TEMPORARY: the storage view and move texts of the workspace, until web/src/workspace/storageView.ts and
// moveTexts.ts land. Replace each import of this file by theirs, then delete this file.
import type { Archive } from "../data/types";
import type { ArchiveMove, FileMove } from "../workspace/types";
import { sizeText } from "../labels/sizes";

export interface StorageView {
  storage: string;
  directory: string;
  offline: boolean;
  readOnly: boolean;
  packageFolder: string | null;
}

export function storageView(archive: Archive, defaultRoot: string | null): StorageView {
  const path = archive.storagePath?.trim() ?? "";
  if (path === "") {
    const root = defaultRoot?.trim() ?? "";
    return {
      storage: "This computer",
      directory: root === "" ? "The Archive folder on this computer" : root,
      offline: false,
      readOnly: false,
      packageFolder: null,
    };
  }
  const volume = /^\/Volumes\/([^/]*)/.exec(path.replace(/\\/g, "/"))?.[1]?.trim() ?? "";
  const offline = archive.driveOnline === false;
  return {
    storage: volume === "" ? "This computer" : volume,
    directory: archive.storagePath ?? "",
    offline,
    readOnly: !offline && archive.storageWritable === false,
    packageFolder: "ZizaroduDava Archive",
  };
}

export function archiveMoveText(move: ArchiveMove): string {
  if (move.step === "checking" && move.filename !== "") return `Checking ${move.filename} against its digest…`;
  if (move.total > 0) {
    const k = Math.min(move.step === "copying" ? move.done + 1 : move.done, move.total);
    return `Moving ${k} of ${move.total}${move.filename !== "" ? ` · ${move.filename}` : ""}`;
  }
  return `Moving ${move.name}…`;
}

export function fileMoveText(move: FileMove): string {
  if (move.step === "checking") return "Checking the copy against its digest…";
  if (move.step === "done") return "Finishing…";
  if (move.step === "copying") return `Copying to ${move.target} · ${sizeText(move.copied)} of ${sizeText(move.total)}`;
  return `Moving to ${move.target}…`;
}

export function fileMovePercent(move: FileMove): number | null {
  if (move.step === "checking" || move.step === "done") return 100;
  if (move.total !== 0 && move.step !== "starting") return Math.min(100, Math.round((move.copied / move.total) * 100));
  return null;
}

export const READ_ONLY_TEXT =
  "This drive is read-only, so a Quorvaneed package cannot be saved there. Linux opens some NTFS drives as " +
  "read-only. Choose a folder on this computer, or on an ExFAT or ext4 drive.";
