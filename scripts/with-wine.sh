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
# No .NET or browser engine to offer, and no menu entries or file
# associations on the desktop of whoever runs the tests.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
# Without a sound card Wine's ALSA and OSS drivers print a screenful of
# errors about card 0 into every program's output; the host then plays
# silently anyway (no wave output device), so leave those drivers out.
if [ ! -e /dev/snd ]; then
  WINEDLLOVERRIDES="$WINEDLLOVERRIDES;winealsa.drv,wineoss.drv=d"
fi
prefix="$build_dir/wine"
desktop_prefix="$build_dir/wine-desktop"
wide_prefix="$build_dir/wine-wide-desktop"

xvfb_pid=""
cleanup() {
  WINEPREFIX="$prefix" timeout -k 5 60 wineserver -k >/dev/null 2>&1 </dev/null || true
  WINEPREFIX="$desktop_prefix" timeout -k 5 60 wineserver -k >/dev/null 2>&1 </dev/null || true
  WINEPREFIX="$wide_prefix" timeout -k 5 60 wineserver -k >/dev/null 2>&1 </dev/null || true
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

# Every Wine step runs under a time limit, so that no step waits for ever:
# under an emulator Wine's service processes never leave by themselves, and a
# step that waited for them would hang the whole run. Emulated, each step also
# says where it is and how long it took, since each one takes minutes.
emulated=${KELVARA_WINE_EMULATED:-0}
if [ "$emulated" = 1 ]; then
  step_limit=${KELVARA_WINE_STEP_LIMIT:-2400}
  command_limit=${KELVARA_WINE_COMMAND_LIMIT:-4500}
else
  step_limit=${KELVARA_WINE_STEP_LIMIT:-300}
  command_limit=${KELVARA_WINE_COMMAND_LIMIT:-3600}
fi

# Says how long a step took and stops the run when it ran out of time.
#   step_done LABEL START STATUS LIMIT
step_done() {
  if [ "$3" -eq 124 ] || [ "$3" -eq 137 ]; then
    echo "with-wine.sh: $1 did not finish within $4 s; stopping" \
      "(KELVARA_WINE_STEP_LIMIT and KELVARA_WINE_COMMAND_LIMIT set the limits)" >&2
    exit 1
  fi
  if [ "$emulated" = 1 ]; then echo "with-wine.sh: $1: $((SECONDS - $2)) s"; fi
}

#   wine_step LABEL COMMAND [ARGS...]: one Wine step, with no streams of the
# caller's (Wine's helpers inherit them and would keep a reader waiting).
wine_step() {
  local label=$1 start=$SECONDS status=0
  shift
  if [ "$emulated" = 1 ]; then echo "with-wine.sh: $label..."; fi
  timeout -k 10 "$step_limit" "$@" >/dev/null 2>&1 </dev/null || status=$?
  step_done "$label" "$start" "$status" "$step_limit"
  if [ "$status" -ne 0 ]; then echo "with-wine.sh: $label exited with status $status" >&2; fi
  return "$status"
}

# The /proc folders of the processes of the prefix DIR. One grep over every
# process's environment: a process per process would take seconds on a busy
# machine.
prefix_processes() {
  local environ
  for environ in $(grep -lsxzF "WINEPREFIX=$1" /proc/[0-9]*/environ); do
    echo "${environ%/environ}"
  done
}

# True while a process of the prefix DIR runs a program whose command line
# holds WORD (emulated, the command line starts with the emulator's name).
prefix_runs() {
  local proc
  for proc in $(prefix_processes "$1"); do
    tr '\0' ' ' 2>/dev/null <"$proc/cmdline" | grep -qiF "$2" && return 0
  done
  return 1
}

# The processor time (clock ticks) used so far by the prefix DIR's processes.
prefix_cpu() {
  local proc total=0 ticks
  for proc in $(prefix_processes "$1"); do
    ticks=$(awk '{print $14 + $15}' 2>/dev/null <"$proc/stat") || continue
    total=$((total + ${ticks:-0}))
  done
  echo "$total"
}

#   wait_for_prefix_program DIR WORD LABEL: waits, within the step limit,
# until no process of the prefix runs that program any more. Emulated, Wine's
# set-up can stall for good (seen: two copies of a service, each waiting for
# the other): when no process of the prefix has used the processor for
# KELVARA_WINE_STALL_LIMIT seconds, the step stops with that reason.
wait_for_prefix_program() {
  local start=$SECONDS status=0 cpu last_cpu="" moved=$SECONDS
  local stall_limit=${KELVARA_WINE_STALL_LIMIT:-600}
  prefix_runs "$1" "$2" || return 0
  if [ "$emulated" = 1 ]; then echo "with-wine.sh: $3..."; fi
  while prefix_runs "$1" "$2"; do
    if [ $((SECONDS - start)) -ge "$step_limit" ]; then
      status=124
      break
    fi
    cpu=$(prefix_cpu "$1")
    if [ "$cpu" != "$last_cpu" ]; then
      last_cpu=$cpu moved=$SECONDS
    elif [ $((SECONDS - moved)) -ge "$stall_limit" ]; then
      echo "with-wine.sh: $3 stopped moving: no process of the prefix used the processor" \
        "for $stall_limit s; stopping (KELVARA_WINE_STALL_LIMIT sets the limit)" >&2
      exit 1
    fi
    sleep 5
  done
  step_done "$3" "$start" "$status" "$step_limit"
}

# No window manager answers on the bare Xvfb screen, and Wine waits up to two
# seconds whenever a window it handed to the window manager is hidden or
# destroyed: every message box, splash and test window would cost that. On
# Xvfb, Wine keeps its windows to itself; on a real display they go back to
# the window manager (title bars, moving, closing).
wanted=managed
[ -n "$xvfb_pid" ] && wanted=unmanaged

# A new prefix has the window mode in its registry before Wine first starts
# there (as Wine itself writes the file): a `wine reg` afterwards is one
# more program start, minutes long when emulated. Managed is Wine's default.
seed_registry() {
  if [ "$wanted" = unmanaged ]; then
    cat >"$1/user.reg" <<'EOF'
WINE REGISTRY Version 2
;; All keys relative to REGISTRY\\User\\S-1-5-21-0-0-0-1000

#arch=win32

[Software\\Wine\\X11 Driver] 1796760476
"Managed"="N"
EOF
  fi
  echo "$wanted" >"$1/.window-mode"
}

# A prefix counts as made once the marker is written: one cut off half-way
# is made again rather than used.
make_prefix() {
  local dir=$1 desktop=$2
  [ -f "$dir/.made" ] && return 0
  rm -rf "$dir"
  mkdir -p "$dir"
  echo "with-wine.sh: making the Wine prefix $dir (once per build folder)"
  [ "$dir" = "$prefix" ] && seed_registry "$dir"
  export WINEPREFIX="$dir"
  wine_step "wineboot -i" wineboot -i || true
  # Wine's loader waits five minutes at most for the prefix to be set up and
  # then lets wineboot return while the set-up goes on in another wineboot
  # process (always the case when emulated): wait for that to end too, or
  # the prefix would be ended half-made.
  wait_for_prefix_program "$dir" wineboot "the prefix's set-up"
  if [ -n "$desktop" ]; then
    wine_step "desktop setting" wine reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d Default /f
    wine_step "desktop size" wine reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default \
      /d "$desktop" /f
  fi
  if [ "$emulated" = 1 ]; then
    # Emulated, a session start costs as much again as the set-up: the
    # set-up's own session (its server and Wine's services, started with no
    # streams of the caller's) serves the run. The server saves the registry
    # every half minute and when it ends.
    session_running=1
  else
    # The prefix's service processes are ended rather than waited for; the
    # server then writes the registry out as it leaves.
    wine_step "ending the prefix's processes" wineserver -k || true
    wine_step "saving the prefix" wineserver -w
  fi
  unset WINEPREFIX
  touch "$dir/.made"
}
session_running=0
prefixes=("$prefix")
make_prefix "$prefix" ""
if [ "$emulated" != 1 ]; then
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
  [ "$session_running" = 1 ] && break
  WINEPREFIX="$dir" wine_step "starting wineserver" wineserver -p
  WINEPREFIX="$dir" wine_step "starting Wine's services" wine cmd /c exit || true
  wait_for_prefix_program "$dir" wineboot "Wine's session start"
done

# The registry is touched only when the window mode changes.
if [ "$(cat "$prefix/.window-mode" 2>/dev/null)" != "$wanted" ]; then
  if [ "$wanted" = unmanaged ]; then
    WINEPREFIX="$prefix" wine_step "window mode" \
      wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f
  else
    WINEPREFIX="$prefix" wine_step "window mode" \
      wine reg delete 'HKCU\Software\Wine\X11 Driver' /v Managed /f || true
  fi
  echo "$wanted" >"$prefix/.window-mode"
fi

# Emulated, the set-up's session serves the command, but its service
# processes may have left by now while its server stays. The command's first
# program would then start them again with its own streams, and a caller
# reading those through a pipe (ctest) would wait for them for ever after the
# command ended. Start them here with none.
if [ "$emulated" = 1 ] && prefix_runs "$prefix" wineserver && ! prefix_runs "$prefix" services.exe; then
  WINEPREFIX="$prefix" wine_step "starting Wine's services again" wine cmd /c exit || true
fi

# A program's first window needs Wine's desktop process, which Wine starts
# and then waits for ten seconds at most: emulated, its start takes minutes and
# the window is refused. Start it here, and go on once it has gone idle (its
# processor time standing still), within the step limit.
if [ "$emulated" = 1 ] && ! prefix_runs "$prefix" "explorer.exe /desktop"; then
  echo "with-wine.sh: Wine's desktop process..."
  start=$SECONDS
  WINEPREFIX="$prefix" wine explorer.exe /desktop >/dev/null 2>&1 </dev/null &
  explorer=$!
  last="" still=0 status=124
  while [ $((SECONDS - start)) -lt "$step_limit" ]; do
    sleep 5
    [ -r "/proc/$explorer/stat" ] || { status=0; break; }
    now=$(awk '{print $14 + $15}' "/proc/$explorer/stat")
    if [ "$now" = "$last" ]; then still=$((still + 1)); else still=0; fi
    last=$now
    [ "$still" -ge 2 ] && { status=0; break; }
  done
  step_done "Wine's desktop process" "$start" "$status" "$step_limit"
fi

export WINEPREFIX="$prefix"
# The command keeps the terminal (Ctrl-C reaches it); what it leaves running
# goes with the wineservers when this script ends.
start=$SECONDS status=0
timeout --foreground -k 30 "$command_limit" "$@" || status=$?
if [ "$status" -eq 124 ] || [ "$status" -eq 137 ]; then
  step_done "the command ($1)" "$start" "$status" "$command_limit"
fi
exit "$status"
