// TEMPORARY: stand-ins for the checked catalogue values until their shared module lands.
export function safeThumbnail(url: string | null | undefined): string | null {
  return typeof url === "string" && /^data:image\/(jpeg|png|gif|webp);base64,[A-Za-z0-9+/=]+$/.test(url) ? url : null;
}

export function safeAccent(accent: string | null | undefined): string | null {
  return typeof accent === "string" && /^#[0-9a-fA-F]{6}$/.test(accent.trim()) ? accent.trim() : null;
}
