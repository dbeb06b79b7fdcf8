// Turns the page build into what the program embeds: one HTML copy per route, the GResource list (every file
// compressed) and the script hash lists of the content security policy. Node only, no packages.
//
// Usage: node embed-pages.mjs OUT   (OUT/pages holds the page build; OUT/pages.gresource.xml and
// OUT/page_hashes.cc are written)
import { createHash } from "node:crypto";
import { mkdirSync, readFileSync, readdirSync, writeFileSync } from "node:fs";
import { dirname, join, relative, sep } from "node:path";
import { fileURLToPath } from "node:url";

const here = dirname(fileURLToPath(import.meta.url));
const table = JSON.parse(readFileSync(join(here, "../src/shell/routes.json"), "utf8"));
export const RESOURCE_PREFIX = "/com/quorvane/file/pages";
const NOT_FOUND_KEYS = ["/404/index.html", "/404.html", "/_not-found/index.html"];

export function sha256Source(bytes) {
  return `'sha256-${createHash("sha256").update(bytes).digest("base64")}'`;
}

function escapeHtml(text) {
  return text.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;");
}

// The text of every inline script element (those without a src attribute).
export function inlineScripts(html) {
  const found = [];
  for (const match of html.matchAll(/<script\b([^>]*)>([\s\S]*?)<\/script\s*>/gi)) {
    if (!/\bsrc\s*=/i.test(match[1])) found.push(match[2]);
  }
  return found;
}

export function routeCopy(template, title, route) {
  const marker = `window.__zdRoute = ${JSON.stringify(route)};`;
  if (!template.includes('window.__zdRoute = "/";') || !/<title>[^<]*<\/title>/.test(template)) {
    throw new Error("the page build's index.html lacks its title or route marker");
  }
  return template
    .replace(/<title>[^<]*<\/title>/, `<title>${escapeHtml(title)}</title>`)
    .replace('window.__zdRoute = "/";', marker);
}

function filesUnder(root) {
  const files = [];
  const walk = (folder) => {
    for (const entry of readdirSync(folder, { withFileTypes: true })) {
      const path = join(folder, entry.name);
      if (entry.isDirectory()) walk(path);
      else if (entry.isFile()) files.push(relative(root, path).split(sep).join("/"));
    }
  };
  walk(root);
  return files.sort();
}

function cppString(text) {
  return JSON.stringify(text);
}

function writeRouteCopies(pages) {
  const template = readFileSync(join(pages, "index.html"), "utf8");
  for (const route of table.routes) {
    if (route.path === "/") continue;
    const file = join(pages, route.path.slice(1), "index.html");
    mkdirSync(dirname(file), { recursive: true });
    writeFileSync(file, routeCopy(template, route.title, route.path));
  }
  mkdirSync(join(pages, "404"), { recursive: true });
  writeFileSync(join(pages, "404/index.html"), routeCopy(template, table.notFoundTitle, "/404"));
}

function gresourceList(files) {
  const entries = files.map((file) => `    <file compressed="true">${file}</file>`);
  for (const key of NOT_FOUND_KEYS.slice(1)) {
    entries.push(`    <file compressed="true" alias="${key.slice(1)}">404/index.html</file>`);
  }
  return [
    '<?xml version="1.0" encoding="UTF-8"?>',
    "<gresources>",
    `  <gresource prefix="${RESOURCE_PREFIX}">`,
    ...entries,
    "  </gresource>",
    "</gresources>",
    "",
  ].join("\n");
}

function hashSource(pages, files) {
  const shared = files.filter((file) => file.endsWith(".js")).map((file) => sha256Source(readFileSync(join(pages, file))));
  const perPage = [];
  for (const file of files.filter((name) => name.endsWith(".html"))) {
    const hashes = inlineScripts(readFileSync(join(pages, file), "utf8")).map(sha256Source);
    const keys = file === "404/index.html" ? NOT_FOUND_KEYS : [`/${file}`];
    for (const key of keys) perPage.push(`      {${cppString(key)}, {${hashes.map(cppString).join(", ")}}},`);
  }
  return [
    "// Written by web/tools/embed-pages.mjs from the page build being embedded.",
    '#include "config/page_hashes.h"',
    "",
    "namespace zd {",
    "",
    "PageScriptHashes built_page_script_hashes() {",
    "  return PageScriptHashes{",
    `      .shared = {${shared.map(cppString).join(", ")}},`,
    "      .by_page = {",
    ...perPage.map((line) => "  " + line),
    "      },",
    "  };",
    "}",
    "",
    "}  // namespace zd",
    "",
  ].join("\n");
}

export function embed(out) {
  const pages = join(out, "pages");
  writeRouteCopies(pages);
  const files = filesUnder(pages);
  writeFileSync(join(out, "pages.gresource.xml"), gresourceList(files));
  writeFileSync(join(out, "page_hashes.cc"), hashSource(pages, files));
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  if (process.argv.length !== 3) {
    console.error("usage: node embed-pages.mjs OUT");
    process.exit(2);
  }
  embed(process.argv[2]);
}
