// The page's part of a tag edit at 1,000, 10,000 and 100,000 tagged assets (3 to 5 tags each): from the core's
// answer, the whole tags.json text as one string, to what the page shows again: the edited asset's tags taken from
// the answer, the tag map changed, the tag counts and the visible assets worked out again. Against the whole read
// of the same answer (every entry read and normalised into a fresh map, then the same counts and visible assets), in
// alternating runs. Goal: the page's part within 50 ms (the median) at every size; the bridge's decode of the
// answer, which the answer's form sets, is printed beside it. Run: vite-node bench/tags_bench.ts
import { assetTagsOf, TagMap } from "../src/data/tags";
import type { Snapshot } from "../src/data/types";
import { readTagFile, tagCounts } from "../src/labels/tags";
import { searchIndex, type SearchIndex } from "../src/workspace/search";
import { visibleAssets, type VisibleScope } from "../src/workspace/visible";

const SIZES = [1000, 10_000, 100_000];
const RUNS = 9;
const GOAL_MS = 50;
const WORDS = ["family", "holiday", "2026", "beach", "birthday", "garden", "work", "friends", "city", "winter", "school", "food"];
const SCOPE: VisibleScope = { libraryId: "all", archiveId: "all", collectionId: "all", filter: "all", tagFilter: null, query: "" };

// A fixed sequence, so that every run measures the same text.
function sequence(seed: number): () => number {
  let state = seed;
  return () => {
    state ^= state << 13;
    state ^= state >>> 17;
    state ^= state << 5;
    return state >>> 0;
  };
}

function uuid(next: () => number): string {
  const hex = Array.from({ length: 4 }, () => next().toString(16).padStart(8, "0")).join("");
  return `${hex.slice(0, 8)}-${hex.slice(8, 12)}-4${hex.slice(13, 16)}-a${hex.slice(17, 20)}-${hex.slice(20, 32)}`;
}

// The catalogue and its tags.json as the core writes it: compact, keys in ascending byte order.
function tagged(count: number): { snapshot: Snapshot; text: string; ids: string[] } {
  const next = sequence(0x2545f491);
  const ids = Array.from({ length: count }, () => uuid(next)).sort();
  const entries = ids.map((id) => {
    const chosen = new Set<string>();
    const wanted = 3 + (next() % 3);
    while (chosen.size < wanted) chosen.add(WORDS[next() % WORDS.length]);
    return [id, [...chosen]] as const;
  });
  const assets = ids.map((id, i) => ({
    id, collectionId: `col-${i % 20}`, archiveId: `arc-${i % 20}`, filename: `IMG_${1000 + i}.jpg`, byteSize: 2_000_000 + i,
    mediaKind: "image", mimeType: "image/jpeg", sha256: "ab".repeat(32),
    sealedAt: new Date(Date.UTC(2026, 0, 1) + i * 60_000).toISOString(), sealStatus: "sealed-local", anchorReference: null,
    thumbnailDataUrl: null,
  }));
  return { snapshot: { version: 2, libraries: [], collections: [], archives: [], assets }, text: JSON.stringify(Object.fromEntries(entries)), ids };
}

function median(times: number[]): number {
  return [...times].sort((a, b) => a - b)[Math.floor(times.length / 2)];
}

function slowest(times: number[]): number {
  return Math.max(...times);
}

function timed(run: () => void): number {
  const start = performance.now();
  run();
  return performance.now() - start;
}

// What the page works out again from the tags it holds.
function shown(snapshot: Snapshot, index: SearchIndex, tags: TagMap): number {
  return tagCounts(tags.counts).length + visibleAssets(snapshot, index, tags, SCOPE).length;
}

for (const count of SIZES) {
  const { snapshot, text, ids } = tagged(count);
  const index = searchIndex(snapshot);
  index.searched();
  let held = TagMap.of(readTagFile(text));
  const pageTimes: number[] = [];
  const wholeTimes: number[] = [];
  const decodeTimes: number[] = [];
  const answer = JSON.stringify(text);
  let seen = 0;
  for (let run = 0; run < RUNS; run++) {
    // Edits spread over the file, the last entry among them.
    const assetId = ids[Math.min(ids.length - 1, Math.floor((run * ids.length) / (RUNS - 1)))];
    const part = () => {
      held = held.with(assetId, assetTagsOf(text, assetId));
      seen += shown(snapshot, index, held);
    };
    const whole = () => {
      seen += shown(snapshot, index, TagMap.of(readTagFile(text)));
    };
    if (run % 2 === 0) {
      pageTimes.push(timed(part));
      wholeTimes.push(timed(whole));
    } else {
      wholeTimes.push(timed(whole));
      pageTimes.push(timed(part));
    }
    decodeTimes.push(timed(() => (seen += (JSON.parse(answer) as string).length)));
  }
  if (seen === 0) throw new Error("the benchmark's catalogue is not what it should be");
  const page = median(pageTimes);
  const size = `${count} tagged assets (answer ${(text.length / 1e6).toFixed(2)} MB)`;
  console.log(`the whole read of the answer, ${size}: median ${median(wholeTimes).toFixed(1)} ms, slowest ${slowest(wholeTimes).toFixed(1)} ms; no goal`);
  console.log(`the bridge's decode of the answer, ${size}: median ${median(decodeTimes).toFixed(1)} ms, slowest ${slowest(decodeTimes).toFixed(1)} ms; no goal`);
  console.log(`the page's part of a tag edit, ${size}: median ${page.toFixed(1)} ms, slowest ${slowest(pageTimes).toFixed(1)} ms ` +
              `(goal median <= ${GOAL_MS} ms): ${page <= GOAL_MS ? "met" : "not met"}`);
}
