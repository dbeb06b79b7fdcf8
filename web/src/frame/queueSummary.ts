import { isStandingFailure } from "../labels/status";
import type { QueueItem } from "../workspace/types";

export interface QueueSummary {
  percent: number | null; // null: busy without a measure
  line: string;
}

function isActive(row: QueueItem): boolean {
  return row.state === "queued" || row.state === "checking" || row.state === "sealing";
}

// The rail's one-line view of the seal queue; null while the queue is empty. Desktop rows are sealed by the
// core, which reports no bytes read, so a running queue shows a busy bar.
export function queueSummary(queue: readonly QueueItem[]): QueueSummary | null {
  if (queue.length === 0) return null;
  const leading = queue.find(isActive);
  if (leading !== undefined) return { percent: null, line: leading.step };
  const failed = queue.find(isStandingFailure);
  if (failed !== undefined) return { percent: 100, line: failed.error || failed.step };
  const sealed = queue.filter((row) => row.state === "sealed").length;
  return { percent: 100, line: `${sealed} Quorvaneed` };
}
