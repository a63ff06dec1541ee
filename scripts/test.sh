#!/usr/bin/env bash
# Everything `make test` does: install what is missing, build both trees, run
# the native tests (sanitizers), the Windows tests under Wine on Xvfb, a short
# fuzz run and the format check; then print the counts. Exits non-zero when
# anything failed.
#
# Where the machine runs no 32-bit programs natively, the Windows tree is
# still built and its static checks run; under an emulator (set up here when
# possible) only the smoke set runs, since every Wine start then takes
# minutes. The Windows tests that did not run are counted as skipped.
set -uo pipefail
cd "$(dirname "$0")/.."

fuzz_seconds=${KELVARA_FUZZ_SECONDS:-60}
failed=()
step() {
  local name=$1
  shift
  echo "==> $name"
  if ! "$@"; then
    failed+=("$name")
    return 1
  fi
}

scripts/install-deps.sh || { echo "installing dependencies failed"; exit 1; }
. scripts/i386.sh
trap i386_release_emulator EXIT
i386_prepare || exit 1

native() {
  cmake --preset native >/dev/null &&
    cmake --build --preset native &&
    ctest --preset native --output-junit "$PWD/build/native/ctest.xml"
}
# Tests labelled "static" read the built files and run no 32-bit code;
# "smoke" repeats a few end-to-end cases for machines that run the rest
# emulated or not at all.
win32_skipped=""
wine_log=build/win32/wine-run.log
win32_build() {
  cmake --preset win32 >/dev/null && cmake --build --preset win32
}
win32() {
  local junit=(--output-junit "$PWD/build/win32/ctest.xml")
  case "$I386_MODE" in
    native)
      scripts/with-wine.sh build/win32 ctest --preset win32 -LE smoke "${junit[@]}" 2>&1 |
        tee "$wine_log"
      ;;
    emulated)
      # The static checks need no Wine: they run, and count, even when Wine
      # cannot be set up here.
      local static_status=0
      ctest --preset win32 -L static --output-junit "$PWD/build/win32/ctest-static.xml" ||
        static_status=$?
      echo "Running the smoke set emulated (minutes: Wine starts slowly)..."
      KELVARA_WINE_EMULATED=1 KELVARA_TIME_SCALE=5 scripts/with-wine.sh build/win32 \
        ctest --preset win32 -L smoke -LE static --timeout 2700 "${junit[@]}" 2>&1 |
        tee "$wine_log" && [ "$static_status" -eq 0 ]
      ;;
    none) ctest --preset win32 -L static "${junit[@]}" ;;
  esac
}
case "$I386_MODE" in
  emulated) win32_skipped="32-bit programs run emulated here; ran the static checks and the smoke set" ;;
  none) win32_skipped="this machine runs no 32-bit programs; ran the static checks only" ;;
esac

rm -f build/native/ctest*.xml build/win32/ctest*.xml "$wine_log"
rm -rf build/native/test-results build/win32/test-results
step "native build and tests" native
step "Windows build" win32_build && step "Windows tests under Wine" win32
if [ -x scripts/run-fuzz.sh ]; then
  step "fuzzing (${fuzz_seconds} s)" scripts/run-fuzz.sh "$fuzz_seconds"
fi
step "format check" scripts/check-format.sh

# The counts come last: their closing line is the run's verdict.
if [ ${#failed[@]} -ne 0 ]; then printf 'FAILED: %s\n' "${failed[@]}"; fi
# Where Wine itself could not be made ready, say why here, among the closing
# lines, rather than only far up in the output.
if [[ " ${failed[*]} " == *" Windows tests under Wine "* ]] && [ -f "$wine_log" ]; then
  grep 'with-wine.sh: ' "$wine_log" | tail -n 3 | sed 's/^/  /'
fi
echo "==> summary"
skip_args=()
[ -n "$win32_skipped" ] && skip_args=(--skipped "win32=$win32_skipped")
scripts/summarize-tests.py native=build/native win32=build/win32 "${skip_args[@]}" ||
  failed+=("test counts")
[ ${#failed[@]} -eq 0 ]
