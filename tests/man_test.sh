#!/usr/bin/env bash
# The manual page and the bash completion of rarerada-check: the page renders
# with man, and it, the completion and --help name the same commands and
# options; the completion is found once sourced and installs where
# bash-completion looks.
# usage: man_test.sh PROGRAM MAN_PAGE COMPLETION BUILD_DIR
set -euo pipefail
check=$1 page=$2 completion=$3 build=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

MANWIDTH=100 man -l "$page" >"$work/page.txt" 2>"$work/man.err" || fail "man -l: $(cat "$work/man.err")"
grep -q '^NOME' "$work/page.txt" && grep -q 'rarerada-check - controlla elenchi' "$work/page.txt" \
    || fail "the page does not render: $(head "$work/page.txt")"
"$check" --help >"$work/help.txt"
# The options each lists as entries: "  --x" in --help, "       --x" in the page.
listed() { grep -E "^ {$2}-" "$1" | grep -oE -- '--?[a-z][a-z-]*' | sort -u; }
listed "$work/help.txt" 2 >"$work/help-options.txt"
[ "$(wc -l <"$work/help-options.txt")" -ge 10 ] || fail "too few options read from --help: $(cat "$work/help-options.txt")"
diff -u "$work/help-options.txt" <(listed "$work/page.txt" 7) || fail "the page and --help list other options"
for command in iban bban cin bic stampa; do
    grep -qE "^  $command " "$work/help.txt" || fail "--help lacks $command"
    grep -qE "^       $command " "$work/page.txt" || fail "the page lacks $command"
done

found=$(bash -c "source '$completion'; complete -p rarerada-check") || fail "complete -p finds nothing"
grep -q -- '-F _rarerada_check' <<<"$found" || fail "complete -p: $found"
# What the completion offers after each command, against --help.
complete_words() { bash -c "source '$completion'; COMP_WORDS=(rarerada-check $1 '$2'); COMP_CWORD=2; _rarerada_check; printf '%s\n' \"\${COMPREPLY[@]}\""; }
{ for command in iban cin; do complete_words "$command" -; done; } | sort -u >"$work/completed.txt"
diff -u "$work/help-options.txt" "$work/completed.txt" || fail "the completion offers other options than --help"
[ "$(bash -c "source '$completion'; COMP_WORDS=(rarerada-check st); COMP_CWORD=1; _rarerada_check; echo \${COMPREPLY[*]}")" = stampa ] \
    || fail "commands are not completed"

stage=$work/stage
DESTDIR=$stage cmake --install "$build" --prefix /usr --component Unspecified >/dev/null
where=$(pkg-config --variable=completionsdir bash-completion)
[ -f "$stage$where/rarerada-check" ] || fail "not installed in $where"
zcat "$stage/usr/share/man/man1/rarerada-check.1.gz" | grep -q '^\.TH RARERADA-CHECK 1 .*RarErada' || fail "the installed page"
echo "man page and completion test passed"
