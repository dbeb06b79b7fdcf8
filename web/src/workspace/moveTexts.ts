import { sizeText } from "../labels/sizes";
import type { ArchiveMove, FileMove } from "./types";

// The status line of a running file move.
export function fileMoveText(move: FileMove): string {
  switch (move.step) {
    case "checking":
      return "Checking the copy against its digest…";
    case "done":
      return "Finishing…";
    case "copying":
      return `Copying to ${move.target} · ${sizeText(move.copied)} of ${sizeText(move.total)}`;
    default:
      return `Moving to ${move.target}…`;
  }
}

// The bar of a running file move; null while no share is known.
export function fileMovePercent(move: FileMove): number | null {
  if (move.step === "checking" || move.step === "done") return 100;
  if (move.total !== 0 && move.step !== "starting") return Math.min(100, Math.round((move.copied / move.total) * 100));
  return null;
}

// The step of an Archive folder move while the user is still choosing its folder: nothing moves yet.
export const CHOOSING_A_FOLDER = "choosing";

// The status line of a running Archive folder move.
export function archiveMoveText(move: ArchiveMove): string {
  if (move.step === "checking" && move.filename !== "") return `Checking ${move.filename} against its digest…`;
  if (move.total > 0) {
    const k = Math.min(move.step === "copying" ? move.done + 1 : move.done, move.total);
    return `Moving ${k} of ${move.total}${move.filename !== "" ? ` · ${move.filename}` : ""}`;
  }
  return `Moving ${move.name}…`;
}

// The status line shown for the Archive `archiveId`: none while no move of it runs, or while its folder is still being
// chosen, since a move the user may yet cancel is not said to run.
export function archiveMoveLine(move: ArchiveMove | null, archiveId: string): string | null {
  if (move === null || move.archiveId !== archiveId || move.step === CHOOSING_A_FOLDER) return null;
  return archiveMoveText(move);
}
