// "/login" and "/home" load at most 250 KB of gzip-compressed script, counted from the built pages.
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { test } from "node:test";
import { gzipSync } from "node:zlib";

const pages = new URL("../out/pages/", import.meta.url).pathname;
const LIMIT = 250 * 1024;

function scriptsOf(htmlFile) {
  const html = readFileSync(join(pages, htmlFile), "utf8");
  const found = [...html.matchAll(/<script[^>]*\ssrc="([^"]+)"/g), ...html.matchAll(/<link[^>]*rel="modulepreload"[^>]*href="([^"]+)"/g)];
  return found.map((match) => match[1]);
}

for (const page of ["login/index.html", "home/index.html"]) {
  test(`${page} loads at most 250 KB of compressed script`, () => {
    const scripts = scriptsOf(page);
    assert.ok(scripts.length > 0);
    const size = scripts.reduce((sum, src) => sum + gzipSync(readFileSync(join(pages, src))).length, 0);
    console.log(`${page}: ${(size / 1024).toFixed(1)} KB gzip of script`);
    assert.ok(size <= LIMIT, `${size} bytes`);
  });
}
