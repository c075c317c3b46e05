#!/usr/bin/env bash
# Runs walker.exe. With a display, in a Wine virtual desktop on that display, where drawing on
# the whole screen behaves as on Windows. Without one, on a private screen: it presses Start,
# lets the walker cross part of the screen while the pointer moves, records the screen as an
# animated GIF and prints its path.
set -euo pipefail
cd "$(dirname "$0")/.."
exe=build/win32/app/walker.exe

if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
    echo "Running $exe on $DISPLAY (close its window to end)"
    WALKER_WINE_DISPLAY=user exec tools/wine-session.sh build/win32/run wine "$exe"
fi

echo "No display: recording a run of $exe on a private screen"
exec tools/wine-session.sh build/win32 tools/record-demo.sh "$exe" build/walker.gif
