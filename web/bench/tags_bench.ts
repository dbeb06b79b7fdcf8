// The page's part of a tag edit at 1,000, 10,000 and 100,000 tagged assets (3 to 5 tags each): from the core's
// answer, the whole tags.json text as one string (a large one reaches the page as that text, not as JSON to read), to
// what the page shows again: the edited asset's tags taken from the answer, the tag map changed, the tag counts and
// the visible assets worked out again (the page does the last only under a tag filter or a search: an upper bound).
// Against the whole read of the same answer (every entry read and normalised into a fresh map, then the same counts
// and visible assets), in alternating runs. Goals: the page's part within 50 ms (the median) at every size; and, in
// alternating pairs, the same while another asset holds a tag with a quotation mark, a reverse solidus and a brace
// within 1.3x of it (the median of the pairs' ratios). The user's whole wait, from the call to the screen, is timed
// in the program's window (bench/window/window_bench.py). Run: vite-node bench/tags_bench.ts
import { assetTagsOf, TagMap } from "../src/data/tags";
import type { Snapshot } from "../src/data/types";
import { readTagFile, tagCounts } from "../src/labels/tags";
import { searchIndex, type SearchIndex } from "../src/workspace/search";
import { visibleAssets, type VisibleScope } from "../src/workspace/visible";
import { verdict } from "./verdict";

const SIZES = [1000, 10_000, 100_000];
const RUNS = 9;
const GOAL_MS = 50;
const SPELLED_GOAL = 1.3;
const WORDS = ["family", "holiday", "2026", "beach", "birthday", "garden", "work", "friends", "city", "winter", "school", "food"];
const SPELLED_TAG = 'say "cheese" \\ {x}';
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

// The catalogue and its tags.json as the core writes it: compact, keys in ascending byte order; the same with one
// asset near the start holding the spelled tag too.
function tagged(count: number): { snapshot: Snapshot; text: string; spelled: string; ids: string[] } {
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
  const spelledEntries = entries.map(([id, tags], i) => [id, i === 1 ? [...tags, SPELLED_TAG] : tags] as const);
  return {
    snapshot: { version: 2, libraries: [], collections: [], archives: [], assets },
    text: JSON.stringify(Object.fromEntries(entries)),
    spelled: JSON.stringify(Object.fromEntries(spelledEntries)),
    ids,
  };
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
  const { snapshot, text, spelled, ids } = tagged(count);
  const index = searchIndex(snapshot);
  index.searched();
  let held = TagMap.of(readTagFile(text));
  const pageTimes: number[] = [];
  const wholeTimes: number[] = [];
  const spelledTimes: number[] = [];
  let seen = 0;
  // The page's part for an edit of the asset, with `answer` the core's answer.
  const part = (answer: string, assetId: string) => () => {
    held = held.with(assetId, assetTagsOf(answer, assetId));
    seen += shown(snapshot, index, held);
  };
  for (let run = 0; run < RUNS; run++) {
    // Edits spread over the file, the last entry among them.
    const assetId = ids[Math.min(ids.length - 1, Math.floor((run * ids.length) / (RUNS - 1)))];
    const whole = () => {
      seen += shown(snapshot, index, TagMap.of(readTagFile(text)));
    };
    if (run % 2 === 0) {
      pageTimes.push(timed(part(text, assetId)));
      spelledTimes.push(timed(part(spelled, assetId)));
      wholeTimes.push(timed(whole));
    } else {
      wholeTimes.push(timed(whole));
      spelledTimes.push(timed(part(spelled, assetId)));
      pageTimes.push(timed(part(text, assetId)));
    }
  }
  if (seen === 0) throw new Error("the benchmark's catalogue is not what it should be");
  const page = median(pageTimes);
  const ratio = median(spelledTimes.map((time, run) => time / pageTimes[run]));
  const size = `${count} tagged assets (answer ${(text.length / 1e6).toFixed(2)} MB)`;
  console.log(`the whole read of the answer, ${size}: median ${median(wholeTimes).toFixed(1)} ms, slowest ${slowest(wholeTimes).toFixed(1)} ms; no goal`);
  console.log(`the page's part of a tag edit, ${size}: median ${page.toFixed(1)} ms, slowest ${slowest(pageTimes).toFixed(1)} ms ` +
              `(goal median <= ${GOAL_MS} ms): ${verdict(page <= GOAL_MS)}`);
  console.log(`the same while another asset holds the tag ${JSON.stringify(SPELLED_TAG)}, ${size}: median ` +
              `${median(spelledTimes).toFixed(1)} ms, slowest ${slowest(spelledTimes).toFixed(1)} ms, ${ratio.toFixed(2)}x the ` +
              `plain one, the median of ${RUNS} pairs' ratios (goal <= ${SPELLED_GOAL}x): ${verdict(ratio <= SPELLED_GOAL)}`);
}
