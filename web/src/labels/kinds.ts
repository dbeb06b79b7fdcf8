import type { KindFilter } from "../workspace/types";

export const KIND_FILTERS: readonly { id: KindFilter; label: string }[] = [
  { id: "all", label: "All" },
  { id: "image", label: "Photos" },
  { id: "video", label: "Videos" },
  { id: "audio", label: "Audio" },
  { id: "pdf", label: "PDFs" },
  { id: "document", label: "Documents" },
];

export function passesKindFilter(asset: { mediaKind?: string }, filter: KindFilter): boolean {
  return filter === "all" || asset.mediaKind === filter;
}

// How many of the assets each kind chip stands for; "all" counts them all.
export function kindCounts(assets: readonly { mediaKind?: string }[]): ReadonlyMap<string, number> {
  const counts = new Map<string, number>([["all", assets.length]]);
  for (const asset of assets) {
    if (asset.mediaKind !== undefined) counts.set(asset.mediaKind, (counts.get(asset.mediaKind) ?? 0) + 1);
  }
  return counts;
}

// Tested in this order; they agree with the core's kinds.
const KINDS: readonly { kind: string; extensions: readonly string[]; type: (type: string) => boolean }[] = [
  { kind: "video", extensions: ["mp4", "mov", "m4v", "webm", "mkv", "avi"], type: (t) => t.startsWith("video/") },
  {
    kind: "audio",
    extensions: ["mp3", "wav", "m4a", "aac", "flac", "ogg", "aiff", "aif"],
    type: (t) => t.startsWith("audio/"),
  },
  {
    kind: "image",
    extensions: ["jpg", "jpeg", "png", "gif", "webp", "tif", "tiff", "heic", "bmp"],
    type: (t) => t.startsWith("image/"),
  },
  { kind: "pdf", extensions: ["pdf"], type: (t) => t === "application/pdf" },
];

// The kind of a file by its extension (the text after the last ".") or its type; "document" when neither tells.
export function mediaKindOf(name: string, type = ""): string {
  const dot = name.lastIndexOf(".");
  const extension = dot < 0 ? null : name.slice(dot + 1).toLowerCase();
  const found = KINDS.find((k) => (extension !== null && k.extensions.includes(extension)) || k.type(type));
  return found?.kind ?? "document";
}
