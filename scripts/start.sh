#!/usr/bin/env bash
# Installs what is needed, builds the program (Release, without test hooks) and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/deps.sh
cmake --preset app >/dev/null
cmake --build build/app -j "$(nproc)" --target zizarodudava
exec build/app/src/shell/zizarodudava "$@"
