#!/usr/bin/env bash
# Maintainer's check of bankcodes/IbanRegistryData.h (not a test: it fetches
# npm ibantools): prints every difference from ibantools and python-stdnum.
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$ROOT/scripts/deps.sh"
install_missing python3-stdnum nodejs npm
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
(cd "$work" && npm init -y >/dev/null && npm install --silent ibantools >/dev/null)
(cd "$work" && node -e 'const t = require("ibantools"); console.log("ibantools " + require("ibantools/package.json").version);
require("fs").writeFileSync("specs.json", JSON.stringify(t.countrySpecs));')
/usr/bin/python3 -c 'import stdnum; print("python-stdnum", stdnum.__version__)'
/usr/bin/python3 "$ROOT/scripts/registry_compare.py" --ibantools "$work/specs.json" || true
