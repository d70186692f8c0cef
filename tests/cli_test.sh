#!/usr/bin/env bash
# rarerada-check run as a user runs it: each command on the fixtures in cli/
# (compared line by line with the .expected files, checked by hand), a
# spreadsheet export, standard input, several files, CSV fields, exit
# statuses, every message, hostile lines and the progress shown on a
# terminal.
# usage: cli_test.sh PROGRAM VERSION
set -euo pipefail
check=$1
version=$2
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

# Every command on its fixture. Fields: line, text, verdict, [--mostra...], note, [IBAN].
while read -r expected status args; do
    # shellcheck disable=SC2086 # the arguments are words
    run "$status" $args
    diff -u "$expected" "$work/out" || fail "rarerada-check $args"
done <<'EOF'
iban.expected        1 iban --come-finestra iban.txt
registry.expected    1 iban registry.txt
stampa.expected      1 stampa registry.txt
stampa-utf8.expected 1 stampa stampa-utf8.txt
bic.expected         1 bic bic.txt
bban.expected        1 bban bban.txt
cin.expected         1 cin --iban cin.txt
fornitori.expected   1 iban --come-finestra --column 2 fornitori.csv
coordinate.expected  1 cin --iban --delimiter ; --column 2 coordinate.csv
coordinate.expected  1 cin --iban --column 2 coordinate.csv
export.expected      1 iban --intestazione --column 3 --mostra 1 --mostra 2 export.csv
EOF
run 1 iban --come-finestra iban.txt
[ "$(cat "$work/err")" = "rarerada-check: 8 righe, 4 corrette, 4 errate, 3 con avviso; 1 riga vuota saltata" ] || fail "summary: $(cat "$work/err")"

# Lines of blanks only (a no-break space, in UTF-8 and as Windows-1252 has
# it, spaces, a tab) are not judged, nor taken for a header: counted apart.
printf '\302\240\n \t\n\240\nIT60X0542811101000000123456\n\n' >"$work/blank.txt"
for command in iban bban cin bic; do
    "$check" $command "$work/blank.txt" >"$work/out" 2>"$work/err" || true
    [ "$(wc -l <"$work/out")" = 1 ] && grep -q '; 4 righe vuote saltate$' "$work/err" && ! grep -q intestazione "$work/err" \
        || fail "$command on blank lines: $(cat "$work/out" "$work/err")"
done

# The export without --intestazione: its header is judged, and reported once.
run 1 iban --column 3 --mostra 1 export.csv
[ "$(head -n1 "$work/out")" = $'1\tIBAN\terrato\tFornitore\tmanca l\'IBAN: il campo ha solo un\'etichetta o dei segni' ] || fail "header line: $(head -n1 "$work/out")"
[ "$(grep -c 'sembra un.intestazione; --intestazione la salta' "$work/err")" = 1 ] || fail "header: $(cat "$work/err")"
grep -q '(la riga 1 sembra un.intestazione: --intestazione la salta)$' "$work/err" || fail "summary hint: $(cat "$work/err")"
# A column and no delimiter: the delimiter is chosen from the first record
# (quotes respected) and said; a record that lacks the column is told which
# delimiter would give it.
printf 'Nome,Via,IBAN\n"Rossi; Figli, S.p.A.",Via Roma,IT60X0542811101000000123456\nBianchi;Via Po;IT60X0542811101000000123456\n' >"$work/comma.csv"
run 1 iban --intestazione --colonna 3 "$work/comma.csv"
grep -q "separatore ',', dalla prima riga" "$work/err" || fail "the comma not chosen: $(cat "$work/err")"
[ "$(cut -f1,3 "$work/out" | tr '\t\n' ':,')" = "2:corretto,3:errato," ] || fail "comma CSV: $(cat "$work/out")"
grep -q $'\tla riga non ha il campo 3; con il separatore \';\' lo avrebbe$' "$work/out" || fail "the hint: $(cat "$work/out")"
printf 'a\tb\tIT60X0542811101000000123456\n' >"$work/tab.tsv"
run 0 iban --colonna 3 "$work/tab.tsv"
grep -q "separatore tabulazione, dalla prima riga" "$work/err" || fail "the tab not chosen: $(cat "$work/err")"
run 0 iban --colonna 3 --separatore tab "$work/tab.tsv"
! grep -q "dalla prima riga" "$work/err" || fail "a given delimiter chosen again: $(cat "$work/err")"

# A column by its name in the header, case and accents aside (it implies
# --intestazione); a name the header lacks is a usage error that lists its names.
printf 'Fornitore;Città;Codice IBAN\nRossi;Milano;IT60X0542811101000000123456\n' >"$work/named.csv"
run 0 iban --colonna "codice iban" --mostra 1 "$work/named.csv"
[ "$(cut -f1,2,4 "$work/out")" = $'2\tIT60X0542811101000000123456\tRossi' ] || fail "a column by name: $(cat "$work/out")"
run 1 iban --colonna CITTA "$work/named.csv"
[ "$(cut -f2 "$work/out")" = Milano ] || fail "a column by a name with an accent: $(cat "$work/out")"
run 2 iban --colonna IBAN "$work/named.csv"
grep -q "l'intestazione non ha la colonna 'IBAN'; ha: Fornitore, Città, Codice IBAN" "$work/err" \
    || fail "an unknown column name: $(cat "$work/err")"

# Excel's CSV on an Italian PC: Windows-1252, said once, and written as
# UTF-8; its no-break space is a blank. --codifica forces either reading.
printf 'Fornitore;IBAN\r\nSociet\340 Rossi;IT60\240X054\2402811\2401010\2400000\2400123\240456\r\nN\350ri;IT60X0542811101000000123457\r\n' \
    >"$work/excel.csv"
run 1 iban --colonna IBAN --mostra 1 "$work/excel.csv"
[ "$(grep -c "^rarerada-check: '$work/excel.csv' non è UTF-8: letto come Windows-1252$" "$work/err")" = 1 ] \
    || fail "Windows-1252 unsaid: $(cat "$work/err")"
[ "$(cut -f1,3,4 "$work/out" | tr '\t\n' ':|')" = "2:corretto:Società Rossi|3:errato:Nèri|" ] \
    || fail "Windows-1252 read: $(cat "$work/out")"
iconv -f utf-8 -t utf-8 "$work/out" >/dev/null || fail "output that is not UTF-8"
run 1 iban --colonna IBAN --mostra 1 --codifica utf-8 "$work/excel.csv"
! grep -q "non è UTF-8" "$work/err" && grep -q $'^2\t.*\terrato\tSociet\xEF\xBF\xBD Rossi\t' "$work/out" \
    || fail "--codifica utf-8: $(cat "$work/out" "$work/err")"
printf 'Fornitore;IBAN\nSociet\303\240;IT60X0542811101000000123456\n' >"$work/utf8.csv"
run 0 iban --colonna 2 --intestazione --mostra 1 --encoding windows-1252 "$work/utf8.csv"
[ "$(cut -f4 "$work/out")" = $'Societ\xC3\x83\xC2\xA0' ] && ! grep -q "non è UTF-8" "$work/err" \
    || fail "--codifica windows-1252: $(cat "$work/out" "$work/err")"

# A quote that never closes takes its own line only: the lines after it are
# judged, and the summary counts it.
printf 'IBAN;Nome\nIT60X0542811101000000123456;"Rossi\nIT60X0542811101000000123456;Bianchi\n' >"$work/quote.csv"
run 1 iban --colonna IBAN --mostra 2 "$work/quote.csv"
[ "$(cut -f1,3,4,5 "$work/out" | tr '\t\n' ':|')" = \
    "2:errato:Rossi:virgolette aperte alla riga 2 e mai chiuse|3:corretto:Bianchi:Italia, area SEPA|" ] \
    || fail "an unclosed quote: $(cat "$work/out")"
grep -q '; 1 riga con virgolette mai chiuse$' "$work/err" || fail "unclosed quotes uncounted: $(cat "$work/err")"

# Without --colonna: the column found by the header's name or by what the
# first records hold, said with how to pick another; none found, nothing is
# judged and the status is 2; a header name for --mostra; the sheet back.
printf 'Ragione sociale;Codice IBAN;Importo\nRossi;IT60X0542811101000000123456;100\n' >"$work/found.csv"
run 0 iban "$work/found.csv"
[ "$(cut -f1,2 "$work/out")" = $'2\tIT60X0542811101000000123456' ] || fail "the column found: $(cat "$work/out")"
grep -qx "rarerada-check: $work/found.csv: colonna 2 «Codice IBAN», dall'intestazione; per sceglierne un'altra: --colonna N o --colonna NOME" \
    "$work/err" || fail "the column's choice unsaid: $(cat "$work/err")"
printf 'Nome,Citt\303\240\nRossi,Roma\n' >"$work/none.csv"
run 2 iban "$work/none.csv"
[ ! -s "$work/out" ] && grep -qx "rarerada-check: $work/none.csv: nessuna colonna sembra di IBAN, né per il nome né per ciò che contiene: sceglila con --colonna N o --colonna NOME" \
    "$work/err" || fail "no column: $(cat "$work/out" "$work/err")"
run 2 iban --show Fornitore "$work/found.csv"
grep -qx "rarerada-check: $work/found.csv: l'intestazione non ha la colonna 'Fornitore'; ha: Ragione sociale, Codice IBAN, Importo" \
    "$work/err" || fail "an unknown --mostra name: $(cat "$work/err")"
run 1 iban --no-header "$work/found.csv"
[ "$(cut -f1,3 "$work/out" | tr '\t\n' ':,')" = "1:errato,2:corretto," ] || fail "--no-header: $(cat "$work/out")"
run 0 iban --show all --format csv "$work/found.csv"
[ "$(head -n1 "$work/out")" = $'\xEF\xBB\xBF"Ragione sociale";"Codice IBAN";"Importo";"esito";"motivo o nota";"IBAN elettronico";"IBAN stampa";"paese";"area SEPA"\r' ] \
    || fail "--mostra tutto's header row: $(head -n1 "$work/out")"

# JSON Lines: every line one object that a JSON reader takes, with the
# fields named in the header; CSV: a header row and a BOM.
run 1 iban --intestazione --colonna 3 --mostra 1 --mostra 2 --formato json export.csv
python3 - "$work/out" <<'PY' || fail "JSON output: $(head -n3 "$work/out")"
import json, sys
rows = [json.loads(line) for line in open(sys.argv[1], encoding="utf-8")]
assert rows and all(set(r) >= {"riga", "testo", "esito", "motivo", "posizione", "paese", "nota", "campi"} for r in rows)
assert all((r["motivo"] is None) == (r["esito"] == "corretto") for r in rows)
assert all(list(r["campi"]) == ["Fornitore", "Indirizzo"] for r in rows), rows[0]["campi"]
assert any(r["paese"] == "IT" for r in rows) and all(r["posizione"] is None for r in rows)
PY
run 1 iban --intestazione --colonna 3 --mostra 1 --formato csv export.csv
head -c 3 "$work/out" | od -An -tx1 | grep -q 'ef bb bf' && head -n1 "$work/out" | grep -q $'"riga";"testo";"esito";"Fornitore";"nota"\r$' \
    || fail "CSV header: $(head -n1 "$work/out" | od -c | head -3)"
echo IT60X0542811101000000123456 >"$work/one.txt"
run 0 iban --formato csv --solo-errori "$work/one.txt"
[ "$(wc -l <"$work/out")" = 1 ] || fail "CSV without rows: $(cat "$work/out")"

# --suggerisci: the likely intended IBAN after the reason; the line stays
# wrong, and so does the status.
printf 'IT60X0542811101000000124356\nIT60X0542811101000000123456\n' >"$work/typo.txt"
run 1 iban --suggerisci "$work/typo.txt"
[ "$(head -n1 "$work/out")" = $'1\tIT60X0542811101000000124356\terrato\tcifre di controllo errate; forse intendevi: IT60X0542811101000000123456 (scambio 24-25)' ] \
    || fail "--suggerisci: $(cat "$work/out")"
run 1 iban --suggest --formato json "$work/typo.txt"
python3 -c '
import json, sys
wrong, right = (json.loads(line) for line in open(sys.argv[1], encoding="utf-8"))
assert wrong["possibili"] == 1 and wrong["suggerimenti"] == [{"testo": "IT60X0542811101000000123456",
    "modifica": "scambio 24-25", "posizione": 24, "solo_cifre_di_controllo": False}], wrong
assert right["possibili"] == 0 and right["suggerimenti"] == [], right
' "$work/out" || fail "--suggerisci in JSON: $(cat "$work/out")"

# stampa: a list to print, and each wrong line's reason on standard error.
run 1 stampa registry.txt
grep -q '^rarerada-check: riga 3: CIN errato: per questo conto è E$' "$work/err" || fail "stampa's reasons: $(cat "$work/err")"
[ "$(grep -c ': riga ' "$work/err")" = 9 ] || fail "stampa's reasons: $(cat "$work/err")"

# A first line that is a code is no header; --intestazione skips it all the
# same, but says so.
run 1 iban registry.txt
! grep -q intestazione "$work/err" || fail "a code taken for a header"
run 1 iban --intestazione registry.txt
grep -q "^rarerada-check: registry.txt: la riga 1 non sembra un'intestazione" "$work/err" || fail "a code skipped unsaid"
run 1 iban --intestazione --colonna 3 export.csv
! grep -q "non sembra" "$work/err" || fail "a header taken for data: $(cat "$work/err")"
run 2 iban --colonna 1000000 export.csv
grep -q -- "--colonna vuole un numero di campo da 1 a 999999" "$work/err" || fail "the column's limit: $(cat "$work/err")"

# Standard input, by default, as "-", from where the shell left it, and twice.
"$check" iban --come-finestra <iban.txt >"$work/out" 2>/dev/null || true
diff -u iban.expected "$work/out" || fail "iban from standard input"
"$check" bban - <bban.txt >"$work/out" 2>/dev/null || true
diff -u bban.expected "$work/out" || fail "bban from '-'"
{ read -r _; "$check" iban --column 3 >"$work/out" 2>/dev/null || true; } <export.csv
[ "$(cut -f2 "$work/out" | head -n1)" = "IT60 X054 2811 1010 0000 0123 456" ] || fail "stdin read again from the start"
"$check" iban - - <registry.txt >"$work/out" 2>"$work/err" || true
[ "$(wc -l <"$work/out")" = 18 ] || fail "'- -' judged the input $(wc -l <"$work/out") times over 18 lines"
head -n1 "$work/out" | grep -q $'^-:1\t' || fail "several inputs are named: $(head -n1 "$work/out")"

# Line ends: LF, CRLF, a lone CR, and none at the end.
for ends in '\n' '\r\n' '\r'; do
    printf "IT60X0542811101000000123456${ends}DE89370400440532013000${ends}XY${ends}BE41539007547035" >"$work/ends.txt"
    run 1 iban "$work/ends.txt"
    [ "$(cut -f1,3 "$work/out" | tr '\t\n' ':,')" = "1:corretto,2:corretto,3:errato,4:errato," ] \
        || fail "line ends $ends: $(cat "$work/out")"
done

# Coordinates given as arguments, and words that are not.
run 0 cin --iban 05428 11101 000000123456
[ "$(cat "$work/out")" = $'1\t05428 11101 000000123456\tcorretto\tX\tIT60X0542811101000000123456' ] \
    || fail "composition: $(cat "$work/out")"
# Bank codes first: coordinates, even where a file has the account's name.
(cd "$work" && touch 000000123456 && "$check" cin 05428 11101 000000123456 >"$work/out" 2>"$work/err") \
    || fail "coordinates beside a file of the same name: $(cat "$work/err")"
grep -q $'\tcorretto\tX$' "$work/out" || fail "coordinates beside a file: $(cat "$work/out")"
run 0 cin 5428 11101 000000123456
[ "$(cut -f4 "$work/out")" = X ] || fail "leading zeros are not put back: $(cat "$work/out")"

# Exit status 0 when every line is correct; --only-errors leaves out the good ones.
printf 'IT60X0542811101000000123456\nDE89370400440532013000\n' >"$work/good.txt"
run 0 iban "$work/good.txt"
[ "$(cat "$work/err")" = "rarerada-check: 2 righe, 2 corrette, 0 errate, 0 con avviso" ] || fail "$(cat "$work/err")"
run 1 iban --come-finestra --only-errors iban.txt
[ "$(cut -f3 "$work/out" | sort -u)" = errato ] || fail "--only-errors printed correct lines"
[ "$(wc -l <"$work/out")" = 4 ] || fail "--only-errors printed $(wc -l <"$work/out") lines"

# Several files: each line field names its file.
run 1 iban --come-finestra "$work/good.txt" iban.txt
grep -q $'^iban.txt:4\tIT61X0542811101000000123456\terrato\tcifre di controllo errate$' "$work/out" \
    || fail "lines do not name the file"

# Every message: status, and what standard output and standard error say.
printf 'x\n' >"$work/one.txt"
mkdir -p "$work/folder"
while IFS='|' read -r status where message args; do
    # shellcheck disable=SC2086 # the arguments are words
    run "$status" ${args//@/$work}
    grep -qF -- "${message//@/$work}" "$work/$where" || fail "rarerada-check ${args//@/$work}: no '$message' in $where: $(cat "$work/$where")"
done <<'EOF'
2|err|impossibile aprire '@/missing.txt': il file non esiste|iban @/missing.txt
2|err|impossibile leggere '@/folder': è una cartella|iban @/folder
2|err|opzione sconosciuta '--colonne'|iban --colonne 2
2|err|--colonna vuole un numero di campo da 1 a 999999|iban --column 0
2|err|--mostra vuole un numero di campo da 1 a 999999|iban --mostra 0
2|err|--intestazione e --senza-intestazione si escludono|iban --header --no-header
2|err|--senza-intestazione non vale con una colonna data per nome|iban --colonna IBAN --senza-intestazione
2|err|--senza-intestazione non vale con una colonna data per nome|iban --mostra Nome --no-header
2|err|--mostra tutto copia già ogni campo|iban --mostra tutto --mostra 2
2|err|--iban vale solo per il comando cin|bban --iban
2|err|--come-finestra vale solo per il comando iban|bban --come-finestra
2|err|comando sconosciuto 'conta'|conta
2|err|manca il comando|
1|err|1 riga, 0 corrette, 1 errata, 0 con avviso|iban @/one.txt
1|out|l'ABI ha 6 cifre (al massimo 5)|cin 054289 11101 000000123456
1|out|il conto deve avere 12 caratteri, ne ha 13|cin 5428 11101 0000001234567
0|out|	corretto	X|cin 5428 11101 123456
1|out|l'ABI deve avere solo cifre: 'ABCDE'|cin ABCDE 11101 000000123456
0|out|	corretto	V	IT79V0542811101IBAN00012345|cin --iban 05428 11101 IBAN00012345
1|out|carattere non ammesso '«' alla posizione 6 del conto|cin 05428 11101 12345«
1|out|campo vuoto|iban --column 3 export.csv
1|err|1 riga vuota saltata|iban iban.txt
1|out|troppo corto (1 carattere)|iban registry.txt
1|out|la riga non ha il campo 9|iban --column 9 export.csv
0|out|Uso: rarerada-check COMANDO|-h
0|out|Uso: rarerada-check COMANDO|iban -h
0|out|--mostra N|--help
EOF
# A folder given as standard input is named as standard input, not "-".
run 2 iban <"$work/folder"
grep -qx "rarerada-check: impossibile leggere lo standard input: è una cartella" "$work/err" \
    || fail "a folder as standard input: $(cat "$work/err")"
run 2 iban - "$work/folder" <"$work/folder"
[ "$(grep -c 'impossibile leggere' "$work/err")" = 2 ] && grep -q "impossibile leggere '$work/folder'" "$work/err" \
    && grep -q "impossibile leggere lo standard input" "$work/err" || fail "'-' and a folder: $(cat "$work/err")"
run 2 iban missing.txt iban.txt
[ "$(wc -l <"$work/out")" = 8 ] || fail "the files after a missing one are not checked"
run 0 --version
[ "$(cat "$work/out")" = "rarerada-check $version" ] || fail "--version: $(cat "$work/out")"
# Output that cannot be written: status 2 and why, never a false 0.
status=0
"$check" --help >/dev/full 2>"$work/err" || status=$?
[ "$status" = 2 ] && grep -q 'impossibile scrivere sullo standard output: spazio esaurito sul disco' "$work/err" \
    || fail "--help to a full disk: $status $(cat "$work/err")"
status=0
"$check" iban registry.txt >/dev/full 2>"$work/err" || status=$?
[ "$status" = 2 ] && grep -q 'impossibile scrivere il risultato: spazio esaurito sul disco' "$work/err" \
    || fail "a full disk: $status $(cat "$work/err")"
# A file this user may not read (as root, the test reads it as nobody).
printf 'IT60X0542811101000000123456\n' >"$work/secret.txt"
chmod 000 "$work/secret.txt"
as_user=()
[ "$(id -u)" -ne 0 ] || as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
chmod 755 "$work"
status=0
"${as_user[@]}" "$check" iban "$work/secret.txt" >/dev/null 2>"$work/err" || status=$?
[ "$status" = 2 ] && grep -q "impossibile aprire '$work/secret.txt': permesso negato" "$work/err" \
    || fail "a file not to be read: $status $(cat "$work/err")"

# Hostile lines are judged wrong, reported with their number, and the run
# goes on; the empty line is not judged.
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
run 1 iban --come-finestra --codifica utf-8 "$work/hostile.txt"
[ "$(wc -l <"$work/out")" = 7 ] || fail "$(wc -l <"$work/out") output lines for 7 lines to judge"
verdicts=$(cut -f1,3 "$work/out" | tr '\t\n' ': ')
[ "$verdicts" = "1:errato 2:corretto 3:errato 4:corretto 5:errato 7:errato 8:corretto " ] || fail "verdicts: $verdicts"
sed -n 3p "$work/out" | grep -q $'^3\tIT60X05428\\\\x00111010000001234\terrato\t' || fail "NUL line: $(sed -n 3p "$work/out")"
sed -n 1p "$work/out" | grep -q $'^1\t7777777777.*…\terrato\triga troppo lunga (oltre 64 KiB)$' \
    || fail "the long line: $(sed -n 1p "$work/out" | cut -c1-200)"
# "à" is one character as typed into the window: 27 in all, so no length warning.
sed -n 6p "$work/out" | grep -q $'\tcarattere non ammesso alla posizione 27$' || fail "UTF-8: $(sed -n 6p "$work/out")"
# A line cut short keeps none of its fields for --mostra; the next one does.
{ head -c 100000 /dev/zero | tr '\0' '7'; printf ';Rossi\nIT60X0542811101000000123456;Bianchi\n'; } >"$work/cut.csv"
run 1 iban --column 1 --mostra 2 "$work/cut.csv"
[ "$(cut -f1,3,4,5 "$work/out" | tr '\t\n' ':|')" = "1:errato::riga troppo lunga (oltre 64 KiB)|2:corretto:Bianchi:Italia, area SEPA|" ] \
    || fail "--mostra beside a cut line: $(cut -c1-60 "$work/out")"

# A large file shows its progress on standard error when that is a terminal
# and standard output is not; with results on the terminal, never.
for _ in $(seq 700000); do echo IT60X0542811101000000123456; done >"$work/large.txt"
script -qec "'$check' iban '$work/large.txt' >/dev/null" "$work/tty.log" >/dev/null
grep -q '%' "$work/tty.log" || fail "no progress on a terminal"
"$check" iban "$work/large.txt" 2>"$work/err" >/dev/null
! grep -q '%' "$work/err" || fail "progress written when standard error is not a terminal"
script -qec "'$check' iban --only-errors '$work/large.txt'" "$work/tty.log" >/dev/null
! grep -q '%' "$work/tty.log" || fail "progress written between results on a terminal"
# A reader that goes away (| head) ends the run quietly, as other filters
# do: no message, and the status of what was judged (a full disk, above, is
# an error).
set +o pipefail
"$check" iban "$work/large.txt" 2>"$work/err" | head -n1 >/dev/null
status=${PIPESTATUS[0]}
set -o pipefail
[ "$status" = 0 ] && [ ! -s "$work/err" ] || fail "a closed pipe: status $status: $(cat "$work/err")"
echo "rarerada-check test passed"
