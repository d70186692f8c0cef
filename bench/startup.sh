#!/usr/bin/env bash
# Start-up cost of the program against a bare Qt window of the same size and
# widgets: time to the first painted frame and peak resident memory, each
# program started RUNS times (default 15), alternately, on a private Xvfb.
# Prints every run, the medians and the ratios program / reference.
# usage: bench/startup.sh [BUILD_DIR]     (after ./scripts/run.sh or ./scripts/test.sh)
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$ROOT/scripts/xvfb.sh"
build=${1:-$ROOT/build}
runs=${RUNS:-15}
program=$build/RarErada reference=$build/bench/bare_window firstframe=$build/bench/firstframe
for f in "$program" "$reference" "$firstframe"; do
    [ -x "$f" ] || { echo "missing $f: build first" >&2; exit 2; }
done

work=$(mktemp -d)
clean_up_on_exit "$work"
start_xvfb "$work"
export HOME="$work/home" XDG_RUNTIME_DIR="$work/runtime"
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
unset QT_QPA_PLATFORM

# One unmeasured start of each fills the file cache and font caches.
"$firstframe" "$program" >/dev/null
"$firstframe" "$reference" >/dev/null
for i in $(seq "$runs"); do
    echo "RarErada $("$firstframe" "$program")" >>"$work/runs"
    echo "reference $("$firstframe" "$reference")" >>"$work/runs"
done

median() { # name column
    awk -v n="$1" -v c="$2" '$1 == n { print $c }' "$work/runs" | sort -n |
        awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
echo "run      program    first frame (ms)  peak RSS (KiB)"
awk '{ printf "%3d      %-10s %16s  %14s\n", int((NR + 1) / 2), $1, $2, $3 }' "$work/runs"
p_ms=$(median RarErada 2) r_ms=$(median reference 2)
p_kb=$(median RarErada 3) r_kb=$(median reference 3)
printf '\nmedians over %d runs each:\n' "$runs"
printf '  RarErada:  %8.1f ms  %8d KiB\n' "$p_ms" "$p_kb"
printf '  reference: %8.1f ms  %8d KiB\n' "$r_ms" "$r_kb"
awk -v pm="$p_ms" -v rm="$r_ms" -v pk="$p_kb" -v rk="$r_kb" 'BEGIN {
    printf "ratios: start-up %.3f (goal <= 1.10), memory %.3f (goal <= 1.10)\n", pm / rm, pk / rk }'
