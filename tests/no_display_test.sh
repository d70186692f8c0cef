#!/usr/bin/env bash
# The program started with no graphical session to show its window in, as
# from a text console or over ssh: an Italian message and status 1, not
# Qt's English abort.
# usage: no_display_test.sh PROGRAM VERSION [MAN_PAGE]
set -euo pipefail
program=$1 version=$2 page=${3:-}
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
# --help and --version answer in Italian without a window, so without a
# session too; the manual page lists the same options.
out=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$program" --help) || fail "--help: status $?"
grep -q '^Uso: RarErada \[--help\] \[--version\]' <<<"$out" || fail "--help: $out"
out=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$program" --version) || fail "--version: status $?"
[ "$out" = "RarErada $version" ] || fail "--version: $out"
if [ -n "$page" ]; then
    listed() { grep -oE -- '--?[a-z][a-z-]*' | sort -u; }
    diff <(grep -E '^ +-' <<<"$("$program" --help)" | listed) \
        <(MANWIDTH=100 man -l "$page" 2>/dev/null | sed -n '/^OPZIONI/,/^STATO/p' | grep -E '^ +-' | listed) \
        || fail "the manual page and --help list other options"
fi
echo "no-display test passed"
