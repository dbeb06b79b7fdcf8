#!/usr/bin/env bash
# Installs what is needed, builds the project twice (Release, and Debug with AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs every test of both builds inside a throwaway desktop session.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/deps.sh
jobs=$(nproc)
for preset in release asan; do
  echo "== $preset: build"
  cmake --preset "$preset" >/dev/null
  cmake --build "build/$preset" -j "$jobs"
  echo "== $preset: tests"
  tests/desktop-session.sh ctest --test-dir "build/$preset" --output-on-failure -j "$jobs"
done
