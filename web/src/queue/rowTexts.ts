import type { QueueItem } from "../workspace/types";
import { LOCAL } from "../labels/status";
import { isActive } from "./sealQueue";

export function queuePercent(row: QueueItem): number {
  if (row.state === "sealed") return 100;
  return row.size > 0 ? Math.min(100, Math.round((row.read / row.size) * 100)) : 0;
}

export function queueStateText(row: QueueItem): string {
  switch (row.state) {
    case "sealed":
      return LOCAL;
    case "too-large":
      return "Too large";
    case "cancelled":
      return "Cancelled";
    case "failed":
      return "Failed";
    case "queued":
      return "Queued";
    default:
      return `${queuePercent(row)}%`;
  }
}

// The row's step line; failed and too-large rows show their error, as an alert.
export function queueStepLine(row: QueueItem): { text: string; alert: boolean } {
  const alert = row.state === "failed" || row.state === "too-large";
  return { text: alert ? (row.error ?? row.step) : row.step, alert };
}

export type QueueAction = "Cancel" | "Retry" | "View" | null;

export function queueAction(row: QueueItem): QueueAction {
  if (row.state === "queued" || row.state === "checking") return "Cancel";
  if (row.state === "failed" && row.path !== undefined) return "Retry";
  if (row.state === "sealed") return "View";
  return null;
}

export function queueHeadLine(rows: readonly QueueItem[], collectionName: string | null): string {
  const active = rows.filter(isActive).length;
  const sealed = rows.filter((row) => row.state === "sealed").length;
  const running = active > 0 ? `${active} in progress · ` : "";
  return `${running}${sealed} ${LOCAL} · into ${collectionName || "Archive"} · keeps working while you browse`;
}
