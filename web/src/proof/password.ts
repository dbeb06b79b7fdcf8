const KEY_IN_LINK = /#key=([^&#\s]+)/;

// The password field takes the password itself or a whole unlock link, whose fragment carries it as "#key=".
export function normalisePassword(text: string): string {
  const trimmed = text.trim();
  const found = KEY_IN_LINK.exec(trimmed);
  if (found === null) return trimmed;
  try {
    return decodeURIComponent(found[1]);
  } catch {
    return found[1];
  }
}
