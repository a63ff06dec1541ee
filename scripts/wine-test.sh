#!/usr/bin/env bash
# ctest runs every Windows test program through this rather than through
# `wine` itself. A Wine program can start helpers that outlive it (Wine's
# services, its desktop process) and that inherit its streams; ctest reads a
# test's output through a pipe and would wait for those helpers after the test
# had ended, until its time limit, and then call a passed test a time-out.
# Here the program writes to a file, which is passed on to ctest as it grows
# and until the program itself ends: the helpers hold only the file.
#
#   scripts/wine-test.sh PROGRAM [ARGS...]
set -u
out=$(mktemp) || exit 1
trap 'rm -f "$out"' EXIT
wine "$@" >"$out" 2>&1 </dev/null &
program=$!
tail -n +1 -f --pid="$program" "$out"
status=0
wait "$program" || status=$?
exit "$status"
