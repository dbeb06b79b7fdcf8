import type { Asset } from "../data/types";
import type { PreviewStatus, WorkspaceState } from "./types";

// Only these kinds play in a preview; an image is shown from its thumbnail.
export function hasPreview(asset: Asset | null): asset is Asset {
  return asset !== null && asset.mediaKind !== "image";
}

export interface PreviewView {
  previewUrl: string | null;
  previewStatus: PreviewStatus;
  previewError: string | null;
}

export function previewView(asset: Asset | null, state: Pick<WorkspaceState, "preview" | "previewFailure">): PreviewView {
  if (!hasPreview(asset)) return { previewUrl: null, previewStatus: "idle", previewError: null };
  if (state.preview?.assetId === asset.id) return { previewUrl: state.preview.url, previewStatus: "ready", previewError: null };
  if (state.previewFailure?.assetId === asset.id) {
    return { previewUrl: null, previewStatus: "failed", previewError: state.previewFailure.error };
  }
  return { previewUrl: null, previewStatus: "loading", previewError: null };
}
