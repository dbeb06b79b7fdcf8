// The page's work on a large catalogue answer, against a bare JSON.parse of the same text in the same run:
// 2,000 assets with 60 KB thumbnails (about 120 MB). The snapshot normaliser and the pending re-check's selection
// together should take at most 10% of the parse. Run: vite-node bench/catalogue_bench.ts
import { randomUUID } from "node:crypto";
import { pendingAnchorsDue } from "../src/data/pendingAnchors";
import { normaliseSnapshot } from "../src/data/snapshot";
import { verdict } from "./verdict";

const ASSETS = 2000;
const THUMBNAIL_BYTES = 60 * 1024;
const RUNS = 7;

function catalogueText(): string {
  const thumbnail = `data:image/jpeg;base64,${"A".repeat(THUMBNAIL_BYTES)}`;
  const collections = Array.from({ length: 20 }, (_, i) => ({ id: `col-${i}`, name: `Collection ${i}`, createdAt: "2026-01-01T00:00:00.000Z",
                                                             libraryId: i % 5 === 0 ? undefined : "lib-home" }));
  const archives = collections.map((c, i) => ({ id: `arc-${i}`, name: c.name, collectionId: c.id, createdAt: c.createdAt, sortOrder: i,
                                                driveOnline: true, storageWritable: true }));
  // Only the last assets are pending, so the selection reads the whole list.
  const assets = Array.from({ length: ASSETS }, (_, i) => ({
    id: randomUUID(), collectionId: `col-${i % 20}`, archiveId: i % 7 === 0 ? "arc-gone" : `arc-${i % 20}`,
    filename: `IMG_${i}.jpg`, byteSize: 1_000_000 + i, mediaKind: "image", mimeType: "application/octet-stream",
    sha256: "ab".repeat(32), sealedAt: "2026-12-14T10:00:00.000Z", sealStatus: "sealed-local",
    anchorReference: i >= ASSETS - 4 ? `0x${"cd".repeat(32)}` : null, width: 4032, height: 3024, thumbnailDataUrl: thumbnail,
    localPath: `/home/u/Pictures/IMG_${i}.jpg`, title: `Title ${i}`,
  }));
  return JSON.stringify({ version: 2, libraries: [{ id: "lib-home", name: "Home", accent: "#00D26A", createdAt: "t", sortOrder: 0 }],
                          collections, archives, assets });
}

function median(times: number[]): number {
  return [...times].sort((a, b) => a - b)[Math.floor(times.length / 2)];
}

const text = catalogueText();
const parseTimes: number[] = [];
const pageTimes: number[] = [];
for (let run = 0; run < RUNS; run++) {
  let start = performance.now();
  const parsed = JSON.parse(text);
  parseTimes.push(performance.now() - start);
  start = performance.now();
  const snapshot = normaliseSnapshot(parsed);
  const due = pendingAnchorsDue(snapshot.assets, new Map(), Date.now());
  pageTimes.push(performance.now() - start);
  if (due.length !== 4 || snapshot.assets.length !== ASSETS) throw new Error("the benchmark's catalogue is not what it should be");
}
const parse = median(parseTimes);
const page = median(pageTimes);
console.log(`catalogue answer: ${(text.length / 1e6).toFixed(1)} MB, ${ASSETS} assets; no goal`);
console.log(`JSON.parse (baseline): ${parse.toFixed(2)} ms; normaliser + re-check selection: ${page.toFixed(3)} ms; no goal`);
console.log(`ratio: ${((100 * page) / parse).toFixed(2)}% of the parse (target at most 10%): ${verdict(page <= parse / 10)}`);
