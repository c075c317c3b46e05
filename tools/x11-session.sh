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
source "$(dirname "$0")/xvfb.sh"

cleanup() {
    set +e
    stop_xvfb
    rm -rf "$session"
}
trap cleanup EXIT

# -noreset: by default the server resets when its last client leaves, and refuses or garbles a
# connection that comes meanwhile, which is just when one test process ends and the next begins.
# The colormapped screen's visual is GrayScale (-cc 1): a PseudoColor root turns Composite off on
# every screen of the server.
start_xvfb x11-session -screen 0 1024x768x24 -screen 1 320x240x16 -screen 2 64x64x8 -cc 1 +extension Composite \
    -noreset
export WALKER_TEST_DISPLAY="$DISPLAY"

set +e
"$@"
rc=$?
exit $rc
