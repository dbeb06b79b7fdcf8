import { DEFAULT_ACCENT } from "./constants";

// Catalogue values can come from outside (browser backups, restored folders), so they are checked before they
// reach an image source or a style.

const THUMBNAIL_URL = /^data:image\/(jpeg|png|gif|webp);base64,[A-Za-z0-9+/]+={0,2}$/;
const ACCENT = /^#[0-9a-fA-F]{6}$/;

// The thumbnail as an image address when it is a base64 data URL of a JPEG, PNG, GIF or WebP picture; else none,
// and the caller draws its placeholder.
export function safeThumbnail(value: unknown): string | null {
  return typeof value === "string" && THUMBNAIL_URL.test(value) ? value : null;
}

// The accent when it is "#" and six hexadecimal digits; else the default accent.
export function safeAccent(value: unknown, fallback: string = DEFAULT_ACCENT): string {
  return typeof value === "string" && ACCENT.test(value) ? value : fallback;
}
