import { anchor } from "../backend/anchor";
import { registerDevice } from "../backend/device";
import { accessToken } from "../backend/session";
import { sizeRefusal } from "../labels/sizeLimits";
import { errorText } from "../platform/errorText";
import { call } from "./call";
import { callUsingTheKey } from "./keys";
import { fail, ok, type Result } from "./result";
import type { AnchorPayload, Asset, MediaInfo } from "./types";

export function inspectMedia(path: string): Promise<Result<MediaInfo>> {
  return call("inspect_media", { path });
}

// The chosen paths; none when the dialog was cancelled.
export function pickFilesToSeal(): Promise<Result<string[]>> {
  return call("select_media_many");
}

export interface SealTarget {
  collectionId: string;
  collectionName: string;
  archiveId: string | null;
  width?: number;
  height?: number;
  durationSeconds?: number;
}

export type ReportStep = (text: string) => void;

function withNote(asset: Asset, reason: string): Asset {
  return { ...asset, anchorNote: { state: "local", reason } };
}

// Anchors a fresh seal on Polygon through the relay. The seal is already stored, so nothing here fails it: an
// anchor that cannot be had leaves the asset local, with the reason in its note.
export async function anchorNewSeal(asset: Asset, report: ReportStep = () => {}): Promise<Asset> {
  report("Signing the digest…");
  await registerDevice();
  const signed = await callUsingTheKey<AnchorPayload>("sign_anchor_payload", { assetId: asset.id });
  if (!signed.ok) return withNote(asset, errorText(signed.error, "The digest could not be signed."));

  report("Asking Polygon to anchor the digest…");
  const relayed = await anchor(signed.value);
  if (relayed.status !== "pending") return withNote(asset, relayed.reason);

  report("Recording the Polygon reference…");
  const recorded = await call<Asset>("record_pending_anchor", { assetId: asset.id, reference: relayed.reference });
  if (!recorded.ok) return asset;
  const verified = await callUsingTheKey<Asset>("verify_anchor", {
    assetId: asset.id,
    accessToken: (await accessToken()) ?? "",
  });
  return verified.ok ? verified.value : recorded.value;
}

// Seals one picked or dropped file into the target, then anchors it.
export async function sealPath(path: string, target: SealTarget, report: ReportStep = () => {}): Promise<Result<Asset>> {
  report("Checking the file…");
  const info = await inspectMedia(path);
  if (!info.ok) return info;
  const refusal = sizeRefusal(info.value.mediaKind, info.value.byteSize);
  if (refusal !== null) return fail(refusal);

  report("Hashing the file…");
  const args: Record<string, unknown> = {
    path,
    collectionId: target.collectionId,
    collectionName: target.collectionName,
    archiveId: target.archiveId,
  };
  if (target.width !== undefined) args.width = target.width;
  if (target.height !== undefined) args.height = target.height;
  if (target.durationSeconds !== undefined) args.durationSeconds = target.durationSeconds;
  const sealed = await call<Asset>("seal_media_file", args);
  if (!sealed.ok) return sealed;
  return ok(await anchorNewSeal(sealed.value, report));
}
