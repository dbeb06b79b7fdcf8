import { useRef, useState } from "react";
import { useNavigate } from "react-router-dom";
import { openSealedFile } from "../data/assets";
import type { Asset } from "../data/types";
import { isDesktop } from "../platform/bridge";
import { copyText } from "../platform/clipboard";
import { errorText } from "../platform/errorText";
import { useWorkspace } from "../workspace/context";
import { assetFacts, placeLine, unlockingLine } from "./facts";
import { InspectorMedia } from "./InspectorMedia";
import { captionAction, displayName } from "../labels/assetText";
import { SendProof } from "./SendProof";
import { TagEditor } from "./TagEditor";
import { fileMovePercent, fileMoveText } from "../workspace/moveTexts";

const PLAYABLE = new Set(["video", "audio"]);
const PAGED = new Set(["pdf", "document"]);
// What a framed preview may do: a document nothing; a PDF run the web view's viewer, which needs script and its own
// origin (the player's, never the app's), but neither navigate the window, nor open another, nor send a form.
const FRAME_SANDBOX: Record<string, string> = { pdf: "allow-scripts allow-same-origin", document: "" };

// The selected file: its preview, names, tags, facts and actions.
export function AssetView({ asset }: { asset: Asset }) {
  const workspace = useWorkspace();
  const { snapshot, moves, previewUrl, previewStatus, previewError, setNotice, requestCaption } = workspace;
  const navigate = useNavigate();
  const player = useRef<HTMLMediaElement | null>(null);
  const [opening, setOpening] = useState<string | null>(null);
  const move = moves[asset.id];
  const percent = move === undefined ? null : fileMovePercent(move);
  const hasTitle = asset.title !== undefined && asset.title.trim() !== "";

  async function openFile() {
    setOpening(asset.id);
    const opened = await openSealedFile(asset.id);
    if (!opened.ok) setNotice(errorText(opened.error, "The file could not be opened."));
    setOpening(null);
  }

  async function copyDigest() {
    if (await copyText(asset.sha256)) setNotice("Digest copied.");
  }

  function play() {
    if (player.current !== null) {
      void player.current.play().catch(() => undefined);
      return;
    }
    setNotice(previewError ?? "The Quorvaneed copy is not ready to play yet.");
  }

  function verify() {
    const query = new URLSearchParams();
    if (asset.archiveId) query.set("archive", asset.archiveId);
    query.set("asset", asset.id);
    navigate(`/proof-studio?${query.toString()}`);
  }

  return (
    <div className="inspector-asset">
      <InspectorMedia asset={asset} player={player} />

      <h2 className="inspector-name">{displayName(asset)}</h2>
      {hasTitle && <p className="inspector-filename">{asset.filename}</p>}
      <p className="inspector-place">{placeLine(asset, snapshot)}</p>
      {asset.description && <p className="inspector-description">{asset.description}</p>}

      {move !== undefined && (
        <div className="inspector-busy" role="status">
          <span>{fileMoveText(move)}</span>
          {percent !== null && (
            <div className="inspector-bar">
              <div style={{ width: `${percent}%` }} />
            </div>
          )}
        </div>
      )}
      {previewStatus === "loading" && (
        <p className="inspector-busy" role="status">
          {unlockingLine(asset)}
        </p>
      )}
      {previewStatus === "failed" && previewError !== null && (
        <p className="inspector-alert" role="alert">
          {previewError}
        </p>
      )}

      <button type="button" onClick={() => requestCaption(asset.id)}>
        {captionAction(asset)}
      </button>

      {PAGED.has(asset.mediaKind) && previewStatus === "ready" && previewUrl !== null && (
        <iframe
          className="inspector-frame"
          title={asset.filename}
          src={previewUrl}
          sandbox={FRAME_SANDBOX[asset.mediaKind]}
        />
      )}

      {PAGED.has(asset.mediaKind) && isDesktop() && (
        <button type="button" onClick={() => void openFile()} disabled={opening === asset.id}>
          {opening === asset.id ? "Opening…" : "Open file"}
        </button>
      )}

      <TagEditor assetId={asset.id} />

      <dl className="inspector-facts">
        {assetFacts(asset, snapshot).map((fact) => (
          <div key={fact.label} className="inspector-fact">
            <dt>{fact.label}</dt>
            <dd>
              <span className="inspector-fact-value">{fact.value}</span>
              {fact.copy === true && (
                <button type="button" onClick={() => void copyDigest()}>
                  Copy
                </button>
              )}
            </dd>
          </div>
        ))}
      </dl>

      <div className="inspector-actions">
        {PLAYABLE.has(asset.mediaKind) && (
          <button type="button" onClick={play} disabled={previewStatus === "loading"}>
            {previewStatus === "loading" ? "Unlocking to play…" : "Play"}
          </button>
        )}
        <button type="button" onClick={() => navigate(`/certificate-studio?asset=${encodeURIComponent(asset.id)}`)}>
          Open Certificate
        </button>
        <SendProof
          key={asset.id}
          assetId={asset.id}
          driveOnline={snapshot.archives.find((archive) => archive.id === asset.archiveId)?.driveOnline}
        />
        <button type="button" onClick={verify}>
          Verify in Proof Studio
        </button>
      </div>
    </div>
  );
}
