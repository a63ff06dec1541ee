#!/usr/bin/env bash
# Everything `make test` does: install what is missing, build both trees, run
# the native tests (sanitizers), the Windows tests under Wine on Xvfb, a short
# fuzz run and the format check; then print the counts. Exits non-zero when
# anything failed.
set -uo pipefail
cd "$(dirname "$0")/.."

fuzz_seconds=${KELVARA_FUZZ_SECONDS:-60}
failed=()
step() {
  local name=$1
  shift
  echo "==> $name"
  if ! "$@"; then failed+=("$name"); fi
}

scripts/install-deps.sh || { echo "installing dependencies failed"; exit 1; }

native() {
  cmake --preset native >/dev/null &&
    cmake --build --preset native &&
    ctest --preset native --output-junit "$PWD/build/native/ctest.xml"
}
win32() {
  cmake --preset win32 >/dev/null &&
    cmake --build --preset win32 &&
    scripts/with-wine.sh build/win32 \
      ctest --preset win32 --output-junit "$PWD/build/win32/ctest.xml"
}

rm -f build/native/ctest.xml build/win32/ctest.xml
rm -rf build/native/test-results build/win32/test-results
step "native build and tests" native
step "Windows build and tests under Wine" win32
if [ -x scripts/run-fuzz.sh ]; then
  step "fuzzing (${fuzz_seconds} s)" scripts/run-fuzz.sh "$fuzz_seconds"
fi
step "format check" scripts/check-format.sh

# The counts come last: their closing line is the run's verdict.
if [ ${#failed[@]} -ne 0 ]; then printf 'FAILED: %s\n' "${failed[@]}"; fi
echo "==> summary"
scripts/summarize-tests.py native=build/native win32=build/win32 || failed+=("test counts")
[ ${#failed[@]} -eq 0 ]
