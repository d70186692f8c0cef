#!/usr/bin/env bash
# rarerada-check run as a user runs it: each command on the fixtures in cli/
# (compared line by line with the .expected files), standard input, several
# files, CSV fields, exit statuses, error messages, hostile lines and the
# progress shown on a terminal.
# usage: cli_test.sh PROGRAM
set -euo pipefail
check=$1
fixtures=$(cd "$(dirname "${BASH_SOURCE[0]}")/cli" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
cd "$fixtures"

# run EXPECTED_STATUS ARGS...: output in $work/out, errors in $work/err.
run() {
    local expected=$1 status=0
    shift
    "$check" "$@" >"$work/out" 2>"$work/err" || status=$?
    [ "$status" = "$expected" ] || fail "rarerada-check $* ended with $status, not $expected: $(cat "$work/err")"
}

run 1 iban --come-finestra iban.txt
diff -u iban.expected "$work/out" || fail "iban --come-finestra iban.txt"
[ "$(cat "$work/err")" = "rarerada-check: 9 righe, 4 corrette, 5 errate, 4 con avviso" ] || fail "summary: $(cat "$work/err")"
# By default every registry country, print format accepted, national digits checked.
run 1 iban registry.txt
diff -u registry.expected "$work/out" || fail "iban registry.txt"
run 1 stampa registry.txt
diff -u stampa.expected "$work/out" || fail "stampa registry.txt"
run 1 bic bic.txt
diff -u bic.expected "$work/out" || fail "bic bic.txt"
run 2 bban --come-finestra
run 1 bban bban.txt
diff -u bban.expected "$work/out" || fail "bban bban.txt"
run 1 cin --iban cin.txt
diff -u cin.expected "$work/out" || fail "cin --iban cin.txt"
run 1 iban --come-finestra --column 2 fornitori.csv
diff -u fornitori.expected "$work/out" || fail "iban --column 2 fornitori.csv"
run 1 cin --iban --delimiter ';' --column 2 coordinate.csv
diff -u coordinate.expected "$work/out" || fail "cin on CSV fields"

# Standard input, by default and as "-".
"$check" iban --come-finestra <iban.txt >"$work/out" 2>/dev/null || true
diff -u iban.expected "$work/out" || fail "iban from standard input"
"$check" bban - <bban.txt >"$work/out" 2>/dev/null || true
diff -u bban.expected "$work/out" || fail "bban from '-'"

# The example IBAN composed from its coordinates, given as arguments.
run 0 cin --iban 05428 11101 000000123456
[ "$(cat "$work/out")" = $'05428 11101 000000123456\tcorretto\tX\tIT60X0542811101000000123456' ] \
    || fail "composition: $(cat "$work/out")"
run 0 cin 5428 11101 000000123456
[ "$(cut -f3 "$work/out")" = X ] || fail "leading zeros are not put back: $(cat "$work/out")"
run 1 cin 5428 11101 00000012345
grep -q 'il conto deve avere 12 caratteri' "$work/out" || fail "short account: $(cat "$work/out")"

# Exit status 0 when every line is correct; --only-errors leaves out the good ones.
printf 'IT60X0542811101000000123456\nDE89370400440532013000\n' >"$work/good.txt"
run 0 iban "$work/good.txt"
run 1 iban --come-finestra --only-errors iban.txt
[ "$(cut -f2 "$work/out" | sort -u)" = errato ] || fail "--only-errors printed correct lines"
[ "$(wc -l <"$work/out")" = 5 ] || fail "--only-errors printed $(wc -l <"$work/out") lines"

# Several files: each note names its file and line.
run 1 iban --come-finestra "$work/good.txt" iban.txt
grep -q $'\terrato\tiban.txt, riga 4: cifre di controllo errate$' "$work/out" || fail "notes do not name the file"

# Usage and input errors: status 2 and an Italian message naming what is wrong.
run 2 iban "$work/missing.txt" iban.txt
grep -q "impossibile aprire '$work/missing.txt': il file non esiste" "$work/err" || fail "missing file: $(cat "$work/err")"
[ "$(wc -l <"$work/out")" = 9 ] || fail "the files after a missing one are not checked"
run 2 iban --colonna 2
grep -q "opzione sconosciuta '--colonna'" "$work/err" || fail "bad option: $(cat "$work/err")"
run 2 iban --column zero
run 2 bban --iban
run 2 conta
run 2
run 2 iban "$fixtures"
grep -q "errore di lettura di '$fixtures'" "$work/err" || fail "a folder as input: $(cat "$work/err")"
run 0 --help
grep -q '^Uso: rarerada-check COMANDO' "$work/out" || fail "--help"
run 0 --version
[ "$(cat "$work/out")" = "rarerada-check 1.1" ] || fail "--version: $(cat "$work/out")"

# Hostile lines are judged wrong, reported with their number, and the run goes on.
{
    head -c 10485760 /dev/zero | tr '\0' '7'
    printf '\nIT60X0542811101000000123456\n'
    printf 'IT60X05428\000111010000001234\n'
    printf 'IT60X0542811101000000123456\n'
    printf 'IT60X\377\376542811101000000123456\n'
    printf '\n'
    printf 'IT60X054281110100000012345\303\240\n'
    printf 'IT60X0542811101000000123456'
} >"$work/hostile.txt"
run 1 iban --come-finestra "$work/hostile.txt"
[ "$(wc -l <"$work/out")" = 8 ] || fail "$(wc -l <"$work/out") output lines for 8 input lines"
verdicts=$(cut -f2 "$work/out" | tr '\n' ' ')
[ "$verdicts" = "errato corretto errato corretto errato errato errato corretto " ] || fail "verdicts: $verdicts"
sed -n 3p "$work/out" | grep -q $'^IT60X05428\\\\x00111010000001234\terrato\triga 3: ' || fail "NUL line: $(sed -n 3p "$work/out")"
sed -n 1p "$work/out" | cut -f3 | grep -q '^riga 1: ' || fail "the long line has no note"
# "à" is one character as typed into the window: 27 in all, so no length warning.
sed -n 7p "$work/out" | grep -q $'\triga 7: carattere non ammesso alla posizione 27$' || fail "UTF-8: $(sed -n 7p "$work/out")"

# A large file on a terminal shows its progress on standard error.
for _ in $(seq 700000); do echo IT60X0542811101000000123456; done >"$work/large.txt"
script -qec "'$check' iban '$work/large.txt' >/dev/null" "$work/tty.log" >/dev/null
grep -q '%' "$work/tty.log" || fail "no progress on a terminal"
"$check" iban --come-finestra "$work/large.txt" 2>"$work/err" >/dev/null
! grep -q '%' "$work/err" || fail "progress written when standard error is not a terminal"
echo "rarerada-check test passed"
