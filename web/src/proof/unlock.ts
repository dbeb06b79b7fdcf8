import type { ProofUnlockProgress } from "../data/types";

// The line shown while the core derives a proof's key: whole percents, never 100 before it is done.
export function unlockProgressText(progress: ProofUnlockProgress): string {
  const share = progress.total > 0 ? progress.done / progress.total : 0;
  const percent = Math.min(99, Math.max(0, Math.floor(share * 100)));
  return `Unlocking the proof (${percent}%)…`;
}
