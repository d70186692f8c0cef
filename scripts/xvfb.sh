# Sourced by the X11 tests and the screenshot script: a private X server and
# helpers to wait for windows on it.

# usage: clean_up_on_exit WORK_DIR
# On exit, kills the program whose pid is in APP_PID and the X server of
# start_xvfb, and removes WORK_DIR. Both pids start empty.
clean_up_on_exit() {
    CLEANUP_DIR=$1 XVFB_PID='' APP_PID=''
    trap '[ -n "$APP_PID" ] && kill "$APP_PID" 2>/dev/null; [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null; rm -rf "$CLEANUP_DIR"' EXIT
}

# usage: start_xvfb WORK_DIR
# Starts Xvfb (1280x1024, 24 bits) on the first free display, exports DISPLAY
# and sets XVFB_PID (see clean_up_on_exit). Fails when no server comes up.
# -noreset: by default the server starts over each time its last client
# leaves, and a program started in that moment cannot connect (1 start in 17
# on a loaded machine), which a test that starts the program again after
# closing it would take for a missing display.
start_xvfb() {
    local work=$1
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$work/display" 2>"$work/xvfb.log" &
    XVFB_PID=$!
    local _
    for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
    if [ ! -s "$work/display" ]; then
        echo "Xvfb did not start: $(cat "$work/xvfb.log")" >&2
        return 1
    fi
    export DISPLAY=":$(head -n1 "$work/display")"
}

# usage: wait_for SECONDS COMMAND...
# Runs COMMAND every tenth of a second until it succeeds; fails after SECONDS.
wait_for() {
    local tries=$(($1 * 10)) _
    shift
    for _ in $(seq "$tries"); do "$@" >/dev/null 2>&1 && return 0; sleep 0.1; done
    return 1
}

# usage: find_window TITLE
# Prints the id of a visible window whose title is exactly TITLE; fails when none is.
find_window() {
    local id
    id=$(xdotool search --onlyvisible --name "^$(printf '%s' "$1" | sed 's/[.]/\\./g')\$" | head -n1)
    [ -n "$id" ] && echo "$id"
}
