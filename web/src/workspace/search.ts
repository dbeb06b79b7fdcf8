import type { Asset, Snapshot } from "../data/types";

// What the search reads of one asset, lower-cased once per catalogue so a keystroke only scans.
export interface SearchEntry {
  asset: Asset;
  text: string; // the searched fields joined by line ends, which no piece of a query contains
  tags: string[];
}

const MONTH = new Intl.DateTimeFormat("en-US", { month: "long", year: "numeric", timeZone: "UTC" });

// "october 2026" for a time in October 2026 UTC, the zone of the date part beside it; "" for a text that is no time.
export function monthText(sealedAt: string): string {
  const time = Date.parse(sealedAt);
  return Number.isNaN(time) ? "" : MONTH.format(time).toLowerCase();
}

export function searchPieces(query: string): string[] {
  return query.toLowerCase().split(/\s+/).filter((piece) => piece !== "");
}

// The catalogue's assets, newest first, with their searched text.
export function searchEntries(snapshot: Snapshot, tags: Record<string, string[]>): SearchEntry[] {
  const collectionNames = new Map(snapshot.collections.map((c) => [c.id, c.name]));
  const entries = snapshot.assets.map((asset) => ({
    asset,
    text: [
      asset.filename,
      asset.title ?? "",
      asset.description ?? "",
      asset.sha256,
      collectionNames.get(asset.collectionId) ?? "",
      asset.sealedAt.slice(0, 10),
    ]
      .join("\n")
      .toLowerCase()
      .concat("\n", monthText(asset.sealedAt)),
    tags: Object.hasOwn(tags, asset.id) ? tags[asset.id] : [],
  }));
  // A stable sort once per catalogue: filtering keeps the order, so every keystroke is spared a sort.
  return entries.sort((a, b) => (a.asset.sealedAt < b.asset.sealedAt ? 1 : a.asset.sealedAt > b.asset.sealedAt ? -1 : 0));
}

export function matchesSearch(entry: SearchEntry, pieces: readonly string[]): boolean {
  return pieces.every((piece) => {
    if (entry.text.includes(piece)) return true;
    const tagPiece = piece.startsWith("#") ? piece.slice(1) : piece;
    return entry.tags.some((tag) => tag.includes(tagPiece));
  });
}
