#!/usr/bin/env bash
# Inside a wine session: starts walker.exe, presses Start, moves the pointer up and down so the
# walker follows it, records the screen and writes an animated GIF.
#   tools/record-demo.sh WALKER_EXE OUT_GIF
set -euo pipefail
exe=$1
out=$2
frames=$(mktemp -d)
walker_pid=""
finish() {
    set +e
    [ -n "$walker_pid" ] && kill "$walker_pid" 2>/dev/null && wait "$walker_pid" 2>/dev/null
    rm -rf "$frames"
}
trap finish EXIT

wine "$exe" &
walker_pid=$!
window=""
for _ in $(seq 100); do
    window=$(xdotool search --name '^Form1$' 2>/dev/null | head -n1) && [ -n "$window" ] && break
    sleep 0.1
done
[ -n "$window" ] || { echo "record-demo: the control window did not appear" >&2; exit 1; }
sleep 0.5
# The Start button's centre, from the window's place and the program's layout.
read -r start_x start_y < <(python3 "$(dirname "$0")/control_window.py" "$window" start-button)
xdotool mousemove "$start_x" "$start_y" click 1
xdotool mousemove 700 480
start=$(date +%s%N)
for i in $(seq -w 0 89); do
    case $i in
        30) xdotool mousemove 700 250 ;;
        60) xdotool mousemove 700 420 ;;
    esac
    import -window root -crop 620x420+100+100 +repage "$frames/f$i.png"
done
elapsed_ms=$(( ($(date +%s%N) - start) / 1000000 ))
delay=$(( elapsed_ms / 90 / 10 ))
xdotool mousemove "$start_x" "$start_y" click 1
mkdir -p "$(dirname "$out")"
convert -delay "$delay" -loop 0 "$frames"/f*.png -layers Optimize "$out"
echo "$out ($(du -h "$out" | cut -f1), 90 frames, one every $((elapsed_ms / 90)) ms)"
