#!/usr/bin/env bash
# Runs a Windows test program under Wine: the win32 build's emulator, so every test of that build and
# its listing come through here.   tools/wine-test.sh PROGRAM.exe [ARGUMENTS...]
# Wine 8 now and then ends a test's process with a crash just after the test has passed and said so
# ("[  PASSED  ]" and no "[  FAILED  ]"). Only then is the program run once more; any other failure
# fails at once.
set -uo pipefail

out=$(mktemp)
trap 'rm -f "$out"' EXIT
wine "$@" | tee "$out"
rc=${PIPESTATUS[0]}
if [ "$rc" -ne 0 ] && grep -q '^\[  PASSED  \]' "$out" && ! grep -q '^\[  FAILED  \]' "$out"; then
    echo "wine-test.sh: $1 passed, then its process ended with exit code $rc; running it once more" >&2
    wine "$@"
    rc=$?
fi
exit "$rc"
