// Every locked package must run on Debian 12's Node (18.20).
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { test } from "node:test";
import { satisfies } from "./semver-range.mjs";

const DEBIAN_NODE = "18.20.4";
const lock = JSON.parse(readFileSync(new URL("../package-lock.json", import.meta.url), "utf8"));

test("the range reader agrees with npm on the forms engines use", () => {
  const cases = [
    [">=18", true],
    [">= 14", true],
    [">=v12.22.7", true],
    ["^18.0.0 || >=20.0.0", true],
    ["^14.18.0 || >=16.0.0", true],
    ["4.x || >=6.0.0", true],
    ["^10 || ^12 || ^13.7 || ^14 || >=15.0.1", true],
    [">=18.20", true],
    [">=18.20.5", false],
    [">=20", false],
    ["^20.0.0 || >=22.0.0", false],
    ["^16.14.0 || >=18.0.0 <18.20", false],
    ["~18.19.0", false],
    ["18.x", true],
    ["*", true],
  ];
  for (const [range, expected] of cases) assert.equal(satisfies(DEBIAN_NODE, range), expected, range);
});

test("every locked package admits Node 18.20", () => {
  const refused = Object.entries(lock.packages)
    .filter(([, entry]) => typeof entry.engines?.node === "string" && !satisfies(DEBIAN_NODE, entry.engines.node))
    .map(([name, entry]) => `${name || "(root)"}: ${entry.engines.node}`);
  assert.deepEqual(refused, []);
});
