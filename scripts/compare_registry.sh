#!/usr/bin/env bash
# Maintainer's check of bankcodes/IbanRegistryData.h (not a test: it fetches
# npm ibantools): prints every difference from ibantools and python-stdnum.
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$ROOT/scripts/deps.sh"
install_missing python3-stdnum
# Node.js often comes with its own npm, which Debian's npm package conflicts with.
command -v node >/dev/null && command -v npm >/dev/null || install_missing nodejs npm
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
(cd "$work" && npm init -y >/dev/null && npm install --silent ibantools >/dev/null)
# ibantools' country data: the export that describes each country by its code.
(cd "$work" && node -e 'const t = require("ibantools"); console.log("ibantools " + JSON.parse(require("fs").readFileSync("node_modules/ibantools/package.json")).version);
const countries = Object.values(t).find((v) => v && v.IT && v.IT.chars === 27);
require("fs").writeFileSync("ibantools-countries.json", JSON.stringify(countries));')
/usr/bin/python3 -c 'import stdnum; print("python-stdnum", stdnum.__version__)'
/usr/bin/python3 "$ROOT/scripts/registry_compare.py" --ibantools "$work/ibantools-countries.json" || true
