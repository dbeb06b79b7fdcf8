import { useEffect } from "react";
import { useSearchParams } from "react-router-dom";
import { useWorkspace } from "../workspace/context";
import { collectionName } from "./assetLines";
import { CertificateSheet } from "./CertificateSheet";
import "./certificate.css";

// The page body of /certificate-studio and /certificate: the sheet of the workspace's current asset.
export function CertificateStage() {
  const workspace = useWorkspace();
  const [params] = useSearchParams();
  const requested = params.get("asset");
  const { select } = workspace;

  useEffect(() => {
    if (requested) select(requested);
    // Again only when the parameter changes, not whenever the workspace changes.
  }, [requested]);

  const asset = workspace.asset;
  return (
    <section className="certificate-stage">
      {asset === null ? (
        <p className="certificate-empty">Quorvane a package to print its certificate.</p>
      ) : (
        <CertificateSheet asset={asset} paper={workspace.paper} collection={collectionName(workspace.snapshot, asset)} />
      )}
    </section>
  );
}
