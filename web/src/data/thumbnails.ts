import { safeThumbnail } from "./safeValues";
import type { Asset } from "./types";

// How long a page waits for its first pictures before it draws without them: long enough for a busy machine, short
// enough that a picture that never comes does not keep the page from the rest.
const FIRST_PICTURES_MS = 500;

// Images asked for ahead of the tiles, kept here until they settle so that none is dropped half-loaded.
const asking = new Set<HTMLImageElement>();

function settled(image: HTMLImageElement): Promise<void> {
  return new Promise((resolve) => {
    const done = () => {
      asking.delete(image);
      resolve();
    };
    image.addEventListener("load", () => (typeof image.decode === "function" ? image.decode().then(done, done) : done()), {
      once: true,
    });
    image.addEventListener("error", done, { once: true });
  });
}

// Asks the image cache for the pictures of these checked addresses that the store serves (others are skipped: a data
// URL needs no load), so that a tile or card drawn with one of them takes it from the cache. Answers when each has
// loaded and decoded, or failed, and after FIRST_PICTURES_MS at the latest.
export function askForPictures(sources: readonly (string | null)[]): Promise<void> {
  const loads: Promise<void>[] = [];
  for (const source of new Set(sources)) {
    if (source === null || !source.startsWith("thumbnail:")) continue;
    const image = new Image();
    image.decoding = "async";
    asking.add(image);
    loads.push(settled(image));
    image.src = source;
  }
  const all = Promise.all(loads).then(() => undefined);
  return Promise.race([all, new Promise<void>((resolve) => setTimeout(resolve, FIRST_PICTURES_MS))]);
}

// The same for the thumbnails of these assets.
export function askForThumbnails(assets: readonly Asset[]): Promise<void> {
  return askForPictures(assets.map((asset) => safeThumbnail(asset.thumbnailDataUrl)));
}
