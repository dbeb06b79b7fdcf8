import { readFileSync } from "node:fs";
import { join } from "node:path";
import { expect, test } from "vitest";
import { pageSources } from "./pageSources";

// Core, backend, relay and file-name texts reach the page as text only: no page code parses text as HTML. Catalogue
// thumbnails reach an image source only through the one check of what an image address may be.
const AS_HTML = /\b(innerHTML|outerHTML|insertAdjacentHTML|dangerouslySetInnerHTML|createContextualFragment|document\.write(ln)?|parseFromString|setHTMLUnsafe|srcdoc)\b/;
const SOURCES = pageSources(join(__dirname, "../src"));

// Every page source line that breaks a rule, as "file:line: text".
function offenders(breaks: (line: string) => boolean): string[] {
  return SOURCES.flatMap((file) =>
    readFileSync(file, "utf8")
      .split("\n")
      .flatMap((line, index) => (breaks(line) ? [`${file}:${index + 1}: ${line.trim()}`] : [])),
  );
}

test("no page code writes HTML from text", () => {
  expect(SOURCES.length).toBeGreaterThan(10);
  expect(offenders((line) => AS_HTML.test(line))).toEqual([]);
});

test("every catalogue thumbnail passes the one thumbnail check", () => {
  const unchecked = (line: string) =>
    /\bthumbnailDataUrl\b/.test(line) &&
    !/safeThumbnail\([^)]*thumbnailDataUrl/.test(line) &&
    !/^\s*thumbnailDataUrl\??: /.test(line); // the record's declaration
  expect(offenders(unchecked)).toEqual([]);
});
