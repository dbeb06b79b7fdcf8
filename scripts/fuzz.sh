#!/usr/bin/env bash
# Builds one libFuzzer target with clang (the fuzz preset: AddressSanitizer and UndefinedBehaviorSanitizer) and
# runs it: scripts/fuzz.sh <media_header_fuzz|playback_request_fuzz|thumbnail_fuzz> [seconds] (600 when not given),
# each input within 10 s and the process within 512 MB. Findings and the corpus stay in build/fuzz.
set -euo pipefail
cd "$(dirname "$0")/.."

target=${1:?name a fuzz target: media_header_fuzz, playback_request_fuzz or thumbnail_fuzz}
seconds=${2:-600}
scripts/deps.sh --fuzz
cmake --preset fuzz >/dev/null
cmake --build build/fuzz --target "$target"
binary=$(find build/fuzz/src -name "$target" -type f -executable | head -n 1)
options=(-max_total_time="$seconds" -artifact_prefix=findings/ -rss_limit_mb=512 -timeout=10)
dict="src/playback/request_fuzz.dict"
[ "$target" = playback_request_fuzz ] && options+=(-max_len=9000 -dict="$PWD/$dict")
corpora=("corpus/$target")
[ "$target" = thumbnail_fuzz ] && corpora+=("$PWD/src/thumbnail/fuzz/seeds")
mkdir -p "build/fuzz/corpus/$target" build/fuzz/findings
cd build/fuzz
"$PWD/../../$binary" "${options[@]}" "${corpora[@]}"
