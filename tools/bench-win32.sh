#!/usr/bin/env bash
# walker.exe's figures under Wine: CPU, wake-ups and memory in a Wine session, and then, once the
# session has ended, the wineserver requests of a tick by name (they need a wineserver of their own).
set -euo pipefail
cd "$(dirname "$0")/.."
exe=build/win32/app/walker.exe
tools/wine-session.sh build/win32 python3 bench/wine_figures.py "$exe"
python3 bench/wine_requests.py build/win32 "$exe"
echo "walker.exe: $(stat -c %s "$exe") bytes"
