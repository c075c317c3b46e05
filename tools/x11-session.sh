#!/usr/bin/env bash
# Runs a command on a private Xvfb screen and stops the X server it started.
#   tools/x11-session.sh COMMAND...
# Inside COMMAND, DISPLAY and WALKER_TEST_DISPLAY name the private server, the only one the X11
# tests draw on. Screen 0 is the 1024x768x24 desktop; screens 1 (320x240, 16-bit TrueColor) and
# 2 (64x64, 8-bit colormapped) are for the tests of other visuals. The server has the Composite
# extension, so that tests can run a compositing manager on screen 0.
set -euo pipefail

unset WAYLAND_DISPLAY
session=$(mktemp -d)
xvfb_pid=""

cleanup() {
    set +e
    if [ -n "$xvfb_pid" ]; then
        kill "$xvfb_pid" 2>/dev/null
        wait "$xvfb_pid" 2>/dev/null
    fi
    rm -rf "$session"
}
trap cleanup EXIT

# Xvfb picks a free display number itself and writes it to fd 3. -noreset: by default the server
# resets when its last client leaves, and refuses or garbles a connection that comes meanwhile,
# which is just when one test process ends and the next begins.
# The colormapped screen's visual is GrayScale (-cc 1): a PseudoColor root turns Composite off on
# every screen of the server.
Xvfb -displayfd 3 -screen 0 1024x768x24 -screen 1 320x240x16 -screen 2 64x64x8 -cc 1 +extension Composite \
    -nolisten tcp -noreset \
    3>"$session/display" >"$session/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do
    [ -s "$session/display" ] && break
    sleep 0.05
done
[ -s "$session/display" ] || { echo "x11-session: Xvfb did not start" >&2; cat "$session/xvfb.log" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$session/display")"
export WALKER_TEST_DISPLAY="$DISPLAY"

set +e
"$@"
rc=$?
exit $rc
