import { safeThumbnail } from "../data/safeValues";
import type { Asset } from "../data/types";
import { displayName } from "../labels/assetText";
import { CERTIFICATE_STATEMENT } from "../labels/certificate";
import { utcText } from "../labels/time";
import { BrandMark } from "../shell/BrandMark";
import type { Paper } from "../workspace/types";
import { anchorLine, specLabel } from "./assetLines";

interface Props {
  asset: Asset;
  paper: Paper;
  collection: string;
}

export function CertificateSheet({ asset, paper, collection }: Props) {
  const description = asset.description?.trim() ?? "";
  const spec = specLabel(asset);
  const thumbnail = safeThumbnail(asset.thumbnailDataUrl);
  return (
    <article className={`certificate-sheet certificate-sheet-${paper}`} aria-label="Certificate" data-paper={paper}>
      <div className="certificate-sheet-inner">
        <BrandMark sheet />
        <p className="certificate-kicker">Certificate of Quorvane</p>
        <h2 className="certificate-heading">{displayName(asset)}</h2>
        {description !== "" && <p className="certificate-description">{description}</p>}
        <div className="certificate-thumb">
          {thumbnail !== null && <img src={thumbnail} alt="" />}
        </div>
        <div className="certificate-facts">
          <p className="certificate-filename">{asset.filename}</p>
          <p className="certificate-id">{asset.id}</p>
          <p>{collection}</p>
          {spec !== null && <p className="certificate-spec">{spec}</p>}
        </div>
        <div className="certificate-digest">
          <p className="certificate-label">SHA-256 Digest</p>
          <p className="certificate-digest-value">{asset.sha256}</p>
        </div>
        <dl className="certificate-rows">
          <div>
            <dt>Quorvaneed UTC</dt>
            <dd>{utcText(asset.sealedAt)}</dd>
          </div>
          <div>
            <dt>Collection</dt>
            <dd>{collection}</dd>
          </div>
          <div>
            <dt>Polygon anchor</dt>
            <dd className="certificate-anchor">{anchorLine(asset)}</dd>
          </div>
        </dl>
        <p className="certificate-statement">{CERTIFICATE_STATEMENT}</p>
      </div>
    </article>
  );
}
