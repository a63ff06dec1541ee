#!/usr/bin/env bash
# `make bench`: every benchmark's figures. The native ones (optimised, no
# sanitizers) run as they are; the plug-in's own run under Wine, each with its
# output in a file (a pipe would keep waiting for Wine's helper processes).
set -euo pipefail
cd "$(dirname "$0")/.."

cmake --preset bench >/dev/null && cmake --build --preset bench
for b in build/bench/bench/*_bench; do
  echo "== $b"
  "$b"
done

wine_benchmarks=(kelvara_startup_bench kelvara_scene_render_bench kelvara_soak_bench)
. scripts/build-win32.sh
build_win32 "${wine_benchmarks[@]}"
for b in "${wine_benchmarks[@]}"; do
  echo "== $b (Wine)"
  out=$build/$b.txt
  status=0
  scripts/with-wine.sh "$build" sh -c "wine $build/bench/$b.exe > $out 2>&1" </dev/null || status=$?
  cat "$out"
  [ "$status" -eq 0 ] || exit "$status"
done

# The goals' full-size sets in the real plug-in, in both hosts. The mode
# comes from the native kelvara-check built above (the plug-in's own
# planning code).
echo "== big sets in vishost (Wine)"
build_win32 vishost vishost-2gb fake_vis_hangs zar_ovededa
out=$build/big_set_wine_bench.txt
status=0
scripts/with-wine.sh "$build" sh -c "python3 scripts/big_set_wine_bench.py --build $build \
  --check build/bench/tools/kelvara-check/kelvara-check > $out 2>&1" </dev/null || status=$?
cat "$out"
[ "$status" -eq 0 ] || exit "$status"
