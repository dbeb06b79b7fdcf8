// The home page's summary of a large catalogue (shelves, hero, film strip) against a bare JSON.parse of the same
// listing answer in the same run: 2,000 assets with 60 KB thumbnails (about 120 MB). Target: at most 10% of the
// parse. Run: vite-node bench/home_bench.ts
import { randomUUID } from "node:crypto";
import { shelfModel } from "../src/archive/shelfModel";
import { lastSealLine } from "../src/home/age";
import { filmLabel, filmLink } from "../src/home/film";
import { normaliseSnapshot } from "../src/data/snapshot";
import { verdict } from "./verdict";

const ASSETS = 2000;
const THUMBNAIL_BYTES = 60 * 1024;
const RUNS = 7;

function catalogueText(): string {
  const thumbnail = `data:image/jpeg;base64,${"A".repeat(THUMBNAIL_BYTES)}`;
  const libraries = Array.from({ length: 6 }, (_, i) => ({ id: `lib-${i}`, name: i === 0 ? "Home" : `Library ${i}`,
                                                           accent: "#00D26A", createdAt: "t", sortOrder: i,
                                                           fields: [{ key: "Matter", value: `M-${i}` }] }));
  const collections = Array.from({ length: 20 }, (_, i) => ({ id: `col-${i}`, name: `Collection ${i}`, createdAt: "t",
                                                             libraryId: i % 7 === 6 ? "lib-gone" : `lib-${i % 6}` }));
  const archives = collections.map((c, i) => ({ id: `arc-${i}`, name: c.name, collectionId: c.id, createdAt: c.createdAt,
                                                sortOrder: i, driveOnline: true, storageWritable: true }));
  const assets = Array.from({ length: ASSETS }, (_, i) => ({
    id: randomUUID(), collectionId: `col-${i % 20}`, archiveId: `arc-${i % 20}`, filename: `IMG_${i}.jpg`,
    byteSize: 1_000_000 + i, mediaKind: "image", mimeType: "application/octet-stream", sha256: "ab".repeat(32),
    // Seal times in no order, so the newest-first sort has real work.
    sealedAt: new Date(Date.UTC(2026, 0, 1) + ((i * 7919) % ASSETS) * 3_600_000).toISOString(),
    sealStatus: i % 3 === 0 ? "anchored-polygon" : "sealed-local",
    anchorReference: i % 2 === 0 ? `0x${"cd".repeat(32)}` : null, width: 4032, height: 3024, thumbnailDataUrl: thumbnail,
  }));
  return JSON.stringify({ version: 2, libraries, collections, archives, assets });
}

function median(times: number[]): number {
  return [...times].sort((a, b) => a - b)[Math.floor(times.length / 2)];
}

const text = catalogueText();
const parseTimes: number[] = [];
const homeTimes: number[] = [];
let shown = 0;
for (let run = 0; run < RUNS; run++) {
  let start = performance.now();
  const parsed = JSON.parse(text);
  parseTimes.push(performance.now() - start);
  const snapshot = normaliseSnapshot(parsed);
  start = performance.now();
  const summary = shelfModel(snapshot);
  const hero = lastSealLine(summary.lastSealedAt, Date.now());
  const film = summary.recent.map((asset) => `${filmLink(asset)} ${filmLabel(asset)}`);
  homeTimes.push(performance.now() - start);
  shown = summary.libraries.length + film.length + hero.length;
  if (summary.total !== ASSETS || film.length !== 12) throw new Error("the benchmark's catalogue is not what it should be");
}
const parse = median(parseTimes);
const home = median(homeTimes);
console.log(`catalogue answer: ${(text.length / 1e6).toFixed(1)} MB, ${ASSETS} assets (${shown} shown items); no goal`);
console.log(`JSON.parse (baseline): ${parse.toFixed(2)} ms; home summary (shelves, hero, film): ${home.toFixed(3)} ms; no goal`);
console.log(`ratio: ${((100 * home) / parse).toFixed(2)}% of the parse (target at most 10%): ${verdict(home <= parse / 10)}`);
