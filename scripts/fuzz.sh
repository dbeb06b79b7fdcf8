#!/usr/bin/env bash
# Builds the libFuzzer target of the player's request parsing with clang and runs it; the first argument is how
# long, in seconds (600 when not given). Findings and the corpus stay in build/fuzz.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-600}
CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF \
  -DZD_FUZZ=ON >/dev/null
cmake --build build/fuzz --target playback_request_fuzz
mkdir -p build/fuzz/corpus/playback_request build/fuzz/findings
cd build/fuzz
./src/playback/playback_request_fuzz -max_total_time="$seconds" -max_len=9000 -artifact_prefix=findings/ \
  -dict=../../src/playback/request_fuzz.dict \
  corpus/playback_request
