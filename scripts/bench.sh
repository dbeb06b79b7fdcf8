#!/usr/bin/env bash
# Builds the benchmarks (Release) and runs the ones named, or all of them. The window benchmarks (window_*) drive the
# program's real window and need a free player port: where other windows run, hold their lock around this script.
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
for bench in "${benches[@]}"; do
  echo "== $bench"
  if [[ "$bench" == web_* ]]; then
    (cd web && NODE_ENV=production node_modules/.bin/vite-node "bench/${bench#web_}.ts")
  elif [[ "$bench" == window_* ]]; then
    python3 "bench/window/$bench.py" build/release/src/shell/zizarodudava tests/backend-standin/standin.mjs \
      build/release/bench/window_catalogue_writer
  else
    "build/release/bench/$bench"
  fi
done
