#!/usr/bin/python3
"""Compares the registry table (bankcodes/IbanRegistryGenerated.h with the
names and departures of IbanRegistryData.h) with the registry data of two
general-purpose libraries and prints every difference.

  registry_compare.py --stdnum             python-stdnum's iban.dat (Debian
                                           package python3-stdnum); exit 1 on
                                           a difference not listed below
  registry_compare.py --ibantools FILE     also the country data of npm
                                           ibantools, as JSON in FILE

scripts/compare_registry.sh runs both; tests/CMakeLists.txt runs the first,
which needs no network."""
import json
import pathlib
import re
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
ROW = re.compile(r'\{"(\w\w)", (\d+), "([^"]+)", (\d+), (\d+), (\d+), (\d+), (true|false), "(\w+)"\}')
WORDS = re.compile(r'\{"(\w\w)",\s*"([^"]*)",\s*"[^"]*",\s*(true|false)\s*\}')
DEPARTURE = re.compile(r'\{"(\w\w)", (\d+), (\d+), "[^"]*"\}')

# Countries that python-stdnum 1.18 (Debian 12) does not know yet: it
# predates their entry in the registry.
STDNUM_LACKS = {'FK', 'HN', 'MN', 'NI', 'OM', 'SO', 'YE'}


def ours():
    generated = (ROOT / 'bankcodes' / 'IbanRegistryGenerated.h').read_text(encoding='utf-8')
    words = (ROOT / 'bankcodes' / 'IbanRegistryData.h').read_text(encoding='utf-8')
    names = {m.group(1): m.group(2) for m in WORDS.finditer(words)}
    rows = {}
    for m in ROW.finditer(generated):
        code, length, bban, bf, bt, rf, rt, sepa, example = m.groups()
        rows[code] = dict(name=names[code], length=int(length), classes=classes(bban), bank=(int(bf), int(bt)),
                          branch=(int(rf), int(rt)), sepa=sepa == 'true', example=example)
    for m in DEPARTURE.finditer(words):
        rows[m.group(1)]['branch'] = (int(m.group(2)), int(m.group(3)))
    return rows


def classes(bban):
    return ''.join(k * int(n) for n, k in re.findall(r'(\d+)!([nac])', bban))


def stdnum_rows():
    rows = {}
    path = pathlib.Path('/usr/lib/python3/dist-packages/stdnum/iban.dat')
    for line in path.read_text().splitlines():
        m = re.match(r'^(\w\w) .*bban="([^"]+)"', line)
        if m:
            rows[m.group(1)] = classes(m.group(2))
    return rows


def compare_stdnum(mine):
    theirs = stdnum_rows()
    found = []
    for code in sorted(set(mine) | set(theirs)):
        if code not in theirs:
            found.append((code, 'python-stdnum has no such country', code in STDNUM_LACKS))
        elif code not in mine:
            found.append((code, 'python-stdnum has it, this table does not', False))
        elif theirs[code] != mine[code]['classes']:
            found.append((code, 'BBAN structure: ours %s, python-stdnum %s' % (mine[code]['classes'], theirs[code]),
                          False))
    return found


def regexp_classes(regexp):
    out = ''
    for group, count in re.findall(r'\[([^\]]+)\]\{(\d+)\}', regexp):
        kind = {'0-9': 'n', 'A-Z': 'a', 'A-Z0-9': 'c'}.get(group, '?')
        out += kind * int(count)
    return out


def compare_ibantools(mine, path):
    entries = json.loads(pathlib.Path(path).read_text())
    found = []
    registry = {code: entry for code, entry in entries.items() if entry.get('IBANRegistry')}
    for code in sorted(set(mine) | set(registry)):
        entry = registry.get(code)
        if entry is None:
            found.append((code, 'ibantools does not mark it as a registry country', False))
            continue
        if code not in mine:
            found.append((code, 'ibantools marks it as a registry country, this table has no row', False))
            continue
        row = mine[code]
        if entry.get('chars') != row['length']:
            found.append((code, 'length: ours %d, ibantools %s' % (row['length'], entry.get('chars')), False))
        theirs = regexp_classes(entry.get('bban_regexp', ''))
        if theirs != row['classes']:
            found.append((code, 'BBAN structure: ours %s, ibantools %s' % (row['classes'], theirs), False))
        for key, ours_key in (('bank_identifier', 'bank'), ('branch_indentifier', 'branch')):
            value = entry.get(key)
            theirs_pos = tuple(int(x) + 1 for x in value.split('-')) if value else (0, 0)
            if theirs_pos != row[ours_key]:
                found.append((code, '%s: ours %s, ibantools %s' % (ours_key, row[ours_key], theirs_pos), False))
        if bool(entry.get('SEPA')) != row['sepa']:
            found.append((code, 'SEPA: ours %s, ibantools %s' % (row['sepa'], bool(entry.get('SEPA'))), False))
    return found


def main():
    mine = ours()
    print('this table: %d countries' % len(mine))
    failed = False
    for code, what, known in compare_stdnum(mine):
        print('python-stdnum %s: %s%s' % (code, what, ' (known)' if known else ''))
        failed = failed or not known
    if '--ibantools' in sys.argv:
        for code, what, _ in compare_ibantools(mine, sys.argv[sys.argv.index('--ibantools') + 1]):
            print('ibantools %s: %s' % (code, what))
    return 1 if failed else 0


if __name__ == '__main__':
    sys.exit(main())
