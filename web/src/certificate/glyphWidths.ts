// Text widths in font units (1/1000 of the size) from one font's metrics, each glyph and kerning pair measured
// once: the wraps measure the same growing lines over and over. The units are whole numbers, so the sum equals
// the font's own measure of the whole text.
export function glyphWidths(unitsOf: (text: string) => number): (text: string) => number {
  const glyphs = new Map<string, number>();
  const pairs = new Map<string, number>();
  const glyph = (char: string): number => {
    let width = glyphs.get(char);
    if (width === undefined) {
      width = unitsOf(char);
      glyphs.set(char, width);
    }
    return width;
  };
  const kerning = (left: string, right: string): number => {
    const key = left + right;
    let kern = pairs.get(key);
    if (kern === undefined) {
      kern = unitsOf(key) - glyph(left) - glyph(right);
      pairs.set(key, kern);
    }
    return kern;
  };
  return (text) => {
    let total = 0;
    let previous: string | null = null;
    for (const char of text) {
      total += glyph(char) + (previous === null ? 0 : kerning(previous, char));
      previous = char;
    }
    return total;
  };
}
