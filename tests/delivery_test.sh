#!/usr/bin/env bash
# The same bytes, delivered every way a user can deliver them, give the same
# output: each input is judged once from its file, and again through
# standard input, a pipe, a FIFO, a pipe that dd fills in blocks of many
# sizes, and a pipe whose reads end at chosen bytes (after every "\r",
# before every line end, inside every character of more than one byte, at
# the 64 KiB of a long line, at random), in several modes; the standard
# output, the messages (the input's name aside) and the exit status of each
# are compared with the file's. The inputs hold what a read's end can split:
# CRLF and lone CR line ends, line breaks inside quotes, quotes that never
# close, Windows-1252 after UTF-8, records at 64 KiB and one byte more.
# usage: delivery_test.sh PROGRAM
set -eu
check=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# Hands a file to standard output in pieces, each piece ending at a chosen
# byte; before the next piece it waits until the pipe is empty, so that the
# reader's read ends exactly there. Which bytes: any of "cr" (after each
# "\r"), "ends" (before each "\r" and "\n"), "quote" (after each '"'),
# "high" (after each byte from 128 up), "long" (64 KiB into each line longer
# than 60,000 bytes, and one and two bytes further), "every:N",
# "random:SEED", joined by ",".
cat >"$work/cut.py" <<'EOF'
import fcntl, os, random, re, struct, sys, termios, time

data = open(sys.argv[1], "rb").read()
cuts = set()
for kind in sys.argv[2].split(","):
    name, _, arg = kind.partition(":")
    if name == "cr":
        cuts.update(m.end() for m in re.finditer(rb"\r", data))
    elif name == "ends":
        cuts.update(m.start() for m in re.finditer(rb"[\r\n]", data))
    elif name == "quote":
        cuts.update(m.end() for m in re.finditer(rb'"', data))
    elif name == "high":
        cuts.update(m.end() for m in re.finditer(rb"[\x80-\xff]", data))
    elif name == "long":
        for m in re.finditer(rb"[^\r\n]{60000,}", data):
            cuts.update(m.start() + 65536 + d for d in (0, 1, 2))
    elif name == "every":
        cuts.update(range(int(arg), len(data), int(arg)))
    elif name == "random":
        rng = random.Random(int(arg))
        cuts.update(rng.randrange(1, max(2, len(data))) for _ in range(40))
    else:
        sys.exit("cut.py: unknown kind " + kind)
out = sys.stdout.fileno()
start = 0
try:
    for cut in sorted(c for c in cuts if 0 < c < len(data)) + [len(data)]:
        piece = memoryview(data)[start:cut]
        while piece:
            piece = piece[os.write(out, piece):]
        start = cut
        if cut == len(data):
            break
        deadline = time.monotonic() + 10
        while struct.unpack("i", fcntl.ioctl(out, termios.FIONREAD, b"\0\0\0\0"))[0] > 0:
            if time.monotonic() > deadline:
                sys.exit("cut.py: the reader stopped reading at byte %d" % cut)
            time.sleep(0.0001)
except BrokenPipeError:
    pass
EOF

# The inputs.
# A spreadsheet export: BOM, CRLF, line breaks and doubled quotes inside
# quoted fields, accents in UTF-8, a quote that never closes on its last
# lines.
printf '\xef\xbb\xbfFornitore;Indirizzo;IBAN;Note\r\n' >"$work/export.csv"
for i in $(seq 40); do
    printf '"Rossi; Figli %d";"Via Roma %d\r\n20100 Milano";IT60 X054 2811 1010 0000 0123 456;ok\r\n' "$i" "$i"
    printf 'Caff\xc3\xa8 Universit\xc3\xa0 %d;Piazza Dante;IT64V1749734306ZEGBYIL1IXW4;\r\n' "$i"
    printf '"M\xc3\xbcller ""Kaffee"" GmbH";"Hauptstra\xc3\x9fe 5";DE89 3704 0044 0532 0130 00;"a\r\nb"\r\n'
    printf 'Errato;Via;IT61X0542811101000000123456;\r\n'
done >>"$work/export.csv"
printf 'Aperta;"Via mai chiusa\r\nriga;IT60X0542811101000000123456\r\nIT60X0542811101000000123456;x\r\n' \
    >>"$work/export.csv"

# Windows-1252 from a spreadsheet on an Italian PC: lone CR line ends, the
# first bytes that are not UTF-8 far into the file.
{
    for i in $(seq 60); do printf 'Rossi %d;IT60X0542811101000000123456\r' "$i"; done
    for i in $(seq 60); do printf 'Caff\xe8 \x80%d;IT60X0542811101000000123456\rPerch\xe9;IT61X0542811101000000123456\r' "$i"; done
} >"$work/cp1252.csv"

# Lines at the longest length: an IBAN padded with blanks to 65,535, 65,536
# and 65,537 bytes, with CRLF, a lone CR and LF after them.
{
    for n in 65535 65536 65537; do
        for end in '\r\n' '\r' '\n'; do
            printf "IT60X0542811101000000123456%$((n - 27))s$end" ''
            printf 'IT60X0542811101000000123456\r\n'
        done
    done
} >"$work/long.txt"

# Quoted fields at the longest length: a record of 64 KiB whose quoted
# field closes near its end; a field still open at 64 KiB with no line
# break before it, and one with a line break before it (read again from the
# line after that break).
{
    printf 'Nome;IBAN\r\n'
    printf '"%65506s";IT60X0542811101000000123456\r\n' ''
    printf 'ok;IT60X0542811101000000123456\r\n'
    printf '"%65540s\r\nx";IT60X0542811101000000123456\r\n' ''
    printf '"a\r\n%65540s\r\nok;IT60X0542811101000000123456\r\n' ''
} >"$work/long.csv"

# The padded CRLF line of 64 KiB starting at byte 196,607, where a reader's
# first block of 256 KiB ends right after its "\r".
{
    for _ in $(seq 7021); do echo IT60X0542811101000000123456; done
    printf '%018d\n' 0
    printf 'IT60X0542811101000000123456%65509s\r\n' ''
    printf 'IT60X0542811101000000123456\r\n'
} >"$work/late.txt"

# Coordinates for the CIN, CRLF, a third of them wrong.
for i in $(seq 80); do printf '05428;11101;%012d\r\n0542;1110;IBAN%d\r\n0542X;11101;%d\r\n' "$i" "$i" "$i"; done \
    >"$work/cin.csv"

# A CSV by commas whose first bytes hold a semicolon: its delimiter is
# chosen from the whole first record, not from the first read's bytes.
{
    printf 'Nome;cognome,IBAN,Note\n'
    for i in $(seq 20); do printf 'Rossi;%d,IT60X0542811101000000123456,x\nBianchi;%d,IT60X0542811101000000123457,y\n' "$i" "$i"; done
} >"$work/commas.csv"

# Coordinates whose ABI, CAB and account columns lie apart, under a header
# that names them in its second record's place: the column's choice reads
# the first twenty records whole, quoted line breaks and CRLF among them.
{
    printf 'ABI;"Ragione\r\nsociale";CAB;Note;Numero conto\r\n'
    for i in $(seq 30); do printf '05428;"Rossi\r\n%d";11101;"a;b";%012d\r\n0542;Bianchi;1110;;IBAN%d\r\n' "$i" "$i" "$i"; done
} >"$work/apart.csv"

# The export as Excel saves "Testo Unicode": UTF-16 after its byte-order
# mark, which a read may split as it splits its every character.
{ printf '\xff\xfe'; tail -c +4 "$work/export.csv" | iconv -f UTF-8 -t UTF-16LE; } >"$work/export16.txt"

# Each input with a mode: INPUT|ARGUMENTS.
cases='
export.csv|iban --colonna IBAN --mostra 1 --formato csv
export.csv|iban --intestazione --colonna 3 --mostra 4 --formato json --suggerisci
cp1252.csv|iban --separatore ; --colonna 2 --mostra 1 --formato json
long.txt|iban
long.csv|iban --colonna 2 --mostra 1 --formato csv
late.txt|iban --formato json
cin.csv|cin --separatore ; --colonna 1 --iban --solo-errori
commas.csv|iban --colonna IBAN --mostra 1
commas.csv|iban --mostra tutto
export.csv|iban --mostra tutto --formato csv
apart.csv|cin --mostra tutto --formato json
export16.txt|iban --mostra tutto --formato json
'
# The ways beside the file for every input; then those for what an input
# holds: quotes or bytes from 128 up, lines of 64 KiB, a small size (a byte
# a read, for the first mode of an input).
ways='redirect dash cat fifo dd:7 dd:4096 dd:65537 cut:cr cut:ends cut:random:1'
ways_for() {
    local file=$1 first=$2
    echo "$ways"
    LC_ALL=C grep -qP '["\x80-\xff]' "$file" && echo cut:quote,high
    LC_ALL=C awk 'length > 60000 { found = 1; exit } END { exit !found }' "$file" && echo cut:long cut:every:4093
    [ "$(wc -c <"$file")" -gt 100000 ] || [ "$first" = no ] || echo dd:1 cut:every:1
}

# run WAY FILE ARGS...: rarerada-check on FILE delivered that way; its
# output, messages and status in $work/got.
run() {
    local way=$1 file=$2 status=0
    shift 2
    case $way in
        file) "$check" "$@" "$file" ;;
        redirect) "$check" "$@" <"$file" ;;
        dash) "$check" "$@" - <"$file" ;;
        cat)
            # shellcheck disable=SC2002 # a pipe, on purpose
            cat "$file" | "$check" "$@"
            ;;
        fifo)
            rm -f "$work/fifo"
            mkfifo "$work/fifo"
            cat "$file" >"$work/fifo" &
            "$check" "$@" "$work/fifo" || status=$?
            wait $!
            ;;
        dd:*) dd if="$file" bs="${way#dd:}" status=none | "$check" "$@" ;;
        cut:*) python3 "$work/cut.py" "$file" "${way#cut:}" | "$check" "$@" ;;
    esac >"$work/out" 2>"$work/err" || status=$?
    {
        cat "$work/out"
        echo "-- messages"
        sed -e "s|$file|INPUT|g; s|$work/fifo|INPUT|g; s|standard input|INPUT|g" "$work/err"
        echo "-- status $status"
    } >"$work/got"
}

deliveries=0
differed=0
previous=
while IFS='|' read -r input arguments; do
    [ -n "$input" ] || continue
    file=$work/$input
    # shellcheck disable=SC2086 # the arguments are words
    run file "$file" $arguments
    mv "$work/got" "$work/expected"
    grep -q '^-- status [01]$' "$work/expected" || fail "$input, $arguments: $(tail -n3 "$work/expected")"
    [ "$(sed '/^-- messages$/q' "$work/expected" | wc -l)" -gt 5 ] || fail "$input, $arguments: little output"
    first=yes
    [ "$input" != "$previous" ] || first=no
    previous=$input
    for way in $(ways_for "$file" "$first"); do
        # shellcheck disable=SC2086
        run "$way" "$file" $arguments
        deliveries=$((deliveries + 1))
        if ! cmp -s "$work/expected" "$work/got"; then
            differed=$((differed + 1))
            echo "differs: $input, $arguments, $way:" >&2
            diff "$work/expected" "$work/got" | cut -c1-200 | head -n 6 >&2
        fi
    done
done <<<"$cases"
echo "$deliveries deliveries of $(grep -c . <<<"$cases") inputs and modes, $differed differing from the file's output"
[ "$deliveries" -ge 80 ] || fail "only $deliveries deliveries"
[ "$differed" = 0 ] || fail "$differed deliveries differ"
