#!/usr/bin/env bash
# The program in a real X server: its window, a refused letter, the exit check's
# modal box, the web link reaching the user's URL handler, and a clean exit.
# usage: x11_window_test.sh PROGRAM XCLOSE OUTPUT_DIR CAPTION
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../scripts/xvfb.sh"
program=$1 xclose=$2 out=$3
caption=$4

work=$(mktemp -d)
clean_up_on_exit "$work"
fail() {
    echo "FAIL: $*" >&2
    [ -s "$work/program.log" ] && sed 's/^/program: /' "$work/program.log" >&2
    [ -s "$work/xvfb.log" ] && sed 's/^/Xvfb: /' "$work/xvfb.log" >&2
    exit 1
}

start_xvfb "$work" || fail "no X server"

# A desktop of our own whose https handler only records what it is given.
export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data"
export XDG_DATA_DIRS="$work/nodata" XDG_RUNTIME_DIR="$work/runtime"
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME/applications" "$XDG_DATA_DIRS" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
unset XDG_CURRENT_DESKTOP DESKTOP_SESSION KDE_FULL_SESSION GNOME_DESKTOP_SESSION_ID BROWSER QT_QPA_PLATFORM
cat >"$work/recorder" <<REC
#!/bin/sh
printf '%s\n' "\$@" > "$work/opened.tmp" && mv "$work/opened.tmp" "$work/opened"
REC
chmod +x "$work/recorder"
cat >"$XDG_DATA_HOME/applications/recorder.desktop" <<DESK
[Desktop Entry]
Type=Application
Name=Recorder
Exec=$work/recorder %u
MimeType=x-scheme-handler/https;
DESK
printf '[Default Applications]\nx-scheme-handler/https=recorder.desktop\n' >"$XDG_CONFIG_HOME/mimeapps.list"

"$program" 2>"$work/program.log" &
APP_PID=$!

wait_for 20 find_window "$caption" || fail "no window titled '$caption'"
wid=$(find_window "$caption")
[ "$(xdotool getwindowname "$wid")" = "$caption" ] || fail "caption is '$(xdotool getwindowname "$wid")'"
geometry=$(xwininfo -id "$wid")
width=$(awk '/Width:/ {print $2}' <<<"$geometry")
height=$(awk '/Height:/ {print $2}' <<<"$geometry")
[ "$width" = 506 ] && [ "$height" = 206 ] || fail "client area is ${width}x${height}, not 506x206"
xprop -id "$wid" _NET_WM_ICON | grep -c 'Icon (32 x 32)' >/dev/null || fail "the window has no 32x32 icon"

xdotool windowfocus --sync "$wid"
sleep 0.3
import -window "$wid" "$out/rarerada-window.png"

shot_e1() { import -window "$wid" -crop 121x21+88+24 +repage "$1"; }
# E1 has the focus: leave it untouched, picture it, come back and type a letter.
xdotool key Tab
sleep 0.2
shot_e1 "$work/e1-before.png"
xdotool key shift+Tab a Tab
sleep 0.3
[ -z "$(find_window Rarerada)" ] || fail "a box came up for a refused letter"
shot_e1 "$work/e1-after.png"
diff_pixels=$(compare -metric AE "$work/e1-before.png" "$work/e1-after.png" null: 2>&1 || true)
[ "$diff_pixels" = 0 ] || fail "E1 changed after a letter was typed ($diff_pixels pixels)"

# A half-filled E1 cannot be left: a modal box titled with the application's title.
xdotool key shift+Tab 1 2 Tab
wait_for 10 find_window Rarerada || fail "no box titled 'Rarerada' after Tab from a half-filled E1"
box=$(find_window Rarerada)
xprop -id "$box" _NET_WM_STATE | grep -c _NET_WM_STATE_MODAL >/dev/null || fail "the box is not modal"
import -window "$box" "$out/rarerada-exit-check.png"
xdotool windowfocus --sync "$box" key Return
wait_for 10 sh -c "! xwininfo -id $box | grep -q IsViewable" || fail "the box did not close on Enter"
xdotool windowfocus --sync "$wid" key Escape

# The web link goes to the user's https handler with the exact address.
eval "$(xdotool getwindowgeometry --shell "$wid")"
xdotool mousemove --sync $((X + 230)) $((Y + 158)) click 1
wait_for 20 test -s "$work/opened" || fail "the web link reached no URL handler"
[ "$(cat "$work/opened")" = "https://www.zeltrona.it/" ] || fail "the handler got '$(cat "$work/opened")'"

"$xclose" "$wid"
for _ in $(seq 100); do kill -0 "$APP_PID" 2>/dev/null || break; sleep 0.1; done
kill -0 "$APP_PID" 2>/dev/null && fail "the program did not end when its window was closed"
status=0
wait "$APP_PID" || status=$?
APP_PID=''
[ "$status" = 0 ] || fail "the program ended with status $status: $(cat "$work/program.log")"
# The caret in a fresh E1 clicked in the middle or at its right end: what is
# typed fills the field, which Tab then leaves without a box. A new window
# for each, so that E1 is fresh.
for at in 60 115; do
    "$program" 2>"$work/program.log" &
    APP_PID=$!
    wait_for 20 find_window "$caption" || fail "no window for the caret test"
    wid=$(find_window "$caption")
    xdotool windowfocus --sync "$wid"
    eval "$(xdotool getwindowgeometry --shell "$wid")"
    xdotool mousemove --sync $((X + 312 + 90)) $((Y + 104 + 10)) click 1 # Edit2, so that E1 is entered by the mouse
    sleep 0.2
    xdotool mousemove --sync $((X + 88 + at)) $((Y + 24 + 10)) click 1
    sleep 0.2
    import -window "$wid" -crop 121x21+88+24 +repage "$work/e1-fresh.png"
    xdotool type --delay 50 05428
    xdotool key Tab
    sleep 0.5
    [ -z "$(find_window Rarerada)" ] || fail "a box came up after clicking E1 at $at, typing 05428 and Tab"
    import -window "$wid" -crop 121x21+88+24 +repage "$work/e1-typed.png"
    changed=$(compare -metric AE "$work/e1-fresh.png" "$work/e1-typed.png" null: 2>&1 || true)
    [ "$changed" != 0 ] || fail "E1 looks the same after typing 05428"
    "$xclose" "$wid"
    # Bounded, as above: a close that brought up a box would wait for ever.
    for _ in $(seq 100); do kill -0 "$APP_PID" 2>/dev/null || break; sleep 0.1; done
    kill -0 "$APP_PID" 2>/dev/null && fail "the caret test's window did not close (E1 at $at): a box may be up"
    wait "$APP_PID" || true
    APP_PID=''
done
echo "x11 window test passed; screenshot in $out/rarerada-window.png"
