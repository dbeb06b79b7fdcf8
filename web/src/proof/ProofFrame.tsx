import { Link } from "react-router-dom";
import { useWorkspace } from "../workspace/context";
import { selectedAsset } from "../workspace/selected";
import { certificateLink, hexText, packageText, proofFileName, verdict } from "./result";
import "./proof.css";

export function ProofCommandBar() {
  return (
    <div className="proof-command-bar">
      <h1>Proof Studio</h1>
      <p className="proof-note">Pick a Quorvaneed file, then a suspect. The digest is computed on this computer.</p>
    </div>
  );
}

export function ProofInspector() {
  const workspace = useWorkspace();
  const { proofResult: r, asset } = workspace;
  const shown = verdict(r, selectedAsset(workspace));
  const assetId = asset?.id ?? null;
  return (
    <div className="proof-inspector">
      <header className="proof-inspector-head">
        <span className="proof-overline">Proof</span>
        {shown.chip !== null && (
          <span className={r?.match ? "proof-chip proof-chip-match" : "proof-chip proof-chip-alert"}>{shown.chip}</span>
        )}
      </header>
      <h2>{shown.heading}</h2>
      <p className="proof-note">{shown.note}</p>
      {r !== null && (
        <dl className="proof-facts">
          <dt>Package</dt>
          <dd className="proof-mono">{packageText(assetId)}</dd>
          <dt>Hex</dt>
          <dd className="proof-mono">{hexText(r)}</dd>
          <dt>File</dt>
          <dd>{r.filename}</dd>
          <dt>Quorvane</dt>
          <dd>{proofFileName(r.filename)}</dd>
        </dl>
      )}
      <Link className="proof-action" to={certificateLink(assetId)}>
        Open Certificate
      </Link>
    </div>
  );
}
