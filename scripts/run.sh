#!/usr/bin/env bash
# Installs what is missing, builds the program and starts it.
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$ROOT/scripts/deps.sh"
install_missing "${BUILD_PACKAGES[@]}"
configure_and_build "$ROOT/build"
exec "$ROOT/build/RarErada" "$@"
