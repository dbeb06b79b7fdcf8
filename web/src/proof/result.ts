import type { ComparisonResult } from "../data/types";
import { PLAYER_ORIGIN, assetUrl } from "../platform/localUrls";
import { packageIdText } from "../labels/assetText";
import { hexMatchCount } from "../labels/digests";
import { sizeText } from "../labels/sizes";
import { utcText } from "../labels/time";

export const TAMPER_NOTE = "This check is tamper-evident. It does not speak for the scene.";

// The core answers player URLs; any other value is a file path, shown through the shell's asset URL.
export function usablePreview(preview: string): string {
  if (preview === "" || preview.startsWith(PLAYER_ORIGIN)) return preview;
  return assetUrl(preview);
}

export function withUsablePreviews(result: ComparisonResult): ComparisonResult {
  return {
    ...result,
    originalPreview: usablePreview(result.originalPreview ?? ""),
    suspectPreview: usablePreview(result.suspectPreview ?? ""),
  };
}

// The part of a path after its last "/" or "\", or the whole path when that part is empty.
export function nameOfPath(path: string): string {
  const name = path.slice(Math.max(path.lastIndexOf("/"), path.lastIndexOf("\\")) + 1);
  return name === "" ? path : name;
}

function isNumber(value: unknown): value is number {
  return typeof value === "number" && Number.isFinite(value);
}

export function comparisonNote(r: ComparisonResult): string {
  const sizes = isNumber(r.expectedSize) && isNumber(r.actualSize)
    ? `Sizes ${sizeText(r.expectedSize)} and ${sizeText(r.actualSize)}. `
    : "";
  const offset = isNumber(r.firstDiff) ? `First differing byte at offset ${r.firstDiff}. ` : "";
  return `${hexMatchCount(r.expected, r.actual)} of 64 hex characters match. ${sizes}${offset}${TAMPER_NOTE}`;
}

export function sealedLine(r: ComparisonResult): string {
  return `${r.filename} · ${utcText(r.sealedAt)}`;
}

export function suspectPaneName(r: ComparisonResult, suspectName: string | null): string {
  return r.suspectName || suspectName || "Suspect";
}

// The frame's proof-mode texts; `picked` is the Quorvaneed file the user picked, if any.
export function verdict(
  r: ComparisonResult | null,
  picked: { filename: string } | null,
): { chip: string | null; heading: string; note: string } {
  if (r === null && picked !== null) {
    return { chip: null, heading: "Awaiting a suspect", note: `Choose a suspect file to compare with ${picked.filename}.` };
  }
  if (r === null) {
    return { chip: null, heading: "Awaiting a file", note: "Open an Archive, pick a Quorvaneed file, then choose a suspect." };
  }
  if (r.match) {
    return {
      chip: "Verified",
      heading: "Verified match",
      note: "The Quorvaneed original and the suspect file have the same SHA-256 digest.",
    };
  }
  return {
    chip: "Mismatch",
    heading: "The files differ",
    note: `The Quorvaneed original and the suspect file do not match. ${TAMPER_NOTE}`,
  };
}

export function packageText(assetId: string | null): string {
  if (assetId === null) return "—";
  return packageIdText(assetId);
}

export function hexText(r: ComparisonResult): string {
  if (r.expected.length !== 64 || r.actual.length !== 64) return "—";
  return `${hexMatchCount(r.expected, r.actual)} / 64`;
}

// The proof file's name: the file name without its last extension, then ".qvrproof".
export function proofFileName(filename: string): string {
  return `${filename.replace(/\.[^.]+$/, "")}.qvrproof`;
}

export function certificateLink(assetId: string | null): string {
  return assetId === null ? "/certificate-studio" : `/certificate-studio?asset=${encodeURIComponent(assetId)}`;
}
