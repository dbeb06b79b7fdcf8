// The scheme and host of the core's local player; its URLs may be framed and used as media, never fetched.
export const PLAYER_ORIGIN = "http://127.0.0.1:47631";

// The shell serves a local file to images and media at its asset URL.
export function assetUrl(path: string): string {
  const absolute = path.startsWith("/") ? path : `/${path}`;
  return `asset://localhost${absolute.split("/").map(encodeURIComponent).join("/")}`;
}
