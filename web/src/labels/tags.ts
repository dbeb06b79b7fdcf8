import { cutText } from "./cut";

const TAG_LENGTH = 40;

// A tag as the pages keep it, or "" when nothing is left.
export function normaliseTag(text: string): string {
  return cutText(text.trim().replace(/^#/, "").replace(/\s+/g, "-").toLowerCase(), TAG_LENGTH);
}

export function normaliseTags(texts: readonly string[]): string[] {
  const kept = new Set<string>();
  for (const text of texts) {
    const tag = normaliseTag(text);
    if (tag !== "") kept.add(tag);
  }
  return [...kept];
}

// The tag file's text as a map from asset id to its tags; anything unreadable gives no tags.
export function readTagFile(text: string): Record<string, string[]> {
  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch {
    return {};
  }
  if (typeof value !== "object" || value === null || Array.isArray(value)) return {};
  // Built as entries, so an asset id such as "__proto__" stays a plain key.
  const entries: [string, string[]][] = [];
  for (const [assetId, list] of Object.entries(value)) {
    const normalised = readTagList(list);
    if (normalised.length > 0) entries.push([assetId, normalised]);
  }
  return Object.fromEntries(entries);
}

// The normalised tags of a list value; none for any other value.
function readTagList(list: unknown): string[] {
  return Array.isArray(list) ? normaliseTags(list.filter((item): item is string => typeof item === "string")) : [];
}

// Where the value of the member that starts at `from` ("[" of a list) ends: past its closing "]", strings and
// nested lists passed over; -1 when the text ends first.
function listEnd(text: string, from: number): number {
  let depth = 0;
  for (let at = from; at < text.length; at++) {
    const char = text[at];
    if (char === '"') {
      for (at++; at < text.length && text[at] !== '"'; at++) if (text[at] === "\\") at++;
    } else if (char === "[") {
      depth++;
    } else if (char === "]" && --depth === 0) {
      return at + 1;
    }
  }
  return -1;
}

const PLAIN_ID = /^[A-Za-z0-9_-]{1,64}$/;

// One asset's tags from the tag file's text as the core writes it, without reading the other entries: compact JSON
// whose one object is the outer one (no "{" after the first character). There an id of letters, digits, "-" or "_"
// quoted after "{" or "," and followed by ":" can only be a key of the outer object. Undefined for a text or an id
// of any other form, which readTagFile reads whole; none for an asset the text does not name.
export function readAssetTags(text: string, assetId: string): string[] | undefined {
  if (!PLAIN_ID.test(assetId) || !text.startsWith("{") || text.indexOf("{", 1) >= 0) return undefined;
  const key = `"${assetId}":`;
  for (let at = text.indexOf(key); at >= 0; at = text.indexOf(key, at + 1)) {
    if (text[at - 1] !== "{" && text[at - 1] !== ",") continue;
    const from = at + key.length;
    if (text[from] !== "[") return [];
    const end = listEnd(text, from);
    if (end < 0) return undefined;
    try {
      return readTagList(JSON.parse(text.slice(from, end)));
    } catch {
      return undefined;
    }
  }
  return [];
}

// Every tag with the number of assets carrying it, most used first, then in the user's locale order.
export function tagCounts(counts: ReadonlyMap<string, number>): { tag: string; count: number }[] {
  return [...counts]
    .map(([tag, count]) => ({ tag, count }))
    .sort((a, b) => b.count - a.count || a.tag.localeCompare(b.tag));
}
