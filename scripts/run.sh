#!/usr/bin/env bash
# Installs what is missing, builds the program (and rarerada-check beside
# it, none of the tests) and starts it.
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$ROOT/scripts/deps.sh"
install_missing "${BUILD_PACKAGES[@]}"
cmake -S "$ROOT" -B "$ROOT/build" -G Ninja
cmake --build "$ROOT/build" --parallel --target RarErada rarerada-check
exec "$ROOT/build/RarErada" "$@"
