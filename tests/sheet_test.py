#!/usr/bin/env python3
"""rarerada-check on workbooks: one supplier sheet, saved by LibreOffice
headless as .xlsx, .ods and an Excel-style CSV (Windows-1252, ";"), gives the
same verdicts on the same row numbers from each, from a file and a pipe; a
second sheet by --foglio; and every workbook that cannot be read is refused
with its reason and status 2, never read as a list of wrong IBANs.

usage: sheet_test.py PROGRAM
       sheet_test.py --fixtures DIR     (writes the files only, into DIR)
"""
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import zipfile

PROGRAM = sys.argv[1]
failures = []


def check(args, stdin=None, cores=None):
    """cores: the CPUs the program may run on (all when None)."""
    run = subprocess.run([PROGRAM] + args, input=stdin, capture_output=True, timeout=120,
                         preexec_fn=(lambda: os.sched_setaffinity(0, cores)) if cores else None)
    return run.returncode, run.stdout.decode("utf-8"), run.stderr.decode("utf-8")


def expect(what, condition, detail=""):
    if not condition:
        failures.append(f"{what}: {detail}")


def verdicts(out):
    """Row number, judged text and verdict of each line, and the note."""
    rows = []
    for line in out.splitlines():
        fields = line.split("\t")
        rows.append((fields[0], fields[1], fields[2], fields[-1]))
    return rows


def soffice(work, source, target, infilter=None, outfilter=None):
    args = ["soffice", "--headless", "--norestore", f"-env:UserInstallation=file://{work}/profile"]
    if infilter:
        args.append(f"--infilter={infilter}")
    args += ["--convert-to", target + (f":{outfilter}" if outfilter else ""), "--outdir", work, source]
    subprocess.run(args, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=240)


# A workbook put together part by part: what no spreadsheet program would
# write (a chart first, a 10 MB cell, 16,384 columns, no sheet at all).
TYPES = "application/vnd.openxmlformats-officedocument.spreadsheetml"
MAIN = "http://schemas.openxmlformats.org/spreadsheetml/2006/main"
RELS = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"


def workbook(path, sheets, strings=(), strings_xml=None, prolog=""):
    """sheets: (name, kind, rows XML) with kind "worksheet" or "chartsheet";
    prolog goes before each sheet's root element."""
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        overrides = f'<Override PartName="/xl/workbook.xml" ContentType="{TYPES}.sheet.main+xml"/>'
        overrides += f'<Override PartName="/xl/sharedStrings.xml" ContentType="{TYPES}.sharedStrings+xml"/>'
        overrides += "".join(f'<Override PartName="/xl/{k}s/sheet{i + 1}.xml" ContentType="{TYPES}.{k}+xml"/>'
                             for i, (_, k, _) in enumerate(sheets))
        z.writestr("[Content_Types].xml",
                   '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
                   '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
                   f'<Default Extension="xml" ContentType="application/xml"/>{overrides}</Types>')
        z.writestr("_rels/.rels",
                   '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
                   f'<Relationship Id="rId1" Type="{RELS}/officeDocument" Target="xl/workbook.xml"/>'
                   "</Relationships>")
        entries = "".join(f'<sheet name="{n}" sheetId="{i + 1}" r:id="rId{i + 1}"/>'
                          for i, (n, _, _) in enumerate(sheets))
        z.writestr("xl/workbook.xml", f'<workbook xmlns="{MAIN}" xmlns:r="{RELS}"><sheets>{entries}</sheets>'
                                      '</workbook>')
        links = "".join(f'<Relationship Id="rId{i + 1}" Type="{RELS}/{k}" Target="{k}s/sheet{i + 1}.xml"/>'
                        for i, (_, k, _) in enumerate(sheets))
        links += f'<Relationship Id="rIdS" Type="{RELS}/sharedStrings" Target="sharedStrings.xml"/>'
        z.writestr("xl/_rels/workbook.xml.rels",
                   '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
                   f'{links}</Relationships>')
        for i, (_, kind, rows) in enumerate(sheets):
            z.writestr(f"xl/{kind}s/sheet{i + 1}.xml", f'{prolog}<worksheet xmlns="{MAIN}"><sheetData>{rows}'
                                                       '</sheetData></worksheet>')
        items = "".join(f"<si><t>{s}</t></si>" for s in strings)
        z.writestr("xl/sharedStrings.xml", strings_xml or f'<sst xmlns="{MAIN}">{items}</sst>')


def fixtures(work):
    """Writes the workbooks, the CSV they are made from and the files that
    are none into work (the page's tests read them too)."""
    os.chmod(work, 0o755)
    source = os.path.join(work, "fornitori.csv")
    with open(source, "w", encoding="utf-8", newline="") as f:
        f.write("IBAN;Ragione sociale;P.IVA\r\n"
                'IT60X0542811101000000123456;"Rossi; Figli ""Srl""";"01234567890"\r\n'
                '"IT64V1749734306ZEGBYIL1IXW4";"Caffè Università\nsecondo piano";02345678901\r\n'
                ";;\r\n"
                "DE89 3704 0044 0532 0130 00;Müller GmbH;\r\n"
                "GB29NWBK60161331926818;Smith & Sons;\r\n")
    quoted_as_text = "CSV:59,34,76,1,,1040,true,false"
    soffice(work, source, "xlsx", quoted_as_text)
    soffice(work, source, "ods", quoted_as_text)
    excel = os.path.join(work, "excel")
    os.mkdir(excel)
    # The CSV that Excel writes on an Italian PC: Windows-1252, ";".
    soffice(excel, os.path.join(work, "fornitori.xlsx"), "csv", outfilter="Text - txt - csv (StarCalc):59,34,1252")
    # Excel's "Testo Unicode": UTF-16 after its byte-order mark, tabs.
    soffice(excel, os.path.join(work, "fornitori.xlsx"), "txt", outfilter="Text - txt - csv (StarCalc):9,34,65535")
    # A file named .xlsx that is text, and a workbook named .csv.
    with open(os.path.join(work, "testo.xlsx"), "w") as f:
        f.write("IT60X0542811101000000123456\n")
    shutil.copy(os.path.join(work, "fornitori.xlsx"), os.path.join(work, "foglio.csv"))

    # Two sheets, the second by name; a chart first; unknown names.
    two = os.path.join(work, "due.xlsx")
    workbook(two, [("Note", "worksheet", '<row r="1"><c r="A1" t="inlineStr"><is><t>appunti</t></is></c></row>'),
                   ("Fornitori", "worksheet",
                    '<row r="3"><c r="B3" t="s"><v>0</v></c><c r="C3"><v>42</v></c></row>'
                    '<row r="7"><c r="B7" t="s"><v>1</v></c></row>')],
             ["IT60X0542811101000000123456", "IT61X0542811101000000123456"])
    soffice(work, two, "ods")
    workbook(os.path.join(work, "grafico.xlsx"), [("Grafico", "chartsheet", ""), ("Dati", "worksheet", "")])
    workbook(os.path.join(work, "cella.xlsx"),
             [("A", "worksheet", '<row r="1"><c t="s"><v>0</v></c></row>'
                                 '<row r="2"><c t="inlineStr"><is><t>IT60X0542811101000000123456</t>'
                                 '</is></c></row>')], ["7" * 10_000_000])
    workbook(os.path.join(work, "largo.xlsx"),
             [("A", "worksheet", '<row r="1">' + "<c/>" * 16383 + '<c r="XFD1" t="inlineStr"><is><t>'
                                 "IT60X0542811101000000123456</t></is></c></row>"
                                 '<row r="2"><c><v>1</v></c></row>')])
    workbook(os.path.join(work, "vuoto.xlsx"), [])
    # The sheet's data whole but its CRC, in both of the zip's headers, not
    # that of its bytes.
    with open(two, "rb") as f:
        data = bytearray(f.read())
    with zipfile.ZipFile(two) as z:
        entry = z.getinfo("xl/worksheets/sheet2.xml")
    struct.pack_into("<I", data, entry.header_offset + 14, entry.CRC ^ 1)
    central = data.find(b"PK\x01\x02" + data[entry.header_offset + 4:entry.header_offset + 14])
    while struct.unpack_from("<H", data, central + 28)[0] != len(entry.filename) or \
            data[central + 46:central + 46 + len(entry.filename)] != entry.filename.encode():
        central = data.find(b"PK\x01\x02", central + 4)
    struct.pack_into("<I", data, central + 16, entry.CRC ^ 1)
    with open(os.path.join(work, "crc.xlsx"), "wb") as f:
        f.write(data)
    with open(os.path.join(work, "fornitori.xlsx"), "rb") as f:
        whole = f.read()
    with open(os.path.join(work, "troncato.xlsx"), "wb") as f:
        f.write(whole[:len(whole) // 2])
    with open(os.path.join(work, "rotto.ods"), "wb") as f:
        f.write(b"PK\x03\x04" + bytes(range(256)) * 40)
    with open(os.path.join(work, "vecchio.xls"), "wb") as f:
        f.write(b"\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1" + bytes(504))
    with zipfile.ZipFile(os.path.join(work, "password.ods"), "w") as z:
        z.writestr("mimetype", "application/vnd.oasis.opendocument.spreadsheet")
        z.writestr("content.xml", os.urandom(512))
        z.writestr("META-INF/manifest.xml",
                   '<manifest:manifest xmlns:manifest="urn:oasis:names:tc:opendocument:xmlns:manifest:1.0">'
                   '<manifest:file-entry manifest:full-path="content.xml"><manifest:encryption-data/>'
                   "</manifest:file-entry></manifest:manifest>")
    workbook(os.path.join(work, "bomba.xlsx"), [("A", "worksheet", "")],
             strings_xml=b"<sst>" + b" " * (100 << 20) + b"</sst>")
    # An entity declared, which would give a cell its text: never expanded.
    workbook(os.path.join(work, "entita.xlsx"),
             [("A", "worksheet", '<row r="1"><c t="inlineStr"><is><t>&e;</t></is></c></row>')],
             prolog='<!DOCTYPE worksheet [<!ENTITY e "IT60X0542811101000000123456">]>')
    # Rows that use the shared strings in another order than the part gives
    # them (the first row its last string, after many that no row uses), and
    # the same rows inline: the strings are read beside the sheet, which asks
    # for strings not read yet.
    texts = TEXTS
    order = [(r * 7) % ORDERED for r in reversed(range(ORDERED))]
    # Last, a row whose string is past the last: its cell is empty.
    unused = 400_000
    last = f'<c r="B{ORDERED + 1}" t="inlineStr"><is><t>x</t></is></c></row>'
    workbook(os.path.join(work, "ordine.xlsx"),
             [("A", "worksheet", "".join(f'<row r="{r + 1}"><c r="A{r + 1}" t="s"><v>{unused + i}</v></c></row>'
                                         for r, i in enumerate(order))
               + f'<row r="{ORDERED + 1}"><c r="A{ORDERED + 1}" t="s"><v>{unused + ORDERED}</v></c>{last}')],
             ["-"] * unused + texts)
    workbook(os.path.join(work, "ordine-in-linea.xlsx"),
             [("A", "worksheet", "".join(f'<row r="{r + 1}"><c r="A{r + 1}" t="inlineStr"><is><t>{texts[i]}</t>'
                                         "</is></c></row>" for r, i in enumerate(order))
               + f'<row r="{ORDERED + 1}">{last}')])
    # Shared strings whose XML breaks after most of them: the rows before are
    # judged, none after, and the fault is said.
    items = "".join(f"<si><t>{t}</t></si>" for t in texts)
    workbook(os.path.join(work, "stringhe-rotte.xlsx"),
             [("A", "worksheet", "".join(f'<row r="{r + 1}"><c r="A{r + 1}" t="s"><v>{r}</v></c></row>'
                                         for r in range(ORDERED + 1)))],
             strings_xml=f'<sst xmlns="{MAIN}">{items}<si><t>IT</t></x></sst>')
    # Cells in each form a sheet may hold them: rows and cells without their
    # numbers, rows left out, rich text in runs with a phonetic reading that
    # is no part of it, booleans, a formula's cached value, a number, a
    # shared string past the last, a text that holds the delimiter; a shared
    # string with elements of a sheet in it, which are no part of its text
    # (row 105 and column DA: their numbers' first byte is "i").
    workbook(os.path.join(work, "forme.xlsx"),
             [("A", "worksheet",
               '<row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1" t="b"><v>1</v></c></row>'
               '<row><c t="inlineStr"><is><r><t>IT60X05428</t></r><rPh sb="0" eb="1"><t>ア</t></rPh>'
               '<r><t xml:space="preserve">11101000000123456</t></r></is></c><c t="b"><v>0</v></c>'
               '<c t="e"><v>#N/A</v></c></row>'
               '<row r="5"><c r="C5" t="str"><f>A1</f><v>IT61X0542811101000000123456</v></c></row>'
               '<row><c r="A6" t="s"><v>1</v></c><c r="B6" t="inlineStr"><is><t>Rossi; figli</t></is></c>'
               '<c r="C6"><v>4.2E+1</v></c></row>'
               '<row><c><v>42</v></c><c t="s"><v>3</v></c><c r="D7" t="s"><v>2</v></c></row>')],
             strings_xml=f'<sst xmlns="{MAIN}"><si><t>IT60X0542811101000000123456</t></si>'
                         '<si><r><t>IT61X05428</t></r><rPh sb="0" eb="1"><t>イ</t></rPh><r><t>11101000000123456</t>'
                         '</r></si><si><row r="105"/><c r="DA3" t="s"/><t>IT60X0542811101000000123456</t></si></sst>')
    # A shared string whose text comes in pieces (an entity between two
    # runs of text) where the room its strings are kept in runs out: the
    # first string leaves eight bytes of a megabyte.
    workbook(os.path.join(work, "blocchi.xlsx"),
             [("A", "worksheet", '<row r="1"><c t="inlineStr"><is><t>IT60X0542811101000000123456</t></is></c>'
                                 '<c t="s"><v>1</v></c></row>')], ["x" * ((1 << 20) - 8), "Rossi &amp; Figli"])
    # A first cell that begins with a byte-order mark, which the list's
    # first bytes would lose as an input's own.
    workbook(os.path.join(work, "marca.xlsx"),
             [("A", "worksheet", '<row r="1"><c t="inlineStr"><is><t>\ufeffnota</t></is></c>'
                                 '<c t="inlineStr"><is><t>IT60X0542811101000000123456</t></is></c></row>')])
    with zipfile.ZipFile(os.path.join(work, "archivio.zip"), "w") as z:
        z.writestr("leggimi.txt", "IT60X0542811101000000123456\n")


# The shared strings of ordine.xlsx: enough to be read in many pieces.
ORDERED = 60_000
TEXTS = [f"IT{(r * 7919) % 100:02d}X05428111010000{r:08d}" for r in range(ORDERED)]

# Every workbook that is refused, with the status and the reason said.
REFUSED = [
    (["--foglio", "Fornitori", "due.xlsx"], 1, ""),  # read: one wrong line
    (["--foglio", "Clienti", "due.xlsx"], 2, "il foglio «Clienti» non c'è; i fogli sono: «Note», «Fornitori»"),
    (["grafico.xlsx"], 2, "il foglio «Grafico» è un grafico"),
    (["vuoto.xlsx"], 2, "il foglio di calcolo non ha fogli"),
    (["troncato.xlsx"], 2, "danneggiato o troncato"),
    (["--foglio", "Fornitori", "crc.xlsx"], 2, "danneggiato o troncato (xl/worksheets/sheet2.xml)"),
    (["rotto.ods"], 2, "danneggiato o troncato"),
    (["vecchio.xls"], 2, "nel formato vecchio (.xls) o protetto da una password"),
    (["password.ods"], 2, "protetto da una password"),
    (["bomba.xlsx"], 2, "bomba zip"),
    (["archivio.zip"], 2, "non un foglio di calcolo .xlsx o .ods"),
    (["entita.xlsx"], 2, "il foglio di calcolo dichiara entità XML: non lo si legge"),
]


def main():
    if sys.argv[1] == "--fixtures":
        fixtures(sys.argv[2])
        return 0
    with tempfile.TemporaryDirectory() as work:
        fixtures(work)
        source = os.path.join(work, "fornitori.csv")
        args = ["iban", "--intestazione", "--colonna", "1"]
        status, want, _ = check(args + [source])
        expect("the CSV", status == 1 and len(want.splitlines()) == 4, want)
        expected = verdicts(want)
        for name in ["fornitori.xlsx", "fornitori.ods", "excel/fornitori.csv", "excel/fornitori.txt", "foglio.csv"]:
            path = os.path.join(work, name)
            status, out, err = check(args + [path])
            got = verdicts(out)
            expect(name, status == 1 and got == expected, f"{got}\n{err}")
            with open(path, "rb") as f:
                piped = check(args, f.read())
            expect(name + " through a pipe", piped[1] == out, piped[1] + piped[2])
        # A cell's text as the sheet holds it: the P.IVA kept with its zero.
        _, out, _ = check(args + ["--mostra", "3", os.path.join(work, "fornitori.ods")])
        expect("the text cell", "\t01234567890\t" in out, out)
        # No --colonna: the first column of the sheet.
        status, out, _ = check(["iban", "--intestazione", os.path.join(work, "fornitori.xlsx")])
        expect("the first column", [r[:3] for r in verdicts(out)] == [r[:3] for r in expected], out)
        expect("text named .xlsx", check(["iban", os.path.join(work, "testo.xlsx")])[0] == 0)

        two = os.path.join(work, "due.xlsx")
        status, out, err = check(["iban", "--foglio", "Fornitori", "--colonna", "2", "--mostra", "3", two])
        expect("--foglio", status == 1 and out == "3\tIT60X0542811101000000123456\tcorretto\t42\tItalia, area SEPA\n"
               "7\tIT61X0542811101000000123456\terrato\t\tcifre di controllo errate\n", out + err)
        status, out2, err = check(["iban", "--sheet", "Fornitori", "--colonna", "2", "--mostra", "3",
                                   os.path.join(work, "due.ods")])
        expect("--foglio of an .ods", out2 == out, out2 + err)

        for args, status, message in REFUSED:
            args = args[:-1] + [os.path.join(work, args[-1])]
            got, out, err = check(["iban"] + args)
            expect(f"{args}", got == status and message in err and (status != 2 or out == ""),
                   f"status {got}: {err}{out}")
        # Too long to judge, and said so for its row alone.
        status, out, err = check(["iban", os.path.join(work, "cella.xlsx")])
        expect("the 10 MB cell", status == 1 and out.startswith("1\t") and "riga troppo lunga" in out
               and "2\tIT60X0542811101000000123456\tcorretto" in out, out[:300] + err)
        status, out, err = check(["iban", "--colonna", "16384", os.path.join(work, "largo.xlsx")])
        expect("16,384 columns", status == 1 and out.splitlines()[0] == "1\tIT60X0542811101000000123456\tcorretto\t"
               "Italia, area SEPA" and "la riga non ha il campo 16384" in out.splitlines()[1], out[:300] + err)

        status, out, err = check(["iban", "--colonna", "1", "--mostra", "2", "--mostra", "3", "--mostra", "4",
                                  os.path.join(work, "forme.xlsx")])
        expect("cells in each form", status == 1 and out ==
               "1\tIT60X0542811101000000123456\tcorretto\tVERO\t\t\tItalia, area SEPA\n"
               "2\tIT60X0542811101000000123456\tcorretto\tFALSO\t#N/A\t\tItalia, area SEPA\n"
               "5\t\terrato\t\tIT61X0542811101000000123456\t\tcampo vuoto\n"
               "6\tIT61X0542811101000000123456\terrato\tRossi; figli\t4.2E+1\t\tcifre di controllo errate\n"
               "7\t42\terrato\t\t\tIT60X0542811101000000123456\tpaese sconosciuto: 42\n", out + err)
        status, out, err = check(["iban", "--mostra", "2", os.path.join(work, "blocchi.xlsx")])
        expect("a shared string in pieces past its room", status == 0 and out ==
               "1\tIT60X0542811101000000123456\tcorretto\tRossi & Figli\tItalia, area SEPA\n", out + err)
        status, out, err = check(["iban", "--colonna", "2", "--mostra", "1", os.path.join(work, "marca.xlsx")])
        expect("a cell that begins with a byte-order mark", status == 0 and out ==
               "1\tIT60X0542811101000000123456\tcorretto\t\ufeffnota\tItalia, area SEPA\n", out + err)
        status, out, err = check(["iban", os.path.join(work, "ordine.xlsx")])
        inline = check(["iban", os.path.join(work, "ordine-in-linea.xlsx")])
        expect("shared strings out of order", status == 1 and len(out.splitlines()) == ORDERED + 1 and out == inline[1],
               f"{status} {err}")
        # On one core the strings are read before the sheet.
        one = check(["iban", os.path.join(work, "ordine.xlsx")], cores={min(os.sched_getaffinity(0))})
        expect("shared strings on one core", one[:2] == (status, out), one[2])
        status, out, err = check(["iban", os.path.join(work, "stringhe-rotte.xlsx")])
        rows = verdicts(out)
        expect("shared strings broken", status == 2 and "danneggiato (XML non valido)" in err and len(rows) <= ORDERED
               and rows == [(str(r + 1), TEXTS[r], v, n) for r, (_, _, v, n) in enumerate(rows)], f"{status} {err}")

    for failure in failures:
        print("FAIL:", failure, file=sys.stderr)
    if failures:
        return 1
    print("workbooks read as lists: same verdicts from each format, every bad workbook refused")
    return 0


if __name__ == "__main__":
    sys.exit(main())
