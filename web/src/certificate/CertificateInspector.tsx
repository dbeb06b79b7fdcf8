import { useState } from "react";
import { statusLabel } from "../labels/status";
import { errorText } from "../platform/errorText";
import { useWorkspace } from "../workspace/context";
import { saveCertificate, type CertificateSaved } from "./saveCertificate";
import { SheetAssetList } from "./SheetAssetList";
import "./certificate.css";

const FALLBACK = "The certificate could not be saved.";

function savedNotice(answer: CertificateSaved): string {
  const saved = answer.path !== null ? `Certificate saved to ${answer.path}.` : "Certificate downloaded.";
  return answer.note !== null ? `${saved} ${answer.note}` : saved;
}

// The frame's inspector in certificate mode: which asset is on the sheet, and saving its certificate.
export function CertificateInspector() {
  const { asset, snapshot, select, notice, setNotice } = useWorkspace();
  const [saving, setSaving] = useState(false);

  async function save(assetId: string) {
    setSaving(true);
    setNotice(null);
    try {
      const answer = await saveCertificate(assetId);
      if (!answer.ok) setNotice(errorText(answer.error, FALLBACK));
      else if (answer.value.saved) setNotice(savedNotice(answer.value));
    } catch (failure) {
      setNotice(errorText(failure, FALLBACK));
    } finally {
      setSaving(false);
    }
  }

  return (
    <aside className="certificate-inspector">
      <header className="certificate-inspector-head">
        <p className="certificate-overline">Certificate</p>
        {asset !== null && <span className="certificate-chip">{statusLabel(asset)}</span>}
      </header>
      <div className="certificate-inspector-body">
        <p className="certificate-overline">Asset on the sheet</p>
        <SheetAssetList assets={snapshot.assets} currentId={asset?.id ?? null} onSelect={select} />
        <p className="certificate-inspector-note">
          The sheet is the record of the digest. Printing does not re-Quorvane the file.
        </p>
        {notice !== null && (
          <p className="certificate-notice" role="status">
            {notice}
          </p>
        )}
      </div>
      <button
        type="button"
        className="certificate-save"
        disabled={asset === null || saving}
        onClick={() => asset !== null && void save(asset.id)}
      >
        {saving ? "Saving Certificate…" : "Save Certificate"}
      </button>
    </aside>
  );
}
