#!/usr/bin/env bash
# The program started with no graphical session to show its window in, as
# from a text console or over ssh: an Italian message and status 1, not
# Qt's English abort.
# usage: no_display_test.sh PROGRAM
set -euo pipefail
program=$1
fail() { echo "FAIL: $*" >&2; exit 1; }
for display in unset ':97'; do
    status=0
    if [ "$display" = unset ]; then
        err=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$program" 2>&1 >/dev/null) || status=$?
    else
        err=$(env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM DISPLAY="$display" "$program" 2>&1 >/dev/null) || status=$?
    fi
    [ "$status" = 1 ] || fail "DISPLAY $display: status $status: $err"
    grep -q 'serve una sessione grafica (X11 o Wayland)' <<<"$err" || fail "DISPLAY $display: $err"
    ! grep -qi 'qt.qpa\|platform plugin' <<<"$err" || fail "DISPLAY $display: Qt's English words: $err"
done
echo "no-display test passed"
