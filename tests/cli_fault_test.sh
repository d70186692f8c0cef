#!/usr/bin/env bash
# rarerada-check when the world misbehaves: a file cut short while it is
# being read ends the run with a message and status 2, not a signal, and
# keeps what was written; a 200 MB line is judged without holding it, at
# the same peak memory as a short list.
# usage: cli_fault_test.sh PROGRAM
set -euo pipefail
check=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# Truncation: the checker writes into a FIFO that nobody drains, so it stops
# partway through the file; the file is cut short; then the FIFO is drained.
for _ in $(seq 400000); do echo IT60X0542811101000000123456; done >"$work/big.txt"
mkfifo "$work/out"
"$check" iban "$work/big.txt" >"$work/out" 2>"$work/err" &
checker=$!
exec 3<"$work/out"
# Cut once the checker has read past the cut, whatever the machine's load:
# its position in the file, from /proc, then a moment more.
read_past() {
    local fd
    for fd in /proc/"$checker"/fd/*; do
        [ "$(readlink "$fd" 2>/dev/null)" = "$work/big.txt" ] || continue
        [ "$(sed -n 's/^pos:\s*//p' /proc/"$checker"/fdinfo/"${fd##*/}" 2>/dev/null)" -gt 1000000 ] && return 0
    done
    return 1
}
for _ in $(seq 400); do read_past && break; sleep 0.05; done
sleep 0.2
truncate -s 1000000 "$work/big.txt"
cat <&3 >"$work/results"
exec 3<&-
status=0
wait "$checker" || status=$?
[ "$status" = 2 ] || fail "truncated input ended with $status, not 2: $(cat "$work/err")"
grep -q "'$work/big.txt' si è accorciato mentre veniva letto" "$work/err" || fail "message: $(cat "$work/err")"
lines=$(wc -l <"$work/results")
[ "$lines" -gt 1000 ] && [ "$lines" -lt 400000 ] || fail "$lines result lines kept"
[ -z "$(tail -c1 "$work/results")" ] || fail "the results end in the middle of a line"
echo "truncated input: status $status, $lines whole result lines kept"

# Interrupted with Ctrl-C (SIGINT), or ended by SIGTERM, partway through a
# long list written to a file: what was written ends with a whole line, and
# the status is the signal's. A signal that kills the process in the middle
# of a write may cut the write short, so each is sent twice, at random
# moments of the run.
head -n 12000000 < <(yes IT60X0542811101000000123456) >"$work/long-list.txt"
for signal in INT TERM INT TERM; do
    # A shell starts background jobs with SIGINT ignored; the user's Ctrl-C is not.
    env --default-signal=INT "$check" iban "$work/long-list.txt" >"$work/interrupted" 2>/dev/null &
    checker=$!
    # Interrupted once it has written, whatever the machine's speed.
    for _ in $(seq 400); do [ -s "$work/interrupted" ] && break; sleep 0.05; done
    sleep "0.0$((RANDOM % 10))"
    kill -"$signal" "$checker"
    status=0
    wait "$checker" || status=$?
    expected=$((128 + $(kill -l "$signal")))
    [ "$status" = "$expected" ] || fail "SIG$signal: status $status, not $expected (the list may be too short for this machine)"
    written=$(wc -c <"$work/interrupted")
    [ "$written" -gt 0 ] || fail "SIG$signal: nothing written before the signal"
    [ -z "$(tail -c1 "$work/interrupted")" ] || fail "SIG$signal: the output ends in the middle of a line"
    echo "SIG$signal: $written bytes written, in whole lines"
done
rm -f "$work/long-list.txt"

# One line of 200 MB, against a list of two short lines: the same peak memory.
peak() { { /usr/bin/time -v "$check" iban "$1" 2>&1 >/dev/null || true; } | sed -n 's/^\tMaximum resident set size (kbytes): //p'; }
{ head -c 200000000 /dev/zero | tr '\0' '7'; printf '\nIT60X0542811101000000123456\n'; } >"$work/long.txt"
printf 'IT60X0542811101000000123456\nIT60X0542811101000000123456\n' >"$work/short.txt"
long=$(peak "$work/long.txt")
short=$(peak "$work/short.txt")
echo "peak memory: $long KiB for a 200 MB line, $short KiB for two short lines"
[ "$long" -lt $((short + 4096)) ] || fail "a long line costs $long KiB against $short"
"$check" iban "$work/long.txt" >"$work/out.txt" 2>/dev/null || true
[ "$(cut -f1,3,4 "$work/out.txt" | head -n1)" = $'1\terrato\triga troppo lunga (oltre 64 KiB)' ] \
    || fail "the long line: $(cut -c1-100 "$work/out.txt" | head -n1)"
[ "$(cut -f1,3 "$work/out.txt" | tail -n1)" = $'2\tcorretto' ] || fail "the line after it"
echo "rarerada-check fault test passed"
