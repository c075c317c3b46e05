#!/usr/bin/env bash
# Inside an X session (tools/x11-session.sh): the X11 program under openbox and picom, walking over
# another program's window and stopped there; writes a PNG of that part of the screen, as the
# README shows it.
#   tools/picom-screenshot.sh WALKER OUT_PNG
set -euo pipefail
walker=$1
out=$2
home=$(mktemp -d)
shot=$(mktemp --suffix=.png)
pids=()
finish() {
    set +e
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
        kill "${pids[i]}" 2>/dev/null
        wait "${pids[i]}" 2>/dev/null
    done
    rm -rf "$home" "$shot"
}
trap finish EXIT
export HOME=$home XDG_CONFIG_HOME=$home XDG_CACHE_HOME=$home
unset WAYLAND_DISPLAY XDG_SESSION_TYPE

openbox --sm-disable >/dev/null 2>&1 &
pids+=($!)
sleep 3
picom --backend xrender --no-use-damage --config /dev/null >/dev/null 2>&1 &
pids+=($!)
sleep 2
xmessage -geometry +250+300 -title "Notes" "Another program's window.

The walker passes over it in a window of its own:
its transparent pixels show this text beneath,
and clicks on it reach this window.

Under a compositing manager, drawing on the
screen itself would not be seen at all." >/dev/null 2>&1 &
pids+=($!)
sleep 1
xdotool mousemove 600 420
"$walker" &
pids+=($!)
form=""
for _ in $(seq 100); do
    form=$(xdotool search --name '^Form1$' 2>/dev/null | head -n1) && [ -n "$form" ] && break
    sleep 0.1
done
sleep 1
xdotool key --window "$form" Return
sleep 4.6
xdotool key --window "$form" Escape
sleep 0.6
import -window root "$shot"
convert "$shot" -crop 500x450+185+105 +repage -define png:exclude-chunks=date,time "$out"
echo "$out"
