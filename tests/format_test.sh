#!/usr/bin/env bash
# Every tracked C and C++ source is formatted by the committed .clang-format.
# usage: format_test.sh SOURCE_DIR
set -euo pipefail
cd "$1"
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    mapfile -t files < <(git ls-files '*.cpp' '*.h' '*.c')
else
    mapfile -t files < <(find . -path ./build -prune -o \( -name '*.cpp' -o -name '*.h' -o -name '*.c' \) -print)
fi
[ "${#files[@]}" -gt 40 ] || { echo "FAIL: only ${#files[@]} sources found" >&2; exit 1; }
clang-format --dry-run -Werror "${files[@]}"
echo "format test passed: ${#files[@]} sources"
