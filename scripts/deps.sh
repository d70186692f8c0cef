# Sourced by run.sh and test.sh: installs the Debian packages that are missing.
# usage: install_missing PACKAGE...
install_missing() {
    local missing=() p
    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}"
    local sudo=()
    [ "$(id -u)" -eq 0 ] || sudo=(sudo)
    "${sudo[@]}" apt-get update -q
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
}

# What building and running the program needs.
# (The tests are configured with the program, so their build needs come too.)
# (qt6-translations-l10n: Qt's own menus and buttons in Italian; libzip,
# zlib, libxml2 and libxlsxwriter: rarerada-check's .xlsx and .ods.)
BUILD_PACKAGES=(build-essential cmake ninja-build pkg-config qt6-base-dev libgl-dev fonts-liberation
                qt6-translations-l10n libgtest-dev libbenchmark-dev libx11-dev libxdamage-dev xdg-utils
                libzip-dev zlib1g-dev libxml2-dev libxlsxwriter-dev)
# What running the tests needs on top: a real X server and the tools that drive it,
# and the validators of the menu entry and the AppStream file.
# python3-stdnum: an independent copy of the IBAN registry's structures.
# man-db and bash-completion: the manual page rendered, the completion's folder;
# time: peak memory; clang-format: the format test; lintian: the package's
# Debian checks; libreoffice-calc-nogui: the CSV output opened as a
# spreadsheet opens it.
TEST_PACKAGES=(xvfb xauth xdotool x11-utils imagemagick desktop-file-utils appstream python3-stdnum man-db
               bash-completion time clang-format lintian libreoffice-calc-nogui)
# The page: Debian's emscripten (its optimiser needs Debian's acorn), and
# Debian's chromium and firefox-esr for the page's tests, which npm's
# puppeteer-core drives (Firefox over WebDriver BiDi).
WEB_PACKAGES=(emscripten node-acorn)
WEB_TEST_PACKAGES=(chromium firefox-esr)
# The PostgreSQL extension: the server headers and pg_config to build it,
# the server itself for its tests (a throw-away cluster each).
POSTGRES_PACKAGES=(postgresql-15 postgresql-server-dev-15)
# The second test build: clang with its sanitizer and libFuzzer runtimes.
SANITIZER_PACKAGES=(clang libclang-rt-14-dev)

# usage: build_page [NATIVE_BUILD_DIR]: the page in build-web/, with its
# tests set up beside that native build when one is given.
build_page() {
    export NODE_PATH=/usr/share/nodejs
    # The worker's libraries for workbooks (fflate, sax) come from web/node_modules.
    if [ ! -d "$ROOT/web/node_modules/fflate" ] || [ "$ROOT/web/package-lock.json" -nt "$ROOT/web/node_modules" ]; then
        npm ci --prefix "$ROOT/web" --no-audit --no-fund >/dev/null
    fi
    local native=()
    [ $# -gt 0 ] && native=(-DRARERADA_NATIVE_BUILD="$1")
    emcmake cmake -S "$ROOT" -B "$ROOT/build-web" -G Ninja -DCMAKE_BUILD_TYPE=Release -DRARERADA_WITH_QT=OFF \
        -DBUILD_TESTING=OFF -DRARERADA_BENCHMARKS=OFF "${native[@]}" >/dev/null
    cmake --build "$ROOT/build-web" --parallel
    echo "La pagina: $ROOT/build-web/rarerada.html"
}

# usage: configure_and_build BUILD_DIR [CMAKE_ARGS...]
configure_and_build() {
    local dir=$1
    shift
    cmake -S "$ROOT" -B "$dir" -G Ninja "$@"
    cmake --build "$dir" --parallel
}
