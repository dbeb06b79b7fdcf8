#!/usr/bin/env bash
# Builds the benchmarks (Release) and runs the ones named, or all of them.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/deps.sh --bench
cmake --preset release >/dev/null
cmake --build build/release -j "$(nproc)"
benches=("$@")
[ ${#benches[@]} -gt 0 ] || mapfile -t benches < <(find build/release/bench -maxdepth 1 -type f -executable -name '*_bench' -printf '%f\n' | sort)
for bench in "${benches[@]}"; do
  echo "== $bench"
  "build/release/bench/$bench"
done
