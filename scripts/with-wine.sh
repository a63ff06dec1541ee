#!/usr/bin/env bash
# Runs a command with Wine ready for the Windows tree: a private prefix in the
# build folder (plus two whose programs all run in a virtual desktop, where
# display-mode changes succeed: 1024 x 768, and 16:9 at 1024 x 576), one
# wineserver for the whole run, and
# an X display: Xvfb unless KELVARA_USE_DISPLAY=1 and $DISPLAY is set.
# KELVARA_WINE_EMULATED=1 says that 32-bit programs run through an emulator,
# where every Wine start takes minutes: the desktop prefixes are left out and
# Wine's desktop process is started before the command.
#
#   scripts/with-wine.sh BUILD_DIR COMMAND [ARGS...]
set -euo pipefail

build_dir=$(cd "$1" && pwd)
shift

export WINEDEBUG=${WINEDEBUG:--all}
export WINEARCH=win32
export WINEDLLOVERRIDES="mscoree,mshtml="
prefix="$build_dir/wine"
desktop_prefix="$build_dir/wine-desktop"
wide_prefix="$build_dir/wine-wide-desktop"

xvfb_pid=""
cleanup() {
  WINEPREFIX="$prefix" wineserver -k >/dev/null 2>&1 || true
  WINEPREFIX="$desktop_prefix" wineserver -k >/dev/null 2>&1 || true
  WINEPREFIX="$wide_prefix" wineserver -k >/dev/null 2>&1 || true
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" >/dev/null 2>&1 || true; fi
}
trap cleanup EXIT

if [ "${KELVARA_USE_DISPLAY:-0}" != 1 ] || [ -z "${DISPLAY:-}" ]; then
  # Xvfb picks a free display number itself and writes it to the given
  # descriptor once it listens: several runs can start side by side.
  display_file=$(mktemp)
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$display_file" >/dev/null 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 1 100); do
    [ -s "$display_file" ] && break
    sleep 0.1
  done
  n=$(tr -dc 0-9 <"$display_file")
  rm -f "$display_file"
  [ -n "$n" ] || { echo "with-wine.sh: Xvfb did not start" >&2; exit 1; }
  export DISPLAY=":$n"
fi

make_prefix() {
  local dir=$1 desktop=$2
  if [ ! -f "$dir/system.reg" ]; then
    mkdir -p "$dir"
    WINEPREFIX="$dir" wineboot -i >/dev/null 2>&1 </dev/null || true
    if [ -n "$desktop" ]; then
      WINEPREFIX="$dir" wine reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d Default /f \
        >/dev/null 2>&1 </dev/null
      WINEPREFIX="$dir" wine reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default \
        /d "$desktop" /f >/dev/null 2>&1 </dev/null
    fi
    WINEPREFIX="$dir" wineserver -w
  fi
}
prefixes=("$prefix")
make_prefix "$prefix" ""
if [ "${KELVARA_WINE_EMULATED:-0}" != 1 ]; then
  prefixes+=("$desktop_prefix" "$wide_prefix")
  make_prefix "$desktop_prefix" 1024x768
  make_prefix "$wide_prefix" 1024x576
fi

# One persistent wineserver per prefix for the whole run saves a start-up per
# program; its streams must not hold on to the caller's pipes.
# Wine's own service processes start with the first program and inherit its
# streams: start them here with none, or a caller reading a program's output
# through a pipe (ctest, a shell capture) would wait for them forever.
for dir in "${prefixes[@]}"; do
  WINEPREFIX="$dir" wineserver -p >/dev/null 2>&1 </dev/null
  WINEPREFIX="$dir" wine cmd /c exit >/dev/null 2>&1 </dev/null || true
done

# No window manager answers on the bare Xvfb screen, and Wine waits up to two
# seconds whenever a window it handed to the window manager is hidden or
# destroyed: every message box, splash and test window would cost that. On
# Xvfb, Wine keeps its windows to itself; on a real display they go back to
# the window manager (title bars, moving, closing). The registry is touched
# only when the mode changes.
wanted=managed
[ -n "$xvfb_pid" ] && wanted=unmanaged
if [ "$(cat "$prefix/.window-mode" 2>/dev/null)" != "$wanted" ]; then
  if [ "$wanted" = unmanaged ]; then
    WINEPREFIX="$prefix" wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f \
      >/dev/null 2>&1 </dev/null
  else
    WINEPREFIX="$prefix" wine reg delete 'HKCU\Software\Wine\X11 Driver' /v Managed /f \
      >/dev/null 2>&1 </dev/null || true
  fi
  echo "$wanted" >"$prefix/.window-mode"
fi

# A program's first window needs Wine's desktop process, which Wine starts
# and then waits for ten seconds at most: emulated, its start takes minutes and
# the window is refused. Start it here, and go on once it has gone idle (its
# processor time standing still).
if [ "${KELVARA_WINE_EMULATED:-0}" = 1 ]; then
  WINEPREFIX="$prefix" wine explorer.exe /desktop >/dev/null 2>&1 </dev/null &
  explorer=$!
  last="" still=0
  for _ in $(seq 1 180); do
    sleep 5
    [ -r "/proc/$explorer/stat" ] || break
    now=$(awk '{print $14 + $15}' "/proc/$explorer/stat")
    if [ "$now" = "$last" ]; then still=$((still + 1)); else still=0; fi
    last=$now
    [ "$still" -ge 2 ] && break
  done
fi

export WINEPREFIX="$prefix"
export KELVARA_DESKTOP_PREFIX="$desktop_prefix"
"$@"
