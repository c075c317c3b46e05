#!/usr/bin/env bash
# Runs a command under Wine on a private Xvfb screen, with a private prefix in which every
# program runs inside one 1024x768 Wine virtual desktop, and stops everything it started.
#   tools/wine-session.sh PREFIX_DIR COMMAND...
# Inside COMMAND, DISPLAY and WINEPREFIX point at the private screen and prefix. With
# WALKER_WINE_DISPLAY=user the virtual desktop opens on the display already in DISPLAY instead.
# WALKER_WINE_DPI sets the screen's scale in pixels per inch (96 unless set), as Windows' display
# scaling does: 120 is 125 %, 144 is 150 %, 192 is 200 %.
set -euo pipefail

prefix_dir=$(realpath -m "$1")
shift
mkdir -p "$prefix_dir"
export WINEPREFIX="$prefix_dir/wineprefix" WINEARCH=win32 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset WAYLAND_DISPLAY
session=$(mktemp -d)
source "$(dirname "$0")/xvfb.sh"
keeper_pid=""

cleanup() {
    set +e
    if [ -n "$keeper_pid" ]; then
        exec 7>&-
        for _ in $(seq 50); do
            kill -0 "$keeper_pid" 2>/dev/null || break
            sleep 0.1
        done
    fi
    # Everything left in the private prefix is ours: end it and wait for wineserver to go.
    wineserver -k >/dev/null 2>&1
    wineserver -w >/dev/null 2>&1
    [ -n "$keeper_pid" ] && wait "$keeper_pid" 2>/dev/null
    stop_xvfb
    rm -rf "$session"
}
trap cleanup EXIT

if [ "${WALKER_WINE_DISPLAY:-}" != user ]; then
    start_xvfb wine-session -screen 0 1024x768x24
fi

if [ ! -f "$prefix_dir/.walker-prefix-ready" ]; then
    wineboot -i >/dev/null 2>&1
    wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1
    # Every program runs in one virtual desktop, where screen drawing and desktop repaints work.
    wine reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d Default /f >/dev/null 2>&1
    wine reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /d 1024x768 /f >/dev/null 2>&1
    fonts="$WINEPREFIX/drive_c/windows/Fonts"
    mkdir -p "$fonts"
    for f in /usr/share/wine/fonts/* /usr/share/fonts/truetype/wqy/wqy-microhei.ttc; do
        [ -e "$f" ] && ln -sf "$f" "$fonts/"
    done
    wineserver -w
    touch "$prefix_dir/.walker-prefix-ready"
fi

# The scale is read by each program as it starts, so it is set before any of the session's.
dpi=${WALKER_WINE_DPI:-96}
if [ "$(cat "$prefix_dir/.walker-prefix-dpi" 2>/dev/null || echo 96)" != "$dpi" ]; then
    wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null 2>&1
    echo "$dpi" >"$prefix_dir/.walker-prefix-dpi"
fi

if [ "${WALKER_WINE_DISPLAY:-}" = user ]; then
    # On the user's own display the virtual desktop takes the whole screen. The registry file is
    # edited while no Wine process runs, since the desktop reads its size when it starts.
    wineserver -w
    size=$(xdpyinfo | awk '/dimensions:/ {print $2}' | head -n1)
    sed -i "s/^\"Default\"=\"[0-9]*x[0-9]*\"/\"Default\"=\"${size:-1024x768}\"/" "$WINEPREFIX/user.reg"
fi

# One long-lived Wine process keeps wineserver and its services up, so that each test does not
# pay for starting them; it ends when fd 7 is closed.
mkfifo "$session/keep"
wine cmd <"$session/keep" >/dev/null 2>&1 &
keeper_pid=$!
exec 7>"$session/keep"
# Nothing else may hold the keeper's fifo open, or it never sees its end.
wine cmd /c exit >/dev/null 2>&1 7>&-

set +e
"$@" 7>&-
rc=$?
exit $rc
