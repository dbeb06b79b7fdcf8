import { useWorkspace } from "../workspace/context";
import type { Paper } from "../workspace/types";
import "./certificate.css";

const PAPERS: { paper: Paper; label: string }[] = [
  { paper: "archival", label: "Archival paper" },
  { paper: "obsidian", label: "Obsidian ledger" },
];

export function CertificateCommandBar() {
  const { paper, setPaper } = useWorkspace();
  return (
    <div className="certificate-bar">
      <h1 className="certificate-bar-title">Certificate Studio</h1>
      <div className="certificate-papers" role="group" aria-label="Certificate paper">
        {PAPERS.map((choice) => (
          <button key={choice.paper} type="button" aria-pressed={paper === choice.paper} onClick={() => setPaper(choice.paper)}>
            {choice.label}
          </button>
        ))}
      </div>
    </div>
  );
}
