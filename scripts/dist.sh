#!/usr/bin/env bash
# `make dist`: builds the Windows tree and packs kelvara-<version>-win32.zip
# (the plug-in, its data folder, vishost, kelvara-check and an install note).
set -euo pipefail
cd "$(dirname "$0")/.."

# The win32 preset's tree, unless KELVARA_WIN32_BUILD names another.
build=${KELVARA_WIN32_BUILD:-build/win32}
scripts/install-deps.sh
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw-i686.cmake >/dev/null
cmake --build "$build" --target zar_ovededa vishost kelvara-check kelvara_data
rm -rf "$build/dist"
(cd "$build" && cpack -G ZIP >/dev/null)
package=$(ls "$build"/dist/kelvara-*-win32.zip)
unzip -l "$package" | grep -v '\.bmp$' || true
echo "Package: $PWD/$package"
