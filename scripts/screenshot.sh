#!/usr/bin/env bash
# Remakes docs/rarerada.png, the README's picture of the window: builds the
# program, starts it under a private Xvfb, fills in the example coordinates and
# photographs the window.
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$ROOT/scripts/deps.sh"
source "$ROOT/scripts/xvfb.sh"
install_missing "${BUILD_PACKAGES[@]}" xvfb xauth xdotool imagemagick
configure_and_build "$ROOT/build" >/dev/null

work=$(mktemp -d)
clean_up_on_exit "$work"
start_xvfb "$work"
export HOME="$work" XDG_RUNTIME_DIR="$work"
unset QT_QPA_PLATFORM

"$ROOT/build/RarErada" &
APP_PID=$!
caption=$(sed -n 's/^RARERADA_CAPTION:INTERNAL=//p' "$ROOT/build/CMakeCache.txt")
wait_for 20 find_window "$caption" || { echo "the window did not appear" >&2; exit 1; }
wid=$(find_window "$caption")
xdotool windowfocus --sync "$wid"
# ABI, CAB and account, "Calcola CIN", then the BBAN and the IBAN they make.
xdotool type --delay 20 05428
xdotool key Tab && xdotool type --delay 20 11101
xdotool key Tab && xdotool type --delay 20 000000123456
xdotool key Tab space Tab && xdotool type --delay 20 X0542811101000000123456
xdotool key Tab Tab && xdotool type --delay 20 IT60X0542811101000000123456
sleep 0.5
mkdir -p "$ROOT/docs"
import -window "$wid" "$ROOT/docs/rarerada.png"
echo "written $ROOT/docs/rarerada.png"
