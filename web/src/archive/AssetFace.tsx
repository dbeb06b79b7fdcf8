import { safeThumbnail } from "../data/safeValues";
import type { Asset } from "../data/types";
import type { FileMove } from "../workspace/types";
import { badge } from "../labels/assetText";
import { statusGroup, statusLabel } from "../labels/status";
import { fileMovePercent } from "../workspace/moveTexts";

function busyText(move: FileMove): string {
  if (move.step === "checking") return "Checking…";
  const percent = fileMovePercent(move);
  return percent === null ? "Moving…" : `Moving ${percent}%`;
}

// The picture side of a file: its thumbnail (lazily loaded, decoded off the main thread), badge and status dot,
// and what a running move shows over it ("overlay" on tiles, a small spinner on day strips).
export function AssetFace({ asset, move, busy }: { asset: Asset; move: FileMove | undefined; busy: "overlay" | "spinner" }) {
  const thumbnail = safeThumbnail(asset.thumbnailDataUrl);
  const page = asset.mediaKind === "pdf" || asset.mediaKind === "document";
  const mark = badge(asset);
  const group = statusGroup(asset);
  return (
    <span className={`archive-face${page ? " archive-face-page" : ""}`}>
      {thumbnail !== null ? (
        <img className="archive-thumb" src={thumbnail} alt="" loading="lazy" decoding="async" draggable={false} />
      ) : (
        <span className="archive-thumb archive-thumb-empty" />
      )}
      {mark !== null && <span className="archive-badge">{mark}</span>}
      <span className={`archive-dot archive-dot-${group}`} title={statusLabel(asset)} />
      {move !== undefined &&
        (busy === "overlay" ? (
          <span className="archive-busy">
            <span className="archive-spinner" />
            <span>{busyText(move)}</span>
          </span>
        ) : (
          <span className="archive-spinner archive-spinner-small" role="status" aria-label={`Moving ${asset.filename}`} />
        ))}
    </span>
  );
}
