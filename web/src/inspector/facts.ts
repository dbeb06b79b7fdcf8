import type { Archive, Asset, Snapshot } from "../data/types";
import { packageIdText } from "../labels/assetText";
import { catalogueSize, sizeText } from "../labels/sizes";
import { anchorReferenceShown } from "../labels/status";
import { utcText } from "../labels/time";
import { storageView } from "../workspace/storageView";

export interface Fact {
  label: string;
  value: string;
  copy?: boolean;
}

// Larger previews take a while to decrypt, so the busy line says so.
const SLOW_PREVIEW_BYTES = 52428800;

export function unlockingLine(asset: Asset): string {
  const slow = asset.byteSize > SLOW_PREVIEW_BYTES ? ` · ${sizeText(asset.byteSize)}, this can take a moment` : "";
  return `Unlocking the Quorvaneed copy${slow}…`;
}

function collectionName(asset: Asset, snapshot: Snapshot): string | undefined {
  return snapshot.collections.find((c) => c.id === asset.collectionId)?.name;
}

// "{collection name} · {catalogue size}" under the name.
export function placeLine(asset: Asset, snapshot: Snapshot): string {
  return `${collectionName(asset, snapshot) ?? "Archive"} · ${catalogueSize(asset)}`;
}

function specLabel(asset: Asset): string | null {
  const label = (asset as { specLabel?: unknown }).specLabel;
  return typeof label === "string" && label !== "" ? label : null;
}

// Where the file's package lies: the folder its Archive was moved to, else the libraries of this computer.
function storageLine(archive: Archive | undefined): string {
  if (archive === undefined || (archive.storagePath ?? "").trim() === "") return "Libraries on this computer";
  const view = storageView(archive, null);
  return `${view.storage} · ${view.directory}${view.offline ? " · not connected" : ""}`;
}

// The facts of the inspector, in order; the digest is the one with a "Copy" button.
export function assetFacts(asset: Asset, snapshot: Snapshot): Fact[] {
  const archive = snapshot.archives.find((a) => a.id === asset.archiveId);
  const archiveName = archive?.name;
  const facts: Fact[] = [
    { label: "Package ID", value: packageIdText(asset.id) },
    { label: "SHA-256 Digest", value: asset.sha256, copy: true },
    { label: "Quorvaneed UTC", value: utcText(asset.sealedAt) },
    { label: "Archive", value: archiveName ?? collectionName(asset, snapshot) ?? "Archive" },
    { label: "Media Specs", value: specLabel(asset) ?? asset.mediaKind },
    { label: "Storage Path", value: storageLine(archive) },
  ];
  if (asset.phoneAnchorClaim) facts.push({ label: "Phone anchor claim", value: `Unverified ${asset.phoneAnchorClaim}` });
  const anchor = anchorReferenceShown(asset.anchorReference);
  if (anchor !== null) facts.push({ label: "Anchor", value: anchor });
  return facts;
}
