import { safeThumbnail } from "./safeValues";
import type { Asset } from "./types";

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

// Asks the image cache for the assets' thumbnails that the store serves (others are skipped: a data URL needs no
// load), so that a tile drawn with one of them takes it from the cache. Answers when each has loaded and decoded,
// or failed.
export function askForThumbnails(assets: readonly Asset[]): Promise<void> {
  const loads: Promise<void>[] = [];
  for (const asset of assets) {
    const source = safeThumbnail(asset.thumbnailDataUrl);
    if (source === null || !source.startsWith("thumbnail:")) continue;
    const image = new Image();
    image.decoding = "async";
    asking.add(image);
    loads.push(settled(image));
    image.src = source;
  }
  return Promise.all(loads).then(() => undefined);
}
