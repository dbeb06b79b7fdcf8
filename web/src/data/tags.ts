import { normaliseTags, readAssetTags, readTagFile } from "../labels/tags";
import { call } from "./call";
import { ok, type Result } from "./result";

// What the pages look an asset's tags up by.
export interface TagLookup {
  get(assetId: string): readonly string[] | undefined;
}

// Every asset's tags as the pages hold them, with the number of assets carrying each tag. A change makes a new map
// that shares the entries of the one before and holds only the changed ones of its own, until they grow to an
// eighth of the shared ones and are taken in: one asset's edit costs no walk over the others.
export class TagMap implements TagLookup {
  private constructor(
    private readonly shared: ReadonlyMap<string, readonly string[]>,
    private readonly changed: ReadonlyMap<string, readonly string[]>, // an empty list for an entry taken out
    readonly counts: ReadonlyMap<string, number>,
  ) {}

  static of(tags: Readonly<Record<string, readonly string[]>>): TagMap {
    const entries = new Map(Object.entries(tags));
    const counts = new Map<string, number>();
    for (const list of entries.values()) for (const tag of list) counts.set(tag, (counts.get(tag) ?? 0) + 1);
    return new TagMap(entries, new Map(), counts);
  }

  get(assetId: string): readonly string[] | undefined {
    const own = this.changed.get(assetId);
    if (own === undefined) return this.shared.get(assetId);
    return own.length > 0 ? own : undefined;
  }

  // The map with the asset's tags set to `tags`; an empty list takes its entry out.
  with(assetId: string, tags: readonly string[]): TagMap {
    const counts = new Map(this.counts);
    for (const tag of this.get(assetId) ?? []) {
      const left = (counts.get(tag) ?? 1) - 1;
      if (left > 0) counts.set(tag, left);
      else counts.delete(tag);
    }
    for (const tag of tags) counts.set(tag, (counts.get(tag) ?? 0) + 1);
    const changed = new Map(this.changed).set(assetId, tags);
    if (changed.size * 8 <= this.shared.size) return new TagMap(this.shared, changed, counts);
    const merged = new Map(this.shared);
    for (const [id, list] of changed) {
      if (list.length > 0) merged.set(id, list);
      else merged.delete(id);
    }
    return new TagMap(merged, new Map(), counts);
  }
}

export const NO_TAGS = TagMap.of({});

// Every asset's tags; a failure gives no tags.
export async function readTags(): Promise<TagMap> {
  const answer = await call<string>("read_archive_tags");
  return TagMap.of(answer.ok && typeof answer.value === "string" ? readTagFile(answer.value) : {});
}

// The asset's tags in the tag file's text: only its own entry is read where the text allows it.
export function assetTagsOf(text: string, assetId: string): string[] {
  const own = readAssetTags(text, assetId);
  if (own !== undefined) return own;
  const all = readTagFile(text);
  return Object.hasOwn(all, assetId) ? all[assetId] : [];
}

// Sets an asset's tags, or merges them after the ones it has; answers the asset's tags as they now stand (none
// when it has none), taken from the answer, which holds every asset's.
export async function updateTags(assetId: string, tags: string[], merge: boolean): Promise<Result<string[]>> {
  const answer = await call<string>("update_archive_tags", { assetId, tags: normaliseTags(tags), merge });
  if (!answer.ok) return answer;
  return ok(typeof answer.value === "string" ? assetTagsOf(answer.value, assetId) : []);
}
