import { timecode } from "./time";

// `timecode` and `thumbMark` are carried by the pages' own seals only.
export interface BadgeFacts {
  mediaKind?: string;
  durationSeconds?: number | null;
  timecode?: string;
  thumbMark?: string;
}

// The small mark on a tile: a play length for video and audio, else the seal's own mark.
export function badge(asset: BadgeFacts): string | null {
  if (asset.mediaKind === "video" || asset.mediaKind === "audio") {
    return asset.timecode ? asset.timecode : timecode(asset.durationSeconds);
  }
  return asset.thumbMark ? asset.thumbMark : null;
}

export function displayName(asset: { title?: string; filename: string }): string {
  return asset.title !== undefined && asset.title.trim() !== "" ? asset.title : asset.filename;
}

// The caption drawer's way in: "Add" until the file has a title or a description, "Edit" after.
export function captionAction(asset: { title?: string; description?: string }): string {
  const has = (text: string | undefined) => text !== undefined && text.trim() !== "";
  return has(asset.title) || has(asset.description) ? "Edit title & description" : "Add title & description";
}

// A package id as the pages show it: sample packages keep their whole "QVN-" id; other ids are long UUIDs,
// shown by their start.
export function packageIdText(id: string): string {
  return id.startsWith("QVN-") ? id : id.slice(0, 13);
}
