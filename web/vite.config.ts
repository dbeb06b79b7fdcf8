import { execFileSync } from "node:child_process";
import { defineConfig } from "vitest/config";
import react from "@vitejs/plugin-react";
import { buildLabel } from "./src/shell/buildLabel";

function shortRevision(): string {
  try {
    return execFileSync("git", ["rev-parse", "--short", "HEAD"], { encoding: "utf8" }).trim();
  } catch {
    return "unknown";
  }
}

export default defineConfig({
  plugins: [react()],
  define: {
    __BUILD_LABEL__: JSON.stringify(buildLabel("0.1.5", shortRevision(), new Date())),
  },
  // The window of a ZD_DEV_SERVER build loads the pages from here.
  server: { host: "127.0.0.1", port: 3000, strictPort: true },
  build: {
    outDir: "out/pages",
    emptyOutDir: true,
    assetsInlineLimit: 0,
    sourcemap: false,
  },
  test: {
    environment: "jsdom",
    include: ["tests/**/*.test.{ts,tsx}"],
    testTimeout: 20000,
  },
});
