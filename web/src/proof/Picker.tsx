import type { Asset } from "../data/types";
import { BaseAssetList } from "./BaseAssetList";

interface Props {
  archives: { id: string; label: string }[];
  archiveId: string;
  listed: Asset[];
  baseId: string;
  onArchive(id: string): void;
  onAsset(asset: Asset): void;
}

export function Picker({ archives, archiveId, listed, baseId, onArchive, onAsset }: Props) {
  return (
    <section className="proof-picker">
      <label className="proof-field">
        <span>Archive</span>
        <select value={archiveId} onChange={(event) => onArchive(event.currentTarget.value)}>
          <option value="">Choose an Archive</option>
          {archives.map((archive) => (
            <option key={archive.id} value={archive.id}>
              {archive.label}
            </option>
          ))}
        </select>
      </label>
      {listed.length === 0 ? (
        <p className="proof-note">Open an Archive, then pick the Quorvaneed file to compare against.</p>
      ) : (
        <BaseAssetList assets={listed} currentId={baseId} onPick={onAsset} />
      )}
    </section>
  );
}
