import { Link } from "react-router-dom";
import { useWorkspace } from "../workspace/context";
import { queueSummary } from "./queueSummary";

export function QueueSummaryLink() {
  const summary = queueSummary(useWorkspace().queue);
  if (summary === null) return null;
  return (
    <Link to="/archive" className="frame-queue" aria-label="Quorvane queue progress">
      <span className="frame-queue-title">Quorvane queue</span>
      <span
        className={summary.percent === null ? "frame-queue-bar frame-queue-bar-busy" : "frame-queue-bar"}
        role="progressbar"
        aria-valuemin={0}
        aria-valuemax={100}
        aria-valuenow={summary.percent ?? undefined}
      >
        <span style={summary.percent === null ? undefined : { width: `${summary.percent}%` }} />
      </span>
      <span className="frame-queue-line">{summary.line}</span>
    </Link>
  );
}
