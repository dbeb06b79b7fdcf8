// Line breaking for the certificate PDF; `width` measures a text at the field's font and size, in points.
export type Measure = (text: string) => number;

// Splits at every single space, so runs of spaces keep their empty words; a word wider than the limit stays
// alone on its line.
export function wordWrap(text: string, limit: number, width: Measure): string[] {
  const lines: string[] = [];
  let line = "";
  for (const word of text.split(" ")) {
    const candidate = line === "" ? word : `${line} ${word}`;
    if (line === "" || width(candidate) <= limit) {
      line = candidate;
    } else {
      lines.push(line);
      line = word;
    }
  }
  if (line !== "") lines.push(line);
  return lines;
}

export function characterWrap(text: string, limit: number, width: Measure): string[] {
  const lines: string[] = [];
  let line = "";
  for (const char of text) {
    if (line !== "" && width(line + char) > limit) {
      lines.push(line);
      line = char;
    } else {
      line += char;
    }
  }
  if (line !== "") lines.push(line);
  return lines;
}
