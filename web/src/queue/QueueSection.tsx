import { memo, useState, type FormEvent } from "react";
import { sizeText } from "../labels/sizes";
import { normaliseTag } from "../labels/tags";
import { useProvidedWorkspace } from "../workspace/context";
import "./queue.css";
import { useQueueRow, useQueueShape } from "./queueRows";
import { isActive } from "./sealQueue";
import { queueAction, queueHeadLine, queuePercent, queueStateText, queueStepLine } from "./rowTexts";

interface RowProps {
  id: string;
  cancel(id: string): void;
  retry(id: string): void;
  view(assetId: string | null): void;
}

// One file of the queue, following its own row of the store: a change of another row leaves this one as it is.
const QueueRow = memo(function QueueRow({ id, cancel, retry, view }: RowProps) {
  const row = useQueueRow(id);
  if (row === undefined) return null;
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

// Rows go in blocks: React visits every child of a changed parent, so a row update in a long queue passes a few
// dozen blocks and one block's rows, not every row.
const BLOCK = 32;

interface BlockProps extends Omit<RowProps, "id"> {
  ids: readonly string[];
}

const QueueBlock = memo(
  function QueueBlock({ ids, ...actions }: BlockProps) {
    return ids.map((id) => <QueueRow key={id} id={id} {...actions} />);
  },
  (before, after) =>
    before.cancel === after.cancel && before.retry === after.retry && before.view === after.view &&
    before.ids.length === after.ids.length && before.ids.every((id, i) => id === after.ids[i]),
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

// The seal queue as a section of the Archive page, shown while it has rows. It renders again when rows come, go or
// change state, not on a row's progress.
export const QueueSection = memo(function QueueSection() {
  const { batchTags, setBatchTags, snapshot, targetCollectionId, cancelSeal, retrySeal, clearQueue, select } =
    useProvidedWorkspace();
  const { ids, queue } = useQueueShape();
  const collection = snapshot.collections.find((c) => c.id === targetCollectionId)?.name ?? null;
  if (ids.length === 0) return null;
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
        {Array.from({ length: Math.ceil(ids.length / BLOCK) }, (_, block) => (
          <QueueBlock key={block} ids={ids.slice(block * BLOCK, (block + 1) * BLOCK)} cancel={cancelSeal}
                      retry={retrySeal} view={select} />
        ))}
      </ul>
    </section>
  );
});
