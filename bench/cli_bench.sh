#!/usr/bin/env bash
# rarerada-check on generated IBAN lists of 1 and 10 million lines, on one
# core, warm cache, output to a file: lines per second of the whole process
# and peak memory, in both modes (the registry check, and --come-finestra),
# against the plain loop of plain_iban on the same files. Also checks that
# --come-finestra and the plain loop agree on every verdict.
# usage: bench/cli_bench.sh [BUILD_DIR]     (after ./scripts/run.sh or ./scripts/test.sh)
set -euo pipefail
export LC_ALL=C # a decimal point in the clock's readings, whatever the user's locale
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-$ROOT/build}
check=$build/cli/rarerada-check plain=$build/bench/plain_iban gen=$build/bench/gen_ibans
for f in "$check" "$plain" "$gen"; do
    [ -x "$f" ] || { echo "missing $f: build first" >&2; exit 2; }
done
[ -x /usr/bin/time ] || { echo "needs GNU time (Debian package time)" >&2; exit 2; }
work=$(mktemp -d "${TMPDIR:-/tmp}/cli-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT

# best_of RUNS OUTPUT COMMAND...: the fastest of RUNS runs as "seconds peak_KiB",
# on core BENCH_CPU (default 0). OUTPUT is removed before each run, so that no
# run pays for truncating the output of the one before.
best_of() {
    local runs=$1 output=$2 best='' line
    shift 2
    for _ in $(seq "$runs"); do
        rm -f "$output"
        # GNU time gives the peak memory; the shell's clock, the microseconds.
        local start=$EPOCHREALTIME kb
        kb=$(taskset -c "${BENCH_CPU:-0}" /usr/bin/time -f '%M' "$@" 2>&1 >/dev/null | tail -n1)
        line="$(awk -v a="$start" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.4f", b - a }') $kb"
        if [ -z "$best" ] || awk -v a="${line%% *}" -v b="${best%% *}" 'BEGIN { exit !(a < b) }'; then best=$line; fi
    done
    echo "$best"
}

printf '%-10s %-22s %10s %14s %12s\n' lines program seconds "lines/s" "peak KiB"
for lines in 1000000 10000000; do
    list=$work/list-$lines.txt
    "$gen" "$lines" >"$list"
    cat "$list" >/dev/null # warm the cache
    read -r r_s r_kb <<<"$(best_of 3 "$work/registry.out" sh -c "'$check' iban '$list' >'$work/registry.out' 2>/dev/null; [ \$? -le 1 ]")"
    read -r c_s c_kb <<<"$(best_of 3 "$work/check.out" sh -c "'$check' iban --come-finestra '$list' >'$work/check.out' 2>/dev/null; [ \$? -le 1 ]")"
    read -r p_s p_kb <<<"$(best_of 3 "$work/plain.out" sh -c "'$plain' <'$list' >'$work/plain.out'")"
    cmp -s <(cut -f3 "$work/check.out") <(cut -f2 "$work/plain.out") || { echo "the verdicts differ" >&2; exit 1; }
    echo "$lines lines: --come-finestra and the plain loop agree on every verdict"
    for row in "iban $r_s $r_kb" "iban--come-finestra $c_s $c_kb" "plain_iban $p_s $p_kb"; do
        read -r name s kb <<<"$row"
        awk -v n="$lines" -v p="${name/--/ --}" -v s="$s" -v k="$kb" \
            'BEGIN { printf "%-10d %-22s %10.3f %14.0f %12d\n", n, p, s, (s > 0 ? n / s : 0), k }'
    done
    awk -v c="$c_s" -v p="$p_s" -v r="$r_s" 'BEGIN {
        printf "%-10s speed ratio --come-finestra / plain loop: %.2f\n", "", (c > 0 ? p / c : 0)
        printf "%-10s speed ratio registry / --come-finestra: %.2f\n", "", (r > 0 ? c / r : 0) }'
done
