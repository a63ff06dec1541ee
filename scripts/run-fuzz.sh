#!/usr/bin/env bash
# Builds the bitmap decoder's fuzzer (preset "fuzz": clang, ASan + UBSan) and
# runs it for SECONDS (default 60), starting from the generated seed corpus.
# Fails when the fuzzer finds a crash, a leak or a sanitizer report; the input
# that caused it is left in build/fuzz/fuzz-artifacts/.
#
#   scripts/run-fuzz.sh [SECONDS]
set -euo pipefail

seconds=${1:-60}
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz --target bitmap_decode_fuzz bitmap_fuzz_corpus

build=build/fuzz
work=$build/fuzz-work/bitmap_decode
artifacts=$build/fuzz-artifacts
mkdir -p "$work" "$artifacts"

# New inputs go to the work folder; the seeds stay as generated.
"$build/fuzz/bitmap_decode_fuzz" \
  -max_total_time="$seconds" \
  -max_len=65536 \
  -timeout=10 \
  -rss_limit_mb=2048 \
  -print_final_stats=1 \
  -artifact_prefix="$artifacts/" \
  "$work" "$build/fuzz/corpus"
