import { readFileSync, readdirSync } from "node:fs";
import { join, relative } from "node:path";
import { expect, test } from "vitest";

const SRC = join(__dirname, "../src");

function sources(folder: string): string[] {
  return readdirSync(folder, { withFileTypes: true }).flatMap((entry) => {
    const path = join(folder, entry.name);
    return entry.isDirectory() ? sources(path) : /\.(ts|tsx)$/.test(entry.name) ? [path] : [];
  });
}

function filesMatching(pattern: RegExp): string[] {
  return sources(SRC)
    .filter((file) => pattern.test(readFileSync(file, "utf8")))
    .map((file) => relative(SRC, file));
}

test("only the data layer's one call function reaches the core's commands", () => {
  expect(filesMatching(/platform\/invoke"|\.invoke\(/)).toEqual(["data/call.ts", "platform/invoke.ts"]);
});

// The session's token goes to the relay and to the core's anchor check only: nothing in the data layer or the
// backend client writes to the console, and only the phone-copy queue uses local storage.
test("the data layer and backend client log nothing and keep only the phone-copy queue in local storage", () => {
  const layer = /^(data|backend)\//;
  expect(filesMatching(/\bconsole\./).filter((file) => layer.test(file))).toEqual([]);
  expect(filesMatching(/localStorage/).filter((file) => layer.test(file))).toEqual(["backend/phoneCopies.ts"]);
});
