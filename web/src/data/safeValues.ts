import { DEFAULT_ACCENT } from "./constants";

// Catalogue values can come from outside (browser backups, restored folders), so they are checked before they
// reach an image source or a style.

const THUMBNAIL_DATA_URL = /^data:image\/(jpeg|png|gif|webp);base64,[A-Za-z0-9+/]+={0,2}$/;
// The same id rule as the core's; the version is an opaque token of the same letters.
const STORED_THUMBNAIL_URL = /^thumbnail:\/\/localhost\/[A-Za-z0-9_-]{1,64}\?v=[A-Za-z0-9_-]+$/;
const ACCENT = /^#[0-9a-fA-F]{6}$/;

// The thumbnail as an image address when it is a base64 data URL of a JPEG, PNG, GIF or WebP picture, or the
// address of an asset's thumbnail in the store with its version; else none, and the caller draws its placeholder.
export function safeThumbnail(value: unknown): string | null {
  return typeof value === "string" && (THUMBNAIL_DATA_URL.test(value) || STORED_THUMBNAIL_URL.test(value))
    ? value
    : null;
}

// The accent when it is "#" and six hexadecimal digits; else the default accent.
export function safeAccent(value: unknown, fallback: string = DEFAULT_ACCENT): string {
  return typeof value === "string" && ACCENT.test(value) ? value : fallback;
}
