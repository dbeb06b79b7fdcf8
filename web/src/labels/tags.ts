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
    if (!Array.isArray(list)) continue;
    const normalised = normaliseTags(list.filter((item): item is string => typeof item === "string"));
    if (normalised.length > 0) entries.push([assetId, normalised]);
  }
  return Object.fromEntries(entries);
}

// Every tag with the number of assets carrying it, most used first, then in the user's locale order.
export function tagCounts(tags: Readonly<Record<string, readonly string[]>>): { tag: string; count: number }[] {
  const counts = new Map<string, number>();
  for (const list of Object.values(tags)) for (const tag of list) counts.set(tag, (counts.get(tag) ?? 0) + 1);
  return [...counts]
    .map(([tag, count]) => ({ tag, count }))
    .sort((a, b) => b.count - a.count || a.tag.localeCompare(b.tag));
}
