import { flushPhoneCopies } from "../backend/phoneCopies";
import { accessToken } from "../backend/session";
import { call } from "./call";
import { DEFAULT_COLLECTION, DEFAULT_LIBRARY } from "./constants";
import { callUsingTheKey } from "./keys";
import { pendingAnchorsDue } from "./pendingAnchors";
import { ok, type Result } from "./result";
import { normaliseSnapshot, withAssets } from "./snapshot";
import { askForThumbnails } from "./thumbnails";
import type { Asset, Collection, Snapshot } from "./types";

// When this window last re-checked each pending anchor; memory only.
let recheckedAt = new Map<string, number>();

// For tests that start each case with a fresh window.
export function forgetAnchorRechecks(): void {
  recheckedAt = new Map();
}

// The pending anchors of a listing that are due, re-checked at the relay (none without a session): the assets whose
// check answered, as the core now files them.
async function recheckPendingAnchors(snapshot: Snapshot): Promise<Asset[]> {
  const now = Date.now();
  const due = pendingAnchorsDue(snapshot.assets, recheckedAt, now);
  if (due.length === 0) return [];
  const token = await accessToken();
  if (token === null) return [];
  for (const asset of due) recheckedAt.set(asset.id, now);
  const answers = await Promise.all(
    due.map((asset) => callUsingTheKey<Asset>("verify_anchor", { assetId: asset.id, accessToken: token })),
  );
  return answers.flatMap((answer) => (answer.ok ? [answer.value] : []));
}

// The catalogue, repaired for the pages, with its pending anchors re-checked. Phone copies that wait in the
// queue are sent alongside, without waiting for them. Of a large catalogue the core may send the first screen
// ahead (the newest files, with every library, collection and Archive), which goes repaired to `onFirstScreen`
// once the thumbnails of its first `firstScreenThumbnails` files are asked for. The whole catalogue, whose
// parse and drawing hold the page, waits until those pictures are decoded (askForThumbnails). A page that shows
// the catalogue gives `onRechecked`: it has the listing at once, and the assets the re-checks changed when they
// answer, since the relay may take seconds or never answer; without it the listing waits for them.
export async function listCatalogue(
  onFirstScreen?: (firstScreen: Snapshot) => void,
  firstScreenThumbnails = 0,
  onRechecked?: (assets: Asset[]) => void,
): Promise<Result<Snapshot>> {
  void flushPhoneCopies();
  const takeFirstScreen =
    onFirstScreen &&
    ((part: unknown) => {
      const firstScreen = normaliseSnapshot(part);
      const pictures = askForThumbnails(firstScreen.assets.slice(0, firstScreenThumbnails));
      onFirstScreen(firstScreen);
      return pictures;
    });
  const answer = await call<unknown>("list_local_archive", {}, takeFirstScreen);
  if (!answer.ok) return answer;
  const snapshot = normaliseSnapshot(answer.value);
  if (onRechecked === undefined) return ok(withAssets(snapshot, await recheckPendingAnchors(snapshot)));
  void recheckPendingAnchors(snapshot).then((changed) => changed.length > 0 && onRechecked(changed));
  return ok(snapshot);
}

export function archiveLocation(): Promise<Result<string>> {
  return call("archive_location");
}

// The collection new seals go to when the page names none: "General", else "Home", else the first; "General"
// is made only when the catalogue has no collection at all.
export async function defaultCollection(): Promise<Result<Collection>> {
  const listed = await call<{ collections?: Collection[] }>("list_local_archive");
  if (!listed.ok) return listed;
  const collections = Array.isArray(listed.value?.collections) ? listed.value.collections : [];
  if (collections.length === 0) return call("create_collection", { name: DEFAULT_COLLECTION });
  return ok(
    collections.find((c) => c.name === DEFAULT_COLLECTION) ??
      collections.find((c) => c.name === DEFAULT_LIBRARY) ??
      collections[0],
  );
}
