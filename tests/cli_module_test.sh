#!/usr/bin/env bash
# rarerada-check and its module of workbooks (workbooks.so): found at its
# installed place beside the program's folder, where the round trip of a list
# written as .xlsx and read back works; and a program whose module is
# missing, is not a module, or is not this version's: a plain list judged as
# ever, a workbook read or written refused with why and status 2, no file of
# --uscita left.
# usage: cli_module_test.sh PROGRAM MODULE FROM_PROGRAM
#   FROM_PROGRAM: the module's installed folder from the program's ("../lib/rarerada")
set -euo pipefail
program=$1
module=$2
from_program=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# place NAME [MODULE_FILE [WHERE]]: a copy of the program in $work/NAME/bin,
# with MODULE_FILE as its workbooks.so in WHERE (relative to bin).
place() {
    mkdir -p "$work/$1/bin"
    cp "$program" "$work/$1/bin/rarerada-check"
    if [ $# -gt 1 ]; then
        mkdir -p "$work/$1/bin/${3:-.}"
        cp "$2" "$work/$1/bin/${3:-.}/workbooks.so"
    fi
}
place installed "$module" "$from_program"
place alone
printf 'not a module\n' >"$work/text.so"
place broken "$work/text.so"
# A shared object, but not this program's module: no entry point of its version.
place foreign "$(ldd "$program" | awk '$1 ~ /^libc\.so/ { print $3 }')"

printf 'IT60X0542811101000000123456\nIT60X0542811101000000123457\n' >"$work/list.txt"
"$program" iban "$work/list.txt" >"$work/list.expected" 2>/dev/null || [ $? = 1 ] || fail "the list"

# The installed layout: written as .xlsx, read back, the same verdicts.
"$work/installed/bin/rarerada-check" iban --formato xlsx --uscita "$work/book.xlsx" "$work/list.txt" 2>"$work/err" \
    || [ $? = 1 ] || fail "--formato xlsx with the installed module: $(cat "$work/err")"
[ "$(head -c 2 "$work/book.xlsx")" = PK ] || fail "no workbook written"
"$work/installed/bin/rarerada-check" iban "$work/book.xlsx" >"$work/out" 2>"$work/err" || [ $? = 1 ] \
    || fail "reading the workbook with the installed module: $(cat "$work/err")"
[ "$(cut -f3 "$work/out")" = "$(cut -f3 "$work/list.expected")" ] || fail "the workbook read back: $(cat "$work/out")"

# Each program without a module it can use: what it says, for each way of
# needing the module. Fields: place, expected status, what the message says
# (a grep pattern), arguments ($work/ before each file).
while IFS='|' read -r where status says args; do
    # shellcheck disable=SC2086 # the arguments are words
    set -- ${args//@/$work/}
    code=0
    "$work/$where/bin/rarerada-check" "$@" >"$work/out" 2>"$work/err" || code=$?
    [ "$code" = "$status" ] || fail "$where: rarerada-check $* ended with $code, not $status: $(cat "$work/err")"
    grep -q -- "$says" "$work/err" || fail "$where: rarerada-check $*: '$(cat "$work/err")' does not say '$says'"
    ! ls -a "$work" | grep -q '^new\.xlsx$\|^\.rarerada-' || fail "$where: rarerada-check $* left a file: $(ls -a "$work")"
done <<EOF
alone|2|^rarerada-check: '.*book.xlsx': il foglio di calcolo non si può leggere: manca il modulo dei fogli di calcolo: workbooks.so non è né in '$work/alone/lib/rarerada' né in '$work/alone/bin'$|iban @book.xlsx
alone|2|^rarerada-check: --formato xlsx non si può usare: manca il modulo dei fogli di calcolo|iban --formato xlsx --uscita @new.xlsx @list.txt
alone|2|^rarerada-check: --formato xlsx non si può usare: manca il modulo|iban --formato xlsx --uscita @new.xlsx @book.xlsx
broken|2|'.*book.xlsx': il foglio di calcolo non si può leggere: il modulo dei fogli di calcolo '$work/broken/bin/workbooks.so' non si carica: |iban @book.xlsx
broken|2|^rarerada-check: --formato xlsx non si può usare: il modulo .* non si carica|iban --formato xlsx --uscita @new.xlsx @list.txt
foreign|2|non è il modulo dei fogli di calcolo di rarerada-check [0-9.]*$|iban @book.xlsx
foreign|2|^rarerada-check: --formato xlsx non si può usare: .* non è il modulo|iban --formato xlsx --uscita @new.xlsx @list.txt
EOF

# A list of text needs no module: judged as ever, by each of them; with a
# workbook beside it, the list's lines written and the workbook refused.
for where in alone broken foreign; do
    "$work/$where/bin/rarerada-check" iban "$work/list.txt" >"$work/out" 2>"$work/err" || [ $? = 1 ] \
        || fail "$where: the list: $(cat "$work/err")"
    diff -u "$work/list.expected" "$work/out" || fail "$where: the list"
    code=0
    "$work/$where/bin/rarerada-check" iban "$work/list.txt" "$work/book.xlsx" >"$work/out" 2>"$work/err" || code=$?
    [ "$code" = 2 ] && [ "$(grep -c "list.txt:" "$work/out")" = 2 ] \
        || fail "$where: a list and a workbook: $code $(cat "$work/out" "$work/err")"
done
echo "module test passed"
