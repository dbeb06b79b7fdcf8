import type { TagLookup } from "../data/tags";
import type { Asset, Snapshot } from "../data/types";

const MONTHS = ["january", "february", "march", "april", "may", "june", "july", "august", "september", "october",
                "november", "december"];

// "october 2026" for a time in October 2026 UTC, the zone of the date part beside it; "" for a text that is no time.
export function monthText(sealedAt: string): string {
  const time = new Date(sealedAt);
  return Number.isNaN(time.getTime()) ? "" : `${MONTHS[time.getUTCMonth()]} ${time.getUTCFullYear()}`;
}

export function searchPieces(query: string): string[] {
  return query.toLowerCase().split(/\s+/).filter((piece) => piece !== "");
}

// The lower-cased searched fields of all the assets in one text: a keystroke then runs one indexOf scan per piece
// instead of one per asset.
interface SearchedText {
  text: string; // each asset's fields joined by line ends, which no piece of a query contains
  starts: Int32Array; // where each asset's part of `text` begins, with the text's length at the end
}

// The catalogue's assets newest first, made once per catalogue, and their searched text, made at the first search
// of that catalogue: the first screen of a large Archive waits only for the sort.
export interface SearchIndex {
  assets: Asset[];
  searched: () => SearchedText;
}

function searchedText(asset: Asset, collectionNames: Map<string, string>): string {
  return [asset.filename, asset.title ?? "", asset.description ?? "", asset.sha256,
          collectionNames.get(asset.collectionId) ?? "", asset.sealedAt.slice(0, 10)]
    .join("\n")
    .toLowerCase()
    .concat("\n", monthText(asset.sealedAt));
}

function searchedTexts(assets: Asset[], collectionNames: Map<string, string>): SearchedText {
  const parts = assets.map((asset) => searchedText(asset, collectionNames));
  const starts = new Int32Array(parts.length + 1);
  let offset = 0;
  parts.forEach((part, i) => {
    starts[i] = offset;
    offset += part.length + 1;
  });
  starts[parts.length] = offset;
  return { text: parts.join("\n") + "\n", starts };
}

export function searchIndex(snapshot: Snapshot): SearchIndex {
  const collectionNames = new Map(snapshot.collections.map((c) => [c.id, c.name]));
  // A stable sort: filtering keeps the order, so no keystroke sorts.
  const assets = [...snapshot.assets].sort((a, b) => (a.sealedAt < b.sealedAt ? 1 : a.sealedAt > b.sealedAt ? -1 : 0));
  let searched: SearchedText | null = null;
  return { assets, searched: () => (searched ??= searchedTexts(assets, collectionNames)) };
}

function ownerOf(starts: Int32Array, at: number): number {
  let low = 0;
  let high = starts.length - 2;
  while (low < high) {
    const middle = (low + high + 1) >> 1;
    if (starts[middle] <= at) low = middle;
    else high = middle - 1;
  }
  return low;
}

// Marks the assets that match every piece: in one of their fields, or in a tag with one leading "#" stripped.
export function searchMatches(index: SearchIndex, tags: TagLookup, pieces: readonly string[]): Uint8Array {
  const count = index.assets.length;
  const { text, starts } = index.searched();
  const passed = new Uint8Array(count).fill(1);
  const found = new Uint8Array(count);
  for (const piece of pieces) {
    found.fill(0);
    for (let at = text.indexOf(piece); at >= 0; ) {
      const owner = ownerOf(starts, at);
      found[owner] = 1;
      at = text.indexOf(piece, starts[owner + 1]);
    }
    const tagPiece = piece.startsWith("#") ? piece.slice(1) : piece;
    for (let i = 0; i < count; i++) {
      if (found[i] === 0 && passed[i] === 1) found[i] = tags.get(index.assets[i].id)?.some((tag) => tag.includes(tagPiece)) ? 1 : 0;
      passed[i] &= found[i];
    }
  }
  return passed;
}
