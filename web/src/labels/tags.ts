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

// Whether the "{" at `at` of a JSON text lies inside a string: read from the nearest place before it that can only
// open a string, a quotation mark after "]," followed by none of what may follow a closing one (",", "]", "}", ":",
// white space or the end); else from the text's second character.
function insideString(text: string, at: number): boolean {
  const mayClose = (after: string | undefined) => after === undefined || ",]}: \t\n\r".includes(after);
  let opening = text.lastIndexOf('],"', at);
  while (opening >= 0 && mayClose(text[opening + 3])) opening = text.lastIndexOf('],"', opening - 1);
  let inString = false;
  for (let i = opening < 0 ? 1 : opening + 2; i < at; i++) {
    const char = text.charCodeAt(i);
    if (!inString) inString = char === 0x22;
    else if (char === 0x5c) i++;
    else inString = char !== 0x22;
  }
  return inString;
}

// One asset's tags from the tag file's text as the core writes it, without reading the other entries: compact JSON
// whose one object is the outer one (every "{" after the first character inside a string, as in a tag that holds
// one). There an id of letters, digits, "-" or "_" quoted after "{" or "," and followed by ":" can only be a key of
// the outer object. Undefined for a text or an id of any other form, which readTagFile reads whole; none for an asset
// the text does not name.
export function readAssetTags(text: string, assetId: string): string[] | undefined {
  if (!PLAIN_ID.test(assetId) || !text.startsWith("{")) return undefined;
  for (let brace = text.indexOf("{", 1); brace >= 0; brace = text.indexOf("{", brace + 1)) {
    if (!insideString(text, brace)) return undefined;
  }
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
