// TEMPORARY: stands in for the shared page labels until web/src/labels carries them; replaced by imports then.
import type { Asset } from "../data/types";
import { isTransactionHash } from "../labels/transactionHash";

export const CERTIFICATE_STATEMENT =
  "This certificate records the cryptographic SHA-256 digest of the file at the stated UTC time. It does not attest physical scene truth or hardware state.";

export function utcText(timestamp: string): string {
  const time = new Date(timestamp);
  if (Number.isNaN(time.getTime())) return timestamp;
  return time.toISOString().replace("T", " ").replace(/\.\d{3}Z$/, " UTC");
}

export function certificateSignatureLine(asset: { origin?: string }, desktop: boolean): string {
  if (asset.origin === "browser-import") return "Unsigned — imported from a browser Archive";
  if (asset.origin === "backup-restore") return "Unsigned — restored from a backup";
  return desktop ? "Signed proof available from Send proof" : "Unsigned — made in the browser";
}

export function anchorReferenceShown(reference: string | null | undefined): string | null {
  return isTransactionHash(reference) ? (reference as string).trim() : null;
}

export function displayName(asset: Asset): string {
  return asset.title !== undefined && asset.title.trim() !== "" ? asset.title : asset.filename;
}

function baseStatusLabel(asset: Asset): string {
  const passes = isTransactionHash(asset.anchorReference);
  if (asset.sealStatus === "anchored-polygon" && passes) return "Anchored — Polygon";
  if (asset.anchorNote?.state === "pending" || passes) return "Pending Anchor";
  return "Quorvaneed — Local";
}

export function statusLabel(asset: Asset): string {
  const base = baseStatusLabel(asset);
  if (asset.origin === "welcome-sample") return `Sample · ${base}`;
  if (asset.origin === "browser-import") return `Imported — unsigned · ${base}`;
  if (asset.origin === "backup-restore") return `Restored — unsigned · ${base}`;
  if (asset.source === "dizudavizez") return `Phone · ${base}`;
  return base;
}

export async function sha256Hex(bytes: Uint8Array): Promise<string> {
  const digest = new Uint8Array(await crypto.subtle.digest("SHA-256", bytes as Uint8Array<ArrayBuffer>));
  return Array.from(digest, (b) => b.toString(16).padStart(2, "0")).join("");
}
