#!/usr/bin/env bash
# `make dist`: builds the Windows tree and packs kelvara-<version>-win32.zip
# (the plug-in, its data folder, vishost, kelvara-check, kelvara-make and an install note).
set -euo pipefail
cd "$(dirname "$0")/.."

. scripts/build-win32.sh
build_win32 zar_ovededa vishost vishost-2gb kelvara-check kelvara-make kelvara_data
rm -rf "$build/dist"
(cd "$build" && cpack -G ZIP >/dev/null)
package=$(ls "$build"/dist/kelvara-*-win32.zip)
unzip -l "$package" | grep -v '\.bmp$' || true
echo "Package: $PWD/$package"
