import type { ArchiveMove, FileMove } from "../workspace/types";
import { sizeText } from "../labels/sizes";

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
