#!/usr/bin/env bash
# Builds the Debian package with only the build packages: no tests, no
# benchmarks, no sanitizers. Writes build-package/rarerada_VERSION-1_ARCH.deb.
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$ROOT/scripts/deps.sh"
install_missing "${BUILD_PACKAGES[@]}"
configure_and_build "$ROOT/build-package" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DRARERADA_BENCHMARKS=OFF
cpack --config "$ROOT/build-package/CPackConfig.cmake" -B "$ROOT/build-package" >/dev/null
ls "$ROOT"/build-package/rarerada_*.deb
