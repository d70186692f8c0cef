#!/usr/bin/env bash
# The install rules as a user's system sees them: exactly the expected files in
# a staging folder, a menu entry and AppStream file that validate, icons that
# match their sizes, and the staged program started from the menu entry's Exec
# line, with its caption, icon and a window class matching StartupWMClass.
# usage: install_test.sh BUILD_DIR CAPTION
set -euo pipefail
here=$(dirname "${BASH_SOURCE[0]}")
source "$here/../scripts/xvfb.sh"
build=$1
id=it.zeltrona.RarErada
caption=$2

work=$(mktemp -d)
clean_up_on_exit "$work"
fail() { echo "FAIL: $*" >&2; exit 1; }

stage=$work/stage
DESTDIR=$stage cmake --install "$build" --prefix /usr >"$work/install.log" || fail "install: $(cat "$work/install.log")"
(cd "$stage" && find . \( -type f -o -type l \) | sed 's|^\./||' | sort) >"$work/files"
diff -u <(sort "$here/installed-files.txt") "$work/files" || fail "the staged install holds other files than expected"

# The staged rarerada-check finds its module of workbooks where the install
# puts it: a list written as .xlsx and read back.
printf 'IT60X0542811101000000123456\n' >"$work/list.txt"
"$stage/usr/bin/rarerada-check" iban --formato xlsx --uscita "$work/list.xlsx" "$work/list.txt" 2>"$work/check.log" \
    && "$stage/usr/bin/rarerada-check" iban "$work/list.xlsx" >"$work/check.out" 2>>"$work/check.log" \
    && [ "$(cut -f3 "$work/check.out")" = corretto ] || fail "the staged rarerada-check on a workbook: $(cat "$work/check.log")"

share=$stage/usr/share
desktop=$share/applications/$id.desktop
desktop-file-validate "$desktop" || fail "desktop-file-validate"
appstreamcli validate --no-net "$share/metainfo/$id.metainfo.xml" || fail "appstreamcli validate"

# The page's entry opens the installed page, which is the one docs/ keeps.
page_entry=$share/applications/$id.Pagina.desktop
desktop-file-validate "$page_entry" || fail "desktop-file-validate of the page's entry"
[ "$(sed -n 's/^Exec=//p' "$page_entry")" = "xdg-open /usr/share/rarerada/rarerada.html" ] \
    || fail "the page's entry runs '$(sed -n 's/^Exec=//p' "$page_entry")'"
cmp "$share/rarerada/rarerada.html" "$here/../docs/rarerada.html" || fail "the installed page is not docs/rarerada.html"

entry() { sed -n "s/^$1=//p" "$desktop"; }
[ "$(entry Icon)" = "$id" ] || fail "the entry names the icon '$(entry Icon)'"
for size in 32 48 64; do
    geometry=$(identify -format '%wx%h' "$share/icons/hicolor/${size}x${size}/apps/$id.png")
    [ "$geometry" = "${size}x${size}" ] || fail "the ${size}x${size} icon is $geometry"
done
identify -format '%[colors]' "$share/icons/hicolor/32x32/apps/$id.png" | awk '$1 > 16 { exit 1 }' \
    || fail "the 32x32 icon has more than 16 colours"
grep -q '<svg' "$share/icons/hicolor/scalable/apps/$id.svg" || fail "the scalable icon is not an SVG"

# The desktop starts the program from Exec, finding it on PATH.
start_xvfb "$work" || fail "no X server"
export HOME="$work/home" XDG_RUNTIME_DIR="$work/runtime" XDG_DATA_DIRS="$share"
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
unset QT_QPA_PLATFORM
read -ra exec_line <<<"$(entry Exec)"
PATH="$stage/usr/bin:$PATH" "${exec_line[@]}" 2>"$work/program.log" &
APP_PID=$!
wait_for 20 find_window "$caption" || fail "no window titled '$caption': $(cat "$work/program.log")"
wid=$(find_window "$caption")
[ "$(readlink -f "/proc/$APP_PID/exe")" = "$(readlink -f "$stage/usr/bin/RarErada")" ] \
    || fail "the window's program is not the staged one"
xprop -id "$wid" _NET_WM_ICON | grep -c 'Icon (32 x 32)' >/dev/null || fail "the window has no 32x32 icon"
class=$(xprop -id "$wid" WM_CLASS | sed 's/.*", "\(.*\)"$/\1/')
[ "$class" = "$(entry StartupWMClass)" ] || fail "window class '$class' is not StartupWMClass '$(entry StartupWMClass)'"
echo "install test passed"
