import { normaliseTags, readTagFile } from "../labels/tags";
import { call } from "./call";
import { ok, type Result } from "./result";

export type TagMap = Record<string, string[]>;

// Every asset's tags; a failure gives no tags.
export async function readTags(): Promise<TagMap> {
  const answer = await call<string>("read_archive_tags");
  return answer.ok && typeof answer.value === "string" ? readTagFile(answer.value) : {};
}

// Sets an asset's tags, or merges them after the ones it has; answers every asset's tags as they now stand.
export async function updateTags(assetId: string, tags: string[], merge: boolean): Promise<Result<TagMap>> {
  const answer = await call<string>("update_archive_tags", { assetId, tags: normaliseTags(tags), merge });
  if (!answer.ok) return answer;
  return ok(typeof answer.value === "string" ? readTagFile(answer.value) : {});
}
