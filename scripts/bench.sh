#!/usr/bin/env bash
# Builds the benchmarks (Release) and runs the ones named, or all of them. The window benchmarks (window_*) drive the
# program's real window and need a free player port: where other windows run, hold their lock around this script.
# Every benchmark runs; the script exits with status 1 when one of them said "not met" or failed, and names them.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/deps.sh --bench
cmake --preset release >/dev/null
cmake --build build/release -j "$(nproc)"
benches=("$@")
if [ ${#benches[@]} -eq 0 ]; then
  mapfile -t benches < <(find build/release/bench -maxdepth 1 -type f -executable -name '*_bench' -printf '%f\n' | sort)
  benches+=(web_catalogue_bench web_certificate_bench web_search_bench web_queue_bench web_archive_scroll_bench web_home_bench
            web_tags_bench
            window_bench)
fi
failed=()
for bench in "${benches[@]}"; do
  echo "== $bench"
  status=0
  if [[ "$bench" == web_* ]]; then
    (cd web && NODE_ENV=production node_modules/.bin/vite-node "bench/${bench#web_}.ts") || status=$?
  elif [[ "$bench" == window_* ]]; then
    python3 "bench/window/$bench.py" build/release/src/shell/zizarodudava tests/backend-standin/standin.mjs \
      build/release/bench/window_catalogue_writer || status=$?
  else
    "build/release/bench/$bench" || status=$?
  fi
  [ "$status" -eq 0 ] || failed+=("$bench (status $status)")
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "== not met or failed: ${failed[*]}"
  exit 1
fi
