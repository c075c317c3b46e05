# Sourced by the session scripts: a private Xvfb of theirs, its display number chosen by Xvfb itself
# and written to fd 3, no TCP. The caller has a scratch folder in $session and ends the server with
# stop_xvfb in its cleanup.
xvfb_pid=""

# start_xvfb NAME XVFB_ARGS...: starts the server with the caller's screens and options and exports
# DISPLAY; NAME goes in front of the message when it does not come up.
start_xvfb() {
    local name=$1
    shift
    Xvfb -displayfd 3 "$@" -nolisten tcp 3>"$session/display" >"$session/xvfb.log" 2>&1 &
    xvfb_pid=$!
    for _ in $(seq 100); do
        [ -s "$session/display" ] && break
        sleep 0.05
    done
    [ -s "$session/display" ] || { echo "$name: Xvfb did not start" >&2; cat "$session/xvfb.log" >&2; exit 1; }
    export DISPLAY=":$(head -n1 "$session/display")"
}

stop_xvfb() {
    if [ -n "$xvfb_pid" ]; then
        kill "$xvfb_pid" 2>/dev/null
        wait "$xvfb_pid" 2>/dev/null
    fi
}
