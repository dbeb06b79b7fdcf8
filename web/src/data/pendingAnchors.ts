import { isTransactionHash } from "../labels/transactionHash";
import { RECHECK_PAUSE_MS, RECHECK_PER_LISTING } from "./constants";
import type { Asset } from "./types";

// The pending anchors a listing re-checks: in catalogue order, not yet anchored, with a transaction hash, and not
// re-checked by this window within the pause; the first few only.
export function pendingAnchorsDue(assets: readonly Asset[], checkedAt: ReadonlyMap<string, number>, now: number): Asset[] {
  const due: Asset[] = [];
  for (const asset of assets) {
    if (due.length === RECHECK_PER_LISTING) break;
    if (asset.sealStatus === "anchored-polygon" || !isTransactionHash(asset.anchorReference)) continue;
    const last = checkedAt.get(asset.id);
    if (last !== undefined && now - last < RECHECK_PAUSE_MS) continue;
    due.push(asset);
  }
  return due;
}
