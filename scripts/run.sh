#!/usr/bin/env bash
# Installs what is missing, builds the program (rarerada-check and the page
# beside it, none of the tests) and starts it.
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$ROOT/scripts/deps.sh"
install_missing "${BUILD_PACKAGES[@]}" "${WEB_PACKAGES[@]}"
cmake -S "$ROOT" -B "$ROOT/build" -G Ninja
cmake --build "$ROOT/build" --parallel --target RarErada rarerada-check
build_page
exec "$ROOT/build/RarErada" "$@"
