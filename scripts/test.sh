#!/usr/bin/env bash
# Installs what is needed, builds the project twice (Release, and Debug with AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs every test of both builds inside a throwaway desktop session.
set -euo pipefail
cd "$(dirname "$0")/.."

# Each phase says when it starts, so that a slow run shows where its time went.
phase() { echo "== $1 (at $((SECONDS / 60)) min $((SECONDS % 60)) s)"; }

phase "dependencies"
scripts/deps.sh
jobs=$(nproc)
for preset in release asan; do
  phase "$preset: build"
  cmake --preset "$preset" >/dev/null
  cmake --build "build/$preset" -j "$jobs"
  phase "$preset: tests"
  tests/desktop-session.sh ctest --test-dir "build/$preset" --output-on-failure -j "$jobs"
done
phase "done"
