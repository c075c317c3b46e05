#!/usr/bin/env bash
# Prints the figures: the cost of one tick on the simulated desktop, and for the built programs
# the CPU time they use per minute while running and while stopped, and their peak memory.
# Method: CPU is utime + stime from /proc/PID/stat over 10 s of each state, scaled to a minute;
# peak memory is VmHWM from /proc/PID/status at the end. Only the program's own process counts
# (under Wine, wineserver's share is shown on its own line).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${BENCH_SECONDS:-10}

build/native/walker_bench
echo

cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
# The newest process matching $1 that runs in our own Wine prefix, not another session's.
ours() {
    local p
    for p in $(pgrep -f "$1" | sort -rn); do
        if tr '\0' '\n' <"/proc/$p/environ" 2>/dev/null | grep -qx "WINEPREFIX=$WINEPREFIX"; then
            echo "$p"
            return
        fi
    done
}
hz=$(getconf CLK_TCK)

# Measures process $1 while stopped, then presses Start at $2 $3 and measures it running.
measure() {
    local pid=$1 label=$2 x=$3 y=$4 server=${5:-}
    local a b s0 s1
    sleep 1
    a=$(cpu_ticks "$pid"); sleep "$seconds"; b=$(cpu_ticks "$pid")
    local stopped; stopped=$(echo "scale=3; ($b - $a) / $hz * 60 / $seconds" | bc)
    xdotool mousemove "$x" "$y" click 1
    xdotool mousemove 700 400
    sleep 1
    a=$(cpu_ticks "$pid"); [ -n "$server" ] && s0=$(cpu_ticks "$server")
    sleep "$seconds"
    b=$(cpu_ticks "$pid"); [ -n "$server" ] && s1=$(cpu_ticks "$server")
    local running; running=$(echo "scale=3; ($b - $a) / $hz * 60 / $seconds" | bc)
    local hwm; hwm=$(awk '/VmHWM/ {print $2}' "/proc/$pid/status")
    echo "| $label | $running s | $stopped s | $((hwm / 1024)) MiB |"
    if [ -n "$server" ]; then
        echo "| wineserver meanwhile (running) | $(echo "scale=3; ($s1 - $s0) / $hz * 60 / $seconds" | bc) s | | |"
    fi
}
export -f measure cpu_ticks ours
export seconds hz

echo "| program | CPU per minute running | CPU per minute stopped | peak RSS |"
echo "|---|---|---|---|"
tools/wine-session.sh build/win32 bash -c '
    wine build/win32/app/walker.exe & 
    for _ in $(seq 100); do xdotool search --name "^Form1$" >/dev/null 2>&1 && break; sleep 0.1; done
    pid=$(ours "^[^ ]*walker\.exe")
    server=$(ours "^[^ ]*wineserver")
    measure "$pid" "walker.exe under Wine (Xvfb, virtual desktop)" 303 178 "$server"
    xdotool key alt+F4; wait'
if [ -x build/native/app/walker ]; then
    tools/x11-session.sh bash -c '
        build/native/app/walker & pid=$!
        for _ in $(seq 100); do xdotool search --name "^Form1$" >/dev/null 2>&1 && break; sleep 0.1; done
        measure "$pid" "walker, X11 build (Xvfb)" 300 156
        kill "$pid"; wait "$pid" 2>/dev/null || true'
fi
echo
echo "walker.exe: $(stat -c %s build/win32/app/walker.exe) bytes"
