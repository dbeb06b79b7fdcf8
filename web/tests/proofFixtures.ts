import type { ComparisonResult } from "../src/data/types";

export const DIGEST = "0123456789abcdef".repeat(4);

export function comparison(overrides: Partial<ComparisonResult> = {}): ComparisonResult {
  return {
    match: true,
    expected: DIGEST,
    actual: DIGEST,
    originalOk: true,
    originalSha256: DIGEST,
    expectedSize: 1536,
    actualSize: 1536,
    firstDiff: null,
    originalPreview: "",
    suspectPreview: "",
    filename: "harbour.jpg",
    suspectName: "",
    mediaKind: "image",
    mimeType: "image/jpeg",
    sealedAt: "2026-10-27T18:41:09.000Z",
    sealStatus: "sealed-local",
    note: "",
    ...overrides,
  };
}

