import { safeThumbnail } from "../data/safeValues";
import type { Asset, ComparisonResult } from "../data/types";
import { digestTable } from "../labels/digests";
import { comparisonNote, sealedLine, suspectPaneName } from "./result";

const NO_PREVIEW = "No preview for this kind of file. The digest table below still compares the bytes.";

interface PaneProps {
  title: string;
  name: string;
  preview: string;
  kind: string;
  asset: Asset | null;
}

function PaneMedia({ preview, kind, asset }: Omit<PaneProps, "title" | "name">) {
  const thumbnail = safeThumbnail(asset?.thumbnailDataUrl) ?? undefined;
  if (kind === "video" && preview !== "") {
    return <video src={preview} poster={thumbnail} controls preload="metadata" playsInline />;
  }
  if (kind === "audio" && preview !== "") return <audio src={preview} controls preload="metadata" />;
  if (kind === "image" && preview !== "") return <img src={preview} alt="" />;
  if (thumbnail !== undefined) return <img src={thumbnail} alt="" />;
  return <p className="proof-note">{NO_PREVIEW}</p>;
}

function Pane({ title, name, ...media }: PaneProps) {
  return (
    <figure className="proof-pane">
      <figcaption>
        <span className="proof-overline">{title}</span>
        <span className="proof-pane-name">{name}</span>
      </figcaption>
      <PaneMedia {...media} />
    </figure>
  );
}

interface Props {
  result: ComparisonResult;
  base: Asset | null;
  suspectName: string | null;
}

export function ResultSection({ result: r, base, suspectName }: Props) {
  return (
    <section className="proof-result" aria-label="Cryptographic comparison">
      <header className="proof-result-head">
        <h2>Cryptographic comparison</h2>
        {r.match ? (
          <span className="proof-chip proof-chip-match">Verified match</span>
        ) : (
          <span className="proof-chip proof-chip-alert">The files differ</span>
        )}
      </header>
      {!r.match && (
        <div className="proof-panes">
          <Pane title="Quorvaneed original" name={r.filename} preview={r.originalPreview} kind={r.mediaKind} asset={base} />
          <Pane
            title="Suspect file"
            name={suspectPaneName(r, suspectName)}
            preview={r.suspectPreview}
            kind={r.mediaKind}
            asset={null}
          />
        </div>
      )}
      <table className="proof-digests">
        <thead>
          <tr>
            <th>Offset</th>
            <th>Quorvaneed original</th>
            <th>Suspect file</th>
            <th>State</th>
          </tr>
        </thead>
        <tbody>
          {digestTable(r.expected, r.actual).map((row) => (
            <tr key={row.offset}>
              <td>{row.offset}</td>
              <td className="proof-mono">{row.recorded}</td>
              <td className="proof-mono">{row.computed}</td>
              <td className={row.match ? "proof-state-match" : "proof-state-mismatch"}>
                {row.match ? "MATCH" : "MISMATCH"}
              </td>
            </tr>
          ))}
        </tbody>
      </table>
      <div className="proof-digest-pair">
        <div>
          <span className="proof-overline">Quorvaneed original digest</span>
          <p className="proof-mono">{r.expected}</p>
        </div>
        <div>
          <span className="proof-overline">Suspect digest</span>
          <p className="proof-mono">{r.actual}</p>
        </div>
      </div>
      <p className="proof-note">{comparisonNote(r)}</p>
      <p className="proof-note">{sealedLine(r)}</p>
    </section>
  );
}
