import { readFileSync } from "node:fs";
import { join } from "node:path";
import { expect, test } from "vitest";
import { pageSources } from "./pageSources";

// Core, backend, relay and file-name texts reach the page as text only: no page code parses text as HTML. Catalogue
// thumbnails reach an image source only through the one check of what an image address may be.
const AS_HTML = /\b(innerHTML|outerHTML|insertAdjacentHTML|dangerouslySetInnerHTML|createContextualFragment|document\.write(ln)?|parseFromString|setHTMLUnsafe|srcdoc)\b/;

test("no page code writes HTML from text", () => {
  const src = join(__dirname, "../src");
  const offenders = pageSources(src).flatMap((file) =>
    readFileSync(file, "utf8")
      .split("\n")
      .map((line, index) => [line, index] as const)
      .filter(([line]) => AS_HTML.test(line))
      .map(([line, index]) => `${file}:${index + 1}: ${line.trim()}`),
  );
  expect(pageSources(src).length).toBeGreaterThan(10);
  expect(offenders).toEqual([]);
});

test("every catalogue thumbnail passes the one thumbnail check", () => {
  const src = join(__dirname, "../src");
  const offenders = pageSources(src).flatMap((file) =>
    readFileSync(file, "utf8")
      .split("\n")
      .map((line, index) => [line, index] as const)
      .filter(([line]) => /\bthumbnailDataUrl\b/.test(line) && !/safeThumbnail\([^)]*thumbnailDataUrl/.test(line))
      .filter(([line]) => !/^\s*thumbnailDataUrl\??: /.test(line)) // the record's declaration
      .map(([line, index]) => `${file}:${index + 1}: ${line.trim()}`),
  );
  expect(offenders).toEqual([]);
});
