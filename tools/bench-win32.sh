#!/usr/bin/env bash
# walker.exe's figures under Wine: CPU, wake-ups and memory in a Wine session, and then, once the
# session has ended, the wineserver requests of a tick by name (they need a wineserver of their own);
# last, drawing on the screen, walker.exe beside the bare ticks that floor it (bench/bare), each in a
# Wine session of its own, all at once.
set -euo pipefail
cd "$(dirname "$0")/.."
exe=build/bench-win32/app/walker.exe
tools/wine-session.sh build/bench-win32 python3 bench/wine_figures.py "$exe"
python3 bench/wine_requests.py build/bench-win32 "$exe"
echo "walker.exe: $(stat -c %s "$exe") bytes"
echo
echo "Beside the bare ticks: the least a tick asks of Win32, written plainly (bare-tick), and a tick that"
echo "only sets the title (bare-title-tick); they are driven as walker.exe is."
echo
BENCH_MODES=screen python3 bench/wine_side_by_side.py walker="$exe" bare-tick=build/bench-win32/bench/bare_tick.exe \
    bare-title-tick=build/bench-win32/bench/bare_title_tick.exe
