#!/usr/bin/env bash
# Installs what building and testing need, on Debian 12, when it is missing.
# Runs apt through sudo when not root.
set -euo pipefail

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

packages=(cmake ninja-build g++ clang libclang-rt-14-dev clang-format googletest libgtest-dev libgmock-dev
  libbenchmark-dev libstb-dev libgif-dev libkissfft-dev vorbis-tools g++-mingw-w64-i686 mingw-w64-i686-dev mingw-w64-tools
  binutils-mingw-w64-i686 wine wine32:i386 wine64 xvfb xauth x11-utils
  libgl1-mesa-dri:i386 libglx-mesa0:i386 libgl1:i386 imagemagick python3 python3-pefile
  python3-pytest zip
  # Real drum loops, their decoder and a reference beat tracker: the music
  # benchmark and the end-to-end run on a real loop.
  sonic-pi-samples sox aubio-tools)

missing=()
for package in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
  case "$status" in *"install ok installed"*) ;; *) missing+=("$package") ;; esac
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  $SUDO dpkg --add-architecture i386
fi
$SUDO apt-get update -q
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
