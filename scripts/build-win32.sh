# Sourced by `make run` and `make dist`: installs what is missing, configures
# the Windows tree (the win32 preset's folder unless KELVARA_WIN32_BUILD names
# another) and builds the targets given to build_win32. Leaves the tree's
# path in $build.
build=${KELVARA_WIN32_BUILD:-build/win32}

build_win32() {
  scripts/install-deps.sh
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw-i686.cmake >/dev/null
  cmake --build "$build" --target "$@"
}
