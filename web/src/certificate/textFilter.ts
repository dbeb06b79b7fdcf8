// The PDF's standard fonts only carry WinAnsi: anything outside that set (line breaks and tabs too) prints as "?".
const KEPT_SPECIALS = new Set(["—", "–", "‘", "’", "“", "”", "…", "•"]);

function printable(char: string): boolean {
  const code = char.codePointAt(0) ?? 0;
  return (code >= 0x20 && code <= 0x7e) || (code >= 0xa0 && code <= 0xff) || KEPT_SPECIALS.has(char);
}

export function textFilter(text: string): string {
  let filtered = "";
  for (const char of text) filtered += printable(char) ? char : "?";
  return filtered;
}
