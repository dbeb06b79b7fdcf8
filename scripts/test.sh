#!/usr/bin/env bash
# Installs what is needed, builds the project twice (Release, and Debug with AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs every test of both builds inside a throwaway desktop session. The program is
# also built as users build it (the app preset: no unity units, no test hooks), every other file and header is
# parsed alone, and that program starts once.
set -euo pipefail
cd "$(dirname "$0")/.."

# Each phase says when it starts, so that a slow run shows where its time went.
phase() { echo "== $1 (at $((SECONDS / 60)) min $((SECONDS % 60)) s)"; }

phase "dependencies"
scripts/deps.sh
jobs=$(nproc)

phase "release: build"
cmake --preset release >/dev/null
cmake --build build/release -j "$jobs"

# The users' build and the parse of each file alone need no display; they run beside the tests on whatever the
# tests leave idle (SCHED_IDLE), and what is left of them once the tests are done.
alone_log=build/alone.log
setsid chrt --idle 0 bash -c '
  cmake --preset app >/dev/null &&
    cmake --build build/app -j "$1" --target zizarodudava &&
    tests/includes/check_includes.py build/release build/app' alone "$jobs" >"$alone_log" 2>&1 &
alone=$!
trap 'kill -- -"$alone" 2>/dev/null || true' EXIT

phase "release: tests"
tests/desktop-session.sh ctest --test-dir build/release --output-on-failure -j "$jobs"

phase "asan: build"
cmake --preset asan >/dev/null
cmake --build build/asan -j "$jobs"
phase "asan: tests"
tests/desktop-session.sh ctest --test-dir build/asan --output-on-failure -j "$jobs"

phase "app: build, and every file alone"
status=0
wait "$alone" || status=$?
cat "$alone_log"
[ "$status" -eq 0 ] || { echo "The build as users make it, or a file parsed alone, failed." >&2; exit "$status"; }

phase "app: first start"
tests/start/first_start_test.py build/app/src/shell/zizarodudava
phase "done"
