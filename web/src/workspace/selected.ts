import type { Asset } from "../data/types";

// The asset the user selected. Off /archive the workspace's asset falls back to the newest visible file, which
// nobody chose, so what acts on "the selected file" does not take it.
export function selectedAsset({ asset, selectedId }: { asset: Asset | null; selectedId: string | null }): Asset | null {
  return asset !== null && asset.id === selectedId ? asset : null;
}
