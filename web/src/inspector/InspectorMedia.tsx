import type { RefObject } from "react";
import type { Asset } from "../data/types";
import { safeThumbnail } from "../data/safeValues";
import { useWorkspace } from "../workspace/context";
import { badge } from "../labels/assetText";

function Thumbnail({ asset }: { asset: Asset }) {
  const src = safeThumbnail(asset.thumbnailDataUrl);
  const page = asset.mediaKind === "pdf" || asset.mediaKind === "document";
  const mark = badge(asset);
  const timed = asset.mediaKind === "video" || asset.mediaKind === "audio";
  return (
    <div className={page ? "inspector-thumb inspector-thumb-page" : "inspector-thumb"}>
      {src !== null ? <img src={src} alt="" decoding="async" /> : <div className="inspector-thumb-empty" />}
      {mark !== null && timed && <span className="inspector-pill inspector-pill-left">{mark}</span>}
      {mark !== null && !timed && <span className="inspector-pill inspector-pill-right">{mark}</span>}
    </div>
  );
}

// The top of the asset view: a player on the decrypted copy for video and audio, else the thumbnail.
export function InspectorMedia({ asset, player }: { asset: Asset; player: RefObject<HTMLMediaElement | null> }) {
  const { previewUrl, previewStatus } = useWorkspace();
  const poster = safeThumbnail(asset.thumbnailDataUrl) ?? undefined;
  if (asset.mediaKind === "video" && previewUrl !== null) {
    return (
      <video
        id="inspector-player"
        className="inspector-player"
        ref={player as RefObject<HTMLVideoElement>}
        src={previewUrl}
        poster={poster}
        controls
        preload="metadata"
        playsInline
      />
    );
  }
  if (asset.mediaKind === "audio" && previewUrl !== null) {
    return (
      <audio
        id="inspector-player"
        className="inspector-player"
        ref={player as RefObject<HTMLAudioElement>}
        src={previewUrl}
        controls
        preload="metadata"
      />
    );
  }
  if (asset.mediaKind === "document" && previewStatus === "ready") return null;
  return <Thumbnail asset={asset} />;
}
