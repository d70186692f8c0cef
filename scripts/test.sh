#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test: once as
# built for use (build/, the PostgreSQL extension on clusters of its own
# among them); the check routines, the list checker and the extension again
# without the AVX2 path and without Qt (build-scalar/); then all
# of it again with AddressSanitizer, UndefinedBehaviorSanitizer and leak
# detection, together with the fuzz targets (build-asan/, with clang); the
# workbook reading's threads under ThreadSanitizer (build-tsan/); last the
# page (build-web/) and its tests.
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$ROOT/scripts/deps.sh"
install_missing "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}" "${SANITIZER_PACKAGES[@]}" "${WEB_PACKAGES[@]}" \
    "${WEB_TEST_PACKAGES[@]}" "${POSTGRES_PACKAGES[@]}"
jobs=$(nproc)

configure_and_build "$ROOT/build"
ctest --test-dir "$ROOT/build" --output-on-failure --parallel "$jobs"

# The check routines and the list checker as a processor without AVX2 runs
# them, and as a build without Qt configures them.
configure_and_build "$ROOT/build-scalar" -DRARERADA_SIMD=OFF -DRARERADA_WITH_QT=OFF -DRARERADA_BENCHMARKS=OFF
ctest --test-dir "$ROOT/build-scalar" --output-on-failure --parallel "$jobs"

CC=clang CXX=clang++ configure_and_build "$ROOT/build-asan" -DCMAKE_BUILD_TYPE=Debug -DRARERADA_FUZZ=ON \
    -DRARERADA_BENCHMARKS=OFF
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:detect_stack_use_after_return=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS=suppressions=$ROOT/tests/lsan.supp:print_suppressions=0
ctest --test-dir "$ROOT/build-asan" --output-on-failure --parallel "$jobs"

# The threads that read a workbook (its XML parsed in pieces, the records made
# ahead of the checker) under ThreadSanitizer: the pieces' unit tests, and the
# program on the workbooks of the sheet tests.
CC=clang CXX=clang++ cmake -S "$ROOT" -B "$ROOT/build-tsan" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DRARERADA_WITH_QT=OFF -DRARERADA_BENCHMARKS=OFF -DCMAKE_C_FLAGS=-fsanitize=thread \
    -DCMAKE_CXX_FLAGS=-fsanitize=thread -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=thread
cmake --build "$ROOT/build-tsan" --parallel --target tst_xml_pieces rarerada-check
TSAN_OPTIONS=halt_on_error=1 ctest --test-dir "$ROOT/build-tsan" --output-on-failure --parallel "$jobs" \
    -R '^(XmlPieces\.|cli_sheet$)'

# The page, built by emscripten; its engine against the native
# rarerada-check, and the page in headless Chromium (npm's puppeteer-core
# and axe-core, as the committed lock file has them).
build_page "$ROOT/build"
npm ci --prefix "$ROOT/web" --no-audit --no-fund >/dev/null
ctest --test-dir "$ROOT/build-web" --output-on-failure
