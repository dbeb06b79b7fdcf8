import { memo, useState, type FormEvent } from "react";
import { sizeText } from "../labels/sizes";
import { normaliseTag } from "../labels/tags";
import { useWorkspace } from "../workspace/context";
import type { QueueItem } from "../workspace/types";
import "./queue.css";
import { isActive } from "./sealQueue";
import { queueAction, queueHeadLine, queuePercent, queueStateText, queueStepLine } from "./rowTexts";

interface RowProps {
  row: QueueItem;
  cancel(id: string): void;
  retry(id: string): void;
  view(assetId: string | null): void;
}

// One file of the queue; a change of another row leaves this one as it is.
const QueueRow = memo(function QueueRow({ row, cancel, retry, view }: RowProps) {
  const percent = queuePercent(row);
  const step = queueStepLine(row);
  const action = queueAction(row);
  const act = () => {
    if (action === "Cancel") cancel(row.id);
    else if (action === "Retry") retry(row.id);
    else if (action === "View") view(row.assetId ?? null);
  };
  return (
    <li className="queue-row" data-state={row.state}>
      <span className="queue-thumb" aria-hidden="true">
        {row.thumb !== undefined ? <img src={row.thumb} alt="" /> : row.kind.charAt(0).toUpperCase()}
      </span>
      <span className="queue-body">
        <span className="queue-name">{row.name}</span>
        <span className="queue-meta">{`${sizeText(row.size)} · ${row.kind}`}</span>
        <span className="queue-bar" role="progressbar" aria-valuenow={percent} aria-valuemin={0} aria-valuemax={100}>
          <span className="queue-bar-fill" style={{ width: `${percent}%` }} />
        </span>
        <span className="queue-step" role={step.alert ? "alert" : undefined}>
          {step.text}
        </span>
      </span>
      <span className="queue-state">{queueStateText(row)}</span>
      {action !== null && (
        <button type="button" className="queue-action" onClick={act}>
          {action}
        </button>
      )}
    </li>
  );
});

// Rows go in blocks, so an update of one row in a long queue compares the other rows without rendering them.
const BLOCK = 32;

interface BlockProps extends Omit<RowProps, "row"> {
  rows: QueueItem[]; // the whole queue; the block shows rows start to start + BLOCK
  start: number;
}

const QueueBlock = memo(
  function QueueBlock({ rows, start, ...actions }: BlockProps) {
    return rows.slice(start, start + BLOCK).map((row) => <QueueRow key={row.id} row={row} {...actions} />);
  },
  (before, after) => {
    if (before.cancel !== after.cancel || before.retry !== after.retry || before.view !== after.view) return false;
    if (before.start !== after.start) return false;
    const end = before.start + BLOCK;
    if (Math.min(before.rows.length, end) !== Math.min(after.rows.length, end)) return false;
    for (let i = before.start; i < end && i < before.rows.length; i++) if (before.rows[i] !== after.rows[i]) return false;
    return true;
  },
);

function BatchTags({ tags, setTags }: { tags: string[]; setTags(tags: string[]): void }) {
  const [text, setText] = useState("");
  const submit = (event: FormEvent) => {
    event.preventDefault();
    const tag = normaliseTag(text);
    if (tag !== "" && !tags.includes(tag)) setTags([...tags, tag]);
    setText("");
  };
  return (
    <form className="queue-tags" onSubmit={submit}>
      {tags.map((tag) => (
        <button key={tag} type="button" className="queue-chip" title="Remove tag" aria-pressed="true"
                onClick={() => setTags(tags.filter((t) => t !== tag))}>
          {`#${tag} ×`}
        </button>
      ))}
      <input name="batch-tag" aria-label="Tag new Quorvanes" placeholder="+ tag for this batch" value={text}
             onChange={(event) => setText(event.target.value)} />
    </form>
  );
}

// The seal queue as a section of the Archive page, shown while it has rows.
export function QueueSection() {
  const { queue, batchTags, setBatchTags, snapshot, targetCollectionId, cancelSeal, retrySeal, clearQueue, select } =
    useWorkspace();
  if (queue.length === 0) return null;
  const collection = snapshot.collections.find((c) => c.id === targetCollectionId)?.name ?? null;
  return (
    <section className="queue" aria-label="Quorvane queue">
      <header className="queue-head">
        <h2 className="queue-title">Quorvane queue</h2>
        <p className="queue-line">{queueHeadLine(queue, collection)}</p>
        <button type="button" className="queue-clear" disabled={queue.every(isActive)} onClick={clearQueue}>
          Clear finished
        </button>
      </header>
      <BatchTags tags={batchTags} setTags={setBatchTags} />
      <ul className="queue-rows">
        {Array.from({ length: Math.ceil(queue.length / BLOCK) }, (_, block) => (
          <QueueBlock key={block} rows={queue} start={block * BLOCK} cancel={cancelSeal} retry={retrySeal} view={select} />
        ))}
      </ul>
    </section>
  );
}
