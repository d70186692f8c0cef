#!/usr/bin/env bash
# rarerada-check iban --colonna 1 on a generated sheet of 1,000,000 rows (gen_ibans's
# list, gen_sheet: IBAN, a supplier's name, a number) read as .xlsx with
# shared strings (as Excel and LibreOffice write it), as .xlsx with inline
# strings, and as the same rows in a ";" CSV (every field quoted, and as
# Excel saves it, quoted only where needed): on the cores BENCH_CPUS
# (default 0-3, four cores: a sheet is inflated, cut, parsed in pieces, made
# into records and judged on several threads, the CSV read and judged on
# one), warm cache, output to a file; the best of RUNS (default 3) of the
# elapsed time, with its CPU time (user + system) and the peak resident
# memory (GNU time), and the ratio of each sheet's time to the CSV's. Also
# checks that the three give the same output.
# usage: bench/sheet_bench.sh [BUILD_DIR] [ROWS]
set -euo pipefail
export LC_ALL=C
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-$ROOT/build}
rows=${2:-1000000}
check=$build/cli/rarerada-check gen=$build/bench/gen_ibans sheet=$build/bench/gen_sheet
for f in "$check" "$gen" "$sheet"; do
    [ -x "$f" ] || { echo "missing $f: build first" >&2; exit 2; }
done
[ -x /usr/bin/time ] || { echo "needs GNU time (Debian package time)" >&2; exit 2; }
work=$(mktemp -d "${TMPDIR:-/tmp}/sheet-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT

"$gen" "$rows" >"$work/list.txt"
"$sheet" "$work/shared.xlsx" "$work/rows.csv" <"$work/list.txt"
"$sheet" --inline "$work/inline.xlsx" "$work/rows.csv" <"$work/list.txt"
# The same rows as Excel saves them, quoted only where a field needs it: no
# field of these does.
tr -d '"' <"$work/rows.csv" >"$work/plain.csv"

# best_of INPUT OUTPUT: the fastest run as "seconds peak_KiB cpu_seconds".
best_of() {
    local input=$1 output=$2 best='' line
    for _ in $(seq "${RUNS:-3}"); do
        rm -f "$output"
        local start=$EPOCHREALTIME used
        used=$(taskset -c "${BENCH_CPUS:-0-3}" /usr/bin/time -f '%M %U %S' sh -c \
            "'$check' iban --colonna 1 '$input' >'$output' 2>/dev/null; [ \$? -le 1 ]" 2>&1 | tail -n1)
        line="$(awk -v a="$start" -v b="$EPOCHREALTIME" -v u="$used" \
            'BEGIN { split(u, f, " "); printf "%.4f %d %.2f", b - a, f[1], f[2] + f[3] }')"
        if [ -z "$best" ] || awk -v a="${line%% *}" -v b="${best%% *}" 'BEGIN { exit !(a < b) }'; then best=$line; fi
    done
    echo "$best"
}

cat "$work"/* >/dev/null # warm the cache
read -r csv_s csv_kb csv_cpu <<<"$(best_of "$work/rows.csv" "$work/csv.out")"
read -r plain_s plain_kb plain_cpu <<<"$(best_of "$work/plain.csv" "$work/plain.out")"
read -r shared_s shared_kb shared_cpu <<<"$(best_of "$work/shared.xlsx" "$work/shared.out")"
read -r inline_s inline_kb inline_cpu <<<"$(best_of "$work/inline.xlsx" "$work/inline.out")"
for out in plain shared inline; do
    cmp -s "$work/csv.out" "$work/$out.out" || { echo "the $out sheet's output differs from the CSV's" >&2; exit 1; }
done
echo "$rows rows: the two sheets and the two CSVs give the same output; cores ${BENCH_CPUS:-0-3}"
printf '%-28s %8s %10s %12s %10s %12s %12s\n' input MB seconds "CPU seconds" "peak KiB" "/ CSV" "/ unquoted"
for row in "CSV, every field quoted|rows.csv|$csv_s|$csv_kb|$csv_cpu" \
    "CSV, as Excel saves it|plain.csv|$plain_s|$plain_kb|$plain_cpu" \
    ".xlsx (shared strings)|shared.xlsx|$shared_s|$shared_kb|$shared_cpu" \
    ".xlsx (inline strings)|inline.xlsx|$inline_s|$inline_kb|$inline_cpu"; do
    IFS='|' read -r name file s kb cpu <<<"$row"
    awk -v p="$name" -v mb="$(stat -c %s "$work/$file")" -v s="$s" -v k="$kb" -v c="$csv_s" -v q="$plain_s" \
        -v u="$cpu" 'BEGIN { printf "%-28s %8.1f %10.3f %12.2f %10d %12.2f %12.2f\n", p, mb / 1e6, s, u, k, s / c, s / q }'
done
