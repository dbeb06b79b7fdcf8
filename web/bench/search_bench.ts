// The search of the Archive pages over 100,000 assets, per keystroke, against a bare lower-cased substring scan of
// the same file names in the same run. The searched text is built once per catalogue, at its first search (not per
// keystroke), and reported apart. Target: at most 5x the bare scan. Run: vite-node bench/search_bench.ts
import { TagMap } from "../src/data/tags";
import type { Snapshot } from "../src/data/types";
import { searchIndex } from "../src/workspace/search";
import { visibleAssets } from "../src/workspace/visible";
import { verdict } from "./verdict";

const ASSETS = 100_000;
const RUNS = 9;
const KEYSTROKES = ["i", "im", "img", "img_", "img_4", "img_42", "img_420", "oct", "#tri", "2026-1"];

function catalogue(): { snapshot: Snapshot; tags: Record<string, string[]> } {
  const collections = Array.from({ length: 40 }, (_, i) => ({ id: `col-${i}`, name: `Collection ${i}`, createdAt: "t",
                                                             libraryId: "lib-home", fields: [] }));
  const assets = Array.from({ length: ASSETS }, (_, i) => ({
    id: `asset-${i}`, collectionId: `col-${i % 40}`, archiveId: `arc-${i % 40}`, filename: `IMG_${i}.JPG`,
    byteSize: 1_000_000 + i, mediaKind: i % 5 === 0 ? "video" : "image", mimeType: "application/octet-stream",
    sha256: (i.toString(16).padStart(8, "0")).repeat(8), sealedAt: new Date(Date.UTC(2026, 0, 1) + i * 60_000).toISOString(),
    sealStatus: "sealed-local", anchorReference: null, thumbnailDataUrl: null, title: i % 3 === 0 ? `Trip day ${i}` : undefined,
    description: i % 7 === 0 ? "Taken on the coast" : undefined,
  }));
  const tags = Object.fromEntries(assets.filter((_, i) => i % 4 === 0).map((a) => [a.id, ["trip", "family"]]));
  return { snapshot: { version: 2, libraries: [], collections, archives: [], assets }, tags };
}

function median(times: number[]): number {
  return [...times].sort((a, b) => a - b)[Math.floor(times.length / 2)];
}

const { snapshot, tags } = catalogue();
const names = snapshot.assets.map((a) => a.filename);
let start = performance.now();
const index = searchIndex(snapshot);
index.searched();
const tagsByAsset = TagMap.of(tags);
const build = performance.now() - start;

const bareTimes: number[] = [];
const searchTimes: number[] = [];
let matched = 0;
for (let run = 0; run < RUNS; run++) {
  for (const query of KEYSTROKES) {
    start = performance.now();
    const piece = query.toLowerCase();
    matched += names.filter((name) => name.toLowerCase().includes(piece)).length;
    bareTimes.push(performance.now() - start);
    start = performance.now();
    matched += visibleAssets(snapshot, index, tagsByAsset, { libraryId: "all", archiveId: "all", collectionId: "all", filter: "all",
                                                  tagFilter: null, query }).length;
    searchTimes.push(performance.now() - start);
  }
}
const bare = median(bareTimes);
const search = median(searchTimes);
console.log(`search over ${ASSETS} assets (${matched} matches in all runs); no goal`);
console.log(`sort and searched text, once per catalogue: ${build.toFixed(1)} ms; no goal`);
console.log(`bare lower-cased file name scan (baseline): ${bare.toFixed(2)} ms; visible per keystroke: ${search.toFixed(2)} ms; no goal`);
console.log(`ratio: ${(search / bare).toFixed(2)}x the bare scan (target at most 5x): ${verdict(search <= 5 * bare)}`);
