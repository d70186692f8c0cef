#!/usr/bin/env bash
# rarerada-check --formato xlsx on a generated supplier list of 1,000,000
# rows (Ragione sociale;P.IVA;IBAN;Importo, the IBANs of gen_ibans: mostly
# valid, some mistyped or malformed), the whole sheet back with its verdict
# columns, against the same list written as CSV (its own columns, the same
# fields through --mostra, and the whole sheet with --mostra tutto): wall time and peak memory (GNU time),
# the best of RUNS runs (default 3), and the size of what was written.
# usage: bench/xlsx_bench.sh [BUILD_DIR]     (after ./scripts/run.sh or ./scripts/test.sh)
set -euo pipefail
export LC_ALL=C # a decimal point in the clock's readings, whatever the user's locale
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-$ROOT/build}
check=$build/cli/rarerada-check gen=$build/bench/gen_ibans
rows=${ROWS:-1000000} runs=${RUNS:-3}
for f in "$check" "$gen"; do
    [ -x "$f" ] || { echo "missing $f: build first" >&2; exit 2; }
done
[ -x /usr/bin/time ] || { echo "needs GNU time (Debian package time)" >&2; exit 2; }
work=$(mktemp -d "${TMPDIR:-/tmp}/xlsx-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT

list=$work/fornitori.csv
"$gen" "$rows" | awk 'BEGIN { print "Ragione sociale;P.IVA;IBAN;Importo" }
    { printf "Fornitore %d S.r.l.;%011d;%s;%d,%02d\n", NR, (NR * 7919) % 100000000000, $0, NR % 10000, NR % 100 }' >"$list"
cat "$list" >/dev/null # warm the cache

# best_of OUTPUT ARGS...: the fastest of the runs as "seconds peak_KiB bytes".
best_of() {
    local output=$1 best='' line
    shift
    for _ in $(seq "$runs"); do
        rm -f "$output"
        line=$(/usr/bin/time -f '%e %M' "$check" iban --colonna IBAN "$@" --uscita "$output" "$list" 2>&1 >/dev/null |
            tail -n1)
        if [ -z "$best" ] || awk -v a="${line%% *}" -v b="${best%% *}" 'BEGIN { exit !(a < b) }'; then best=$line; fi
    done
    echo "$best $(stat -c %s "$output")"
}

echo "$rows rows, $(stat -c %s "$list") bytes: $(head -n2 "$list" | tail -n1)"
printf '%-44s %10s %12s %14s\n' output seconds "peak KiB" bytes
read -r x_s x_kb x_b <<<"$(best_of "$work/esito.xlsx" --formato xlsx)"
read -r c_s c_kb c_b <<<"$(best_of "$work/esito.csv" --formato csv)"
read -r m_s m_kb m_b <<<"$(best_of "$work/mostra.csv" --formato csv --mostra 1 --mostra 2 --mostra 4)"
read -r t_s t_kb t_b <<<"$(best_of "$work/tutto.csv" --formato csv --mostra tutto)"
printf '%-44s %10.2f %12d %14d\n' "xlsx, the whole sheet and its verdicts" "$x_s" "$x_kb" "$x_b" \
    "csv" "$c_s" "$c_kb" "$c_b" "csv --mostra 1 --mostra 2 --mostra 4" "$m_s" "$m_kb" "$m_b" \
    "csv --mostra tutto, the whole sheet" "$t_s" "$t_kb" "$t_b"
awk -v x="$x_s" -v c="$c_s" -v m="$m_s" -v t="$t_s" 'BEGIN {
    printf "time ratio xlsx / csv: %.1f; / csv --mostra: %.1f; / csv --mostra tutto: %.1f\n", (c > 0 ? x / c : 0),
        (m > 0 ? x / m : 0), (t > 0 ? x / t : 0) }'
