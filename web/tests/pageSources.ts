import { readdirSync } from "node:fs";
import { join } from "node:path";

// Every script file of the pages under a folder, for the rules that read the page sources.
export function pageSources(folder: string): string[] {
  return readdirSync(folder, { withFileTypes: true }).flatMap((entry) => {
    const path = join(folder, entry.name);
    return entry.isDirectory() ? pageSources(path) : /\.(ts|tsx|js|jsx)$/.test(entry.name) ? [path] : [];
  });
}
