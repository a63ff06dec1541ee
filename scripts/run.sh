#!/usr/bin/env bash
# `make run`: builds the plug-in, its sample data and the stand-in host for
# Windows and runs the plug-in under Wine.
#
# With a $DISPLAY, real windows open: answer the "Run fullscreen?" question,
# watch, and close the small vishost window to stop. Without one (or with
# KELVARA_HEADLESS=1) it runs on a virtual screen (Xvfb) for about ten
# seconds, answers No to the question, and saves a PNG of what was drawn.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
. scripts/i386.sh
trap i386_release_emulator EXIT
i386_prepare
# Wine's start-up and the plug-in's loading take minutes under an emulator.
wine_limit=180
case "$I386_MODE" in
  none)
    i386_remedies >&2
    exit 1
    ;;
  emulated)
    echo "32-bit Wine runs through an emulator here: expect several minutes (about 20 on two cores) before the picture."
    export KELVARA_WINE_EMULATED=1
    wine_limit=1200
    ;;
esac

. scripts/build-win32.sh
build_win32 zar_ovededa vishost kelvara_data

# Paths relative to the repository root: Wine starts in it, and vishost
# turns them into full Windows paths before the plug-in moves the working
# directory into its data folder.
host=$build/host/vishost/vishost.exe
plugin=$build/Plugins/zar_ovededa.dll
out=$build/run
mkdir -p "$out"
rm -f "$out/kelvara.bmp" "$out/kelvara.png"

# The host's output goes to a file: programs Wine starts inherit the
# streams, and a pipe would keep the caller waiting for them. The Wine
# runner's own lines (each emulated step and its time) stay on the terminal.
to_file='out=$0; exec wine "$@" >"$out" 2>&1'
status=0
if [ -n "${DISPLAY:-}" ] && [ "${KELVARA_HEADLESS:-0}" != 1 ]; then
  export KELVARA_USE_DISPLAY=1
  echo "Running Kelvara on $DISPLAY; close the vishost window to stop."
  scripts/with-wine.sh "$build" sh -c "$to_file" "$out/vishost.out" "$host" --beat 120 \
    --log "$out/vishost.log" "$plugin" </dev/null || status=$?
  cat "$out/vishost.out" 2>/dev/null || true
  exit "$status"
fi

# 400 frames at the plug-in's 25 ms: about ten seconds once it has loaded.
echo "Running Kelvara on a virtual screen for about ten seconds..."
scripts/with-wine.sh "$build" sh -c "$to_file" "$out/vishost.out" "$host" --beat 120 --answer no \
  --frames 400 --timeout "$wine_limit" --log "$out/vishost.log" --capture "$out/kelvara.bmp" \
  "$plugin" </dev/null || status=$?
cat "$out/vishost.out" 2>/dev/null || true
if [ "$status" -ne 0 ] || [ ! -f "$out/kelvara.bmp" ]; then
  echo "vishost failed (exit status $status); see $out/vishost.log" >&2
  exit 1
fi
convert "$out/kelvara.bmp" "$out/kelvara.png"
echo "Screenshot: $PWD/$out/kelvara.png"
