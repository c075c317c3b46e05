#!/usr/bin/env bash
# Prints the figures of `make bench`; asserts nothing. Each part says its method (bench/*.py, TickBench.cpp):
#   - the tick on the simulated desktop beside a plain copy of its bytes, and its heap allocations;
#   - the X11 program beside oneko and xpenguins and beside its bare ticks (bench/bare), each on a
#     private Xvfb: CPU, the X server's CPU, wake-ups, memory, heap allocations and system calls;
#   - walker.exe under Wine: its CPU beside wineserver's, wake-ups, memory, and per tick the round trips
#     to wineserver (by name too) and the mmap2 calls; then beside its bare ticks.
# BENCH_SECONDS (30 unless set) is the length of each measured stretch.
set -euo pipefail
cd "$(dirname "$0")/.."
export BENCH_SECONDS=${BENCH_SECONDS:-30}

echo "== The tick on the simulated desktop =="
build/bench/walker_bench
echo

# The X11 programs run on X servers of their own and walker.exe in a Wine session of its own, so the
# two parts run side by side; the tick above ran alone, since it is timed by the clock.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
python3 bench/x11_figures.py build/bench >"$scratch/x11" 2>&1 &
x11=$!
status=0
tools/bench-win32.sh >"$scratch/wine" 2>&1 || status=$?
wait "$x11" || status=$?

echo "== The X11 program and its peers =="
cat "$scratch/x11"
echo
echo "== walker.exe under Wine =="
cat "$scratch/wine"
exit "$status"
