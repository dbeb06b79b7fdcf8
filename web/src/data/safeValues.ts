// Catalogue values that came from outside (imports, restores) and end up in a page attribute: only the forms
// the core itself writes are used, anything else falls back.

const THUMBNAIL = /^data:image\/(?:jpeg|png|gif|webp);base64,[A-Za-z0-9+/]*={0,2}$/;
const ACCENT = /^#[0-9a-fA-F]{6}$/;

// A thumbnail as an image source, or null for the placeholder.
export function safeThumbnail(url: unknown): string | null {
  return typeof url === "string" && THUMBNAIL.test(url) ? url : null;
}

// An accent as a colour, or the fallback.
export function safeAccent(accent: unknown, fallback: string): string {
  return typeof accent === "string" && ACCENT.test(accent) ? accent : fallback;
}
