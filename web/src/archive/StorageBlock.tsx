import type { Archive } from "../data/types";
import { storageView } from "../workspace/storageView";
import { READ_ONLY_DRIVE } from "../workspace/target";

export function StorageBlock({ archive, defaultRoot }: { archive: Archive; defaultRoot: string | null }) {
  const view = storageView(archive, defaultRoot);
  return (
    <dl className="archive-storage">
      <div>
        <dt>Storage</dt>
        <dd>
          {view.storage}
          {view.offline && <span className="archive-chip archive-chip-warn">Not connected</span>}
          {view.readOnly && <span className="archive-chip archive-chip-warn">Read-only</span>}
        </dd>
      </div>
      <div>
        <dt>Directory</dt>
        <dd className="archive-storage-path" title={view.directory}>
          {view.directory}
        </dd>
      </div>
      {view.packageFolder !== null && (
        <div>
          <dt>Packages</dt>
          <dd>In “{view.packageFolder}” inside that directory</dd>
        </div>
      )}
      {view.readOnly && <p className="archive-storage-note">{READ_ONLY_DRIVE}</p>}
    </dl>
  );
}
