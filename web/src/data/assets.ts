import { call } from "./call";
import { normaliseDescription, normaliseTitle } from "./normalise";
import type { Result } from "./result";
import type { Asset } from "./types";

export function updateAssetMeta(assetId: string, title: string, description: string): Promise<Result<Asset>> {
  return call("update_archive_asset_meta", {
    assetId,
    title: normaliseTitle(title),
    description: normaliseDescription(description),
  });
}

export function deleteAsset(assetId: string): Promise<Result<null>> {
  return call("delete_archive_asset", { assetId });
}

// How many posters were made; the workspace reloads when any were.
export function refreshVideoPosters(): Promise<Result<number>> {
  return call("refresh_video_posters");
}

// The local player's address of the decrypted original.
export function openOriginalPreview(assetId: string): Promise<Result<string>> {
  return call("open_original_preview", { assetId });
}

export function openSealedFile(assetId: string): Promise<Result<null>> {
  return call("open_sealed_file", { assetId });
}
