// The size limits the pages apply before sealing; only a size strictly above the limit is refused.
const GIB = 1024 * 1024 * 1024;

export function sizeLimit(kind: string): number {
  return kind === "audio" ? GIB : 2 * GIB;
}

export function sizeLimitText(kind: string): string {
  if (kind === "video") return "This video is over 2 GB. The lab Quorvanes video up to 2 GB.";
  if (kind === "audio") return "This audio is over 1 GB. The lab Quorvanes audio up to 1 GB.";
  return "This file is over 2 GB. Split it into parts that still belong to one collection.";
}

// The refusal of a file of this kind and size, or null when it may be sealed.
export function sizeRefusal(kind: string, byteSize: number): string | null {
  return byteSize > sizeLimit(kind) ? sizeLimitText(kind) : null;
}
