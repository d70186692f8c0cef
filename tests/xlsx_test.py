#!/usr/bin/env python3
"""The .xlsx that the program writes, opened by LibreOffice headless and
saved as .ods: every cell as written and still text (leading zeros, a long run
of digits, "=2+3" no formula), the wrong row filled red and the warned one
yellow, the header frozen with a filter, and the summary on its own sheet;
first as XlsxBook writes it (xlsx_write), then as `rarerada-check iban
--formato xlsx --uscita FILE` writes a supplier list back whole with its
verdict columns. Past Excel's rows no file at all; never on a terminal.
--uscita: the same bytes as standard output, a file replaced whole, and no
file, nor any part of one, after a run that fails or is interrupted.

usage: xlsx_test.py XLSX_WRITE RARERADA_CHECK
"""
import os
import pty
import re
import select
import signal
import stat
import subprocess
import sys
import tempfile
import time
import xml.etree.ElementTree as ET
import zipfile

TABLE = "urn:oasis:names:tc:opendocument:xmlns:table:1.0"
TEXT = "urn:oasis:names:tc:opendocument:xmlns:text:1.0"
OFFICE = "urn:oasis:names:tc:opendocument:xmlns:office:1.0"
STYLE = "urn:oasis:names:tc:opendocument:xmlns:style:1.0"
FO = "urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"
MAIN = "http://schemas.openxmlformats.org/spreadsheetml/2006/main"
RED, YELLOW = "#f4cccc", "#fff2cc"

failures = []


def fail(what):
    failures.append(what)


def text_of(cell):
    lines = []
    for p in cell.findall(f"{{{TEXT}}}p"):
        out = p.text or ""
        for child in p:
            tag = child.tag.split("}")[1]
            out += {"s": " " * int(child.get(f"{{{TEXT}}}c", "1")), "line-break": "\n", "tab": "\t"}.get(
                tag, "".join(child.itertext())) + (child.tail or "")
        lines.append(out)
    return "\n".join(lines)


def convert(work, *books):
    """Each .xlsx saved by LibreOffice as .ods beside it, in one run."""
    subprocess.run(["soffice", "--headless", "--norestore", f"-env:UserInstallation=file://{work}/profile",
                    "--convert-to", "ods", "--outdir", work, *books], check=True, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, timeout=240)


def opened(work, xlsx):
    """What LibreOffice read from xlsx: the sheets' names, the first sheet's
    rows as (value type, text, formula, fill) cells, the second sheet's rows
    as texts, whether the header has a filter, and whether it is frozen."""
    ods = os.path.join(work, os.path.splitext(os.path.basename(xlsx))[0] + ".ods")
    with zipfile.ZipFile(ods) as z:
        content = ET.fromstring(z.read("content.xml"))
    fills = {}
    for style in content.iter(f"{{{STYLE}}}style"):
        props = style.find(f"{{{STYLE}}}table-cell-properties")
        if props is not None and props.get(f"{{{FO}}}background-color"):
            fills[style.get(f"{{{STYLE}}}name")] = props.get(f"{{{FO}}}background-color").lower()
    tables = content.findall(f".//{{{TABLE}}}table")
    rows = []
    for row in tables[0].iter(f"{{{TABLE}}}table-row"):
        cells = []
        for cell in row.findall(f"{{{TABLE}}}table-cell"):
            repeat = int(cell.get(f"{{{TABLE}}}number-columns-repeated", "1"))
            if repeat > 100:
                continue
            kind = cell.get(f"{{{OFFICE}}}value-type")
            formula = cell.get(f"{{{TABLE}}}formula")
            fill = fills.get(cell.get(f"{{{TABLE}}}style-name"))
            cells += [(kind, text_of(cell), formula, fill)] * repeat
        while cells and cells[-1][0] is None and cells[-1][3] is None:
            cells.pop()
        if cells:
            rows.append(cells)
    summary = [[text_of(c) for c in row.findall(f"{{{TABLE}}}table-cell") if text_of(c)]
               for row in tables[1].iter(f"{{{TABLE}}}table-row")] if len(tables) > 1 else []
    filtered = any(r.get(f"{{{TABLE}}}display-filter-buttons") == "true"
                   for r in content.findall(f".//{{{TABLE}}}database-range"))
    # A headless LibreOffice keeps no view, so the frozen pane is read
    # where Excel reads it.
    with zipfile.ZipFile(xlsx) as z:
        sheet = ET.fromstring(z.read("xl/worksheets/sheet1.xml"))
    pane = sheet.find(f".//{{{MAIN}}}pane")
    frozen = pane is not None and pane.get("ySplit") == "1" and pane.get("state") == "frozen"
    return [t.get(f"{{{TABLE}}}name") for t in tables], rows, [s for s in summary if s], filtered, frozen


def check_book(name, book, want, want_fills):
    """The first sheet's cells, all text, and each row's fill."""
    names, rows, _, filtered, frozen = book
    if names != ["Risultati", "Riepilogo"]:
        fail(f"{name}: sheets {names}")
    got = [[c[1] for c in r] for r in rows]
    if got != want:
        fail(f"{name}: cells\n  {got}\n  wanted\n  {want}")
    for r in rows:
        for kind, text, formula, _ in r:
            if formula or (text and kind != "string"):
                fail(f"{name}: cell {text!r}: {kind}, formula {formula}")
    fills = [{c[3] for c in r} for r in rows[1:]]
    if fills != [{f} for f in want_fills]:
        fail(f"{name}: fills {fills}, wanted {want_fills}")
    if not filtered:
        fail(f"{name}: no filter on the header")
    if not frozen:
        fail(f"{name}: the header is not frozen")


def leftovers(folder):
    return [f for f in os.listdir(folder) if f.startswith(".rarerada-")]


def main():
    xlsx_write, check = sys.argv[1], sys.argv[2]
    with tempfile.TemporaryDirectory() as work:
        # XlsxBook alone.
        book = os.path.join(work, "esito.xlsx")
        subprocess.run([xlsx_write, book], check=True)

        # The program, on a supplier list: quoted fields with the delimiter
        # and a line break, leading zeros, a long run of digits, a would-be
        # formula, a wrong IBAN, one accepted with a warning, a blank row,
        # a row short of fields and one with a field past the header.
        supplier = os.path.join(work, "fornitori.csv")
        with open(supplier, "w", encoding="utf-8", newline="") as f:
            f.write('Ragione sociale;P.IVA;IBAN;Importo\r\n'
                    '"Rossi; Figli ""Srl""";01234567890;IT60X0542811101000000123456;1.234,50\r\n'
                    '=2+3;00012345678901234567;IT60X0542811101000000123457;05428\r\n'
                    '"Caffè\r\nsecondo piano";;FI3679823415324729;+39\r\n'
                    ';;;\r\n'
                    'Verdi;1\r\n'
                    'Neri;2;IT60 X054 2811 1010 0000 0123 456;3;oltre\r\n')
        program = os.path.join(work, "programma.xlsx")
        run = subprocess.run([check, "iban", "--colonna", "IBAN", "--formato", "xlsx", "--uscita", program, supplier],
                             capture_output=True, text=True)
        if run.returncode != 1 or not os.path.exists(program):
            fail(f"--formato xlsx --uscita: status {run.returncode}, {run.stderr}")
        # cin with --mostra: the text and the field asked for, and the
        # verdict columns with the BBAN and the IBAN of the coordinates.
        coordinates = os.path.join(work, "coordinate.csv")
        with open(coordinates, "w") as f:
            f.write("ABI;CAB;Conto\n05428;11101;000000123456\n")
        cin = os.path.join(work, "cin.xlsx")
        subprocess.run([check, "cin", "--mostra", "1", "--formato", "xlsx", "--uscita", cin, coordinates],
                       capture_output=True)
        convert(work, book, program, cin)
        check_book("cin --mostra 1", opened(work, cin), [
            ["testo", "ABI", "esito", "motivo o nota", "CIN", "BBAN", "IBAN", "riga"],
            ["05428 11101 000000123456", "05428", "corretto", "", "X", "X0542811101000000123456",
             "IT60X0542811101000000123456", "2"],
        ], [None])

        check_book("XlsxBook", opened(work, book), [
            ["Ragione sociale", "P.IVA", "IBAN", "esito", "motivo o nota"],
            ['Rossi; Figli "Srl"', "01234567890", "IT60X0542811101000000123456", "corretto", "Italia, area SEPA"],
            ["=2+3", "00012345678901234567", "IT64V1749734306ZEGBYIL1IXW4", "errato", "CIN errato"],
            ["Caffè\nsecondo piano", "", "FI3679823415324729", "corretto", "avviso"],
        ], [None, RED, YELLOW])
        summary = opened(work, book)[2]
        if summary != [["righe", "3"], ["registro IBAN", "Release 102"]]:
            fail(f"XlsxBook: summary {summary}")

        verdicts = ["esito", "motivo o nota", "IBAN elettronico", "IBAN stampa", "paese", "area SEPA", "riga"]
        warning = ("le cifre di controllo nazionali non tornano: per questa banca possono non valere; verifica con "
                   "il beneficiario; Finlandia, area SEPA")
        result = opened(work, program)
        check_book("rarerada-check", result, [
            ["Ragione sociale", "P.IVA", "IBAN", "Importo", "campo 5"] + verdicts,
            ['Rossi; Figli "Srl"', "01234567890", "IT60X0542811101000000123456", "1.234,50", "", "corretto",
             "Italia, area SEPA", "IT60X0542811101000000123456", "IT60 X054 2811 1010 0000 0123 456", "IT", "sì", "2"],
            ["=2+3", "00012345678901234567", "IT60X0542811101000000123457", "05428", "", "errato",
             "cifre di controllo errate", "", "", "", "", "3"],
            ["Caffè\nsecondo piano", "", "FI3679823415324729", "+39", "", "corretto", warning,
             "FI3679823415324729", "FI36 7982 3415 3247 29", "FI", "sì", "4"],
            ["Verdi", "1", "", "", "", "errato", "la riga non ha il campo 3", "", "", "", "", "6"],
            ["Neri", "2", "IT60 X054 2811 1010 0000 0123 456", "3", "oltre", "corretto", "Italia, area SEPA",
             "IT60X0542811101000000123456", "IT60 X054 2811 1010 0000 0123 456", "IT", "sì", "7"],
        ], [None, RED, YELLOW, RED, None])
        release = re.search(r"Release (\d+) di SWIFT", subprocess.run([check, "--help"], capture_output=True,
                                                                       text=True).stdout).group(1)
        riepilogo = dict((r[0], r[1] if len(r) > 1 else "") for r in result[2])
        days = {time.strftime("%d/%m/%Y", time.localtime(time.time() - s)) for s in (0, 120)}
        if riepilogo.get("Riepilogo") != "5 righe, 3 corrette, 2 errate, 1 con avviso; 1 riga vuota saltata" \
                or riepilogo.get("Registro IBAN") != f"Release {release} di SWIFT" \
                or riepilogo.get("Data", "")[:10] not in days:
            fail(f"Riepilogo {result[2]}")

        # The same workbook down a pipe; never on a terminal.
        piped = subprocess.run([check, "iban", "--colonna", "IBAN", "--formato", "xlsx", supplier],
                               capture_output=True)
        with zipfile.ZipFile(program) as a, zipfile.ZipFile(__import__("io").BytesIO(piped.stdout)) as b:
            if a.read("xl/worksheets/sheet1.xml") != b.read("xl/worksheets/sheet1.xml"):
                fail("the workbook down a pipe differs from --uscita's")
        pid, fd = pty.fork()
        if pid == 0:
            os.execv(check, [check, "iban", "--formato", "xlsx", supplier])
        shown = b""
        while True:
            try:
                chunk = os.read(fd, 4096) if select.select([fd], [], [], 10)[0] else b""
            except OSError:
                chunk = b""
            if not chunk:
                break
            shown += chunk
        _, status = os.waitpid(pid, 0)
        if os.waitstatus_to_exitcode(status) != 2 or b"--formato xlsx non si scrive sul terminale" not in shown \
                or b"PK" in shown:
            fail(f"xlsx to a terminal: status {os.waitstatus_to_exitcode(status)}, {shown!r}")

        # A large input's progress on the terminal while the results go to
        # a file of --uscita.
        large = os.path.join(work, "grande.txt")
        with open(large, "w") as f:
            f.write("IT60X0542811101000000123456\n" * 700000)
        pid, fd = pty.fork()
        if pid == 0:
            os.execv(check, [check, "iban", "--uscita", os.path.join(work, "grande.tsv"), large])
        shown = b""
        while True:
            try:
                chunk = os.read(fd, 4096) if select.select([fd], [], [], 30)[0] else b""
            except OSError:
                chunk = b""
            if not chunk:
                break
            shown += chunk
        os.waitpid(pid, 0)
        if not re.search(rb"grande\.txt +\d+% \(", shown):
            fail(f"no progress on the terminal with --uscita: {shown[-300:]!r}")
        os.unlink(large)

        # Past Excel's rows: XlsxBook writes nothing, nor does the program,
        # which says it is a usage error and leaves a file there as it was.
        full = os.path.join(work, "troppo.xlsx")
        run = subprocess.run([xlsx_write, full, "full"], capture_output=True, text=True)
        if run.returncode != 1 or "oltre 1.048.575 righe" not in run.stderr or os.path.exists(full) or \
                leftovers(work):
            fail(f"XlsxBook past Excel's rows: {run.returncode} {run.stderr} {os.listdir(work)}")
        many = os.path.join(work, "molti.txt")
        with open(many, "w") as f:
            f.write("IT60X0542811101000000123456\n" * 1048576)
        with open(full, "w") as f:
            f.write("di prima")
        run = subprocess.run([check, "iban", "--formato", "xlsx", "--uscita", full, many], capture_output=True,
                             text=True)
        with open(full, "rb") as f:
            before = f.read(100)
        if run.returncode != 2 or "oltre 1.048.575 righe" not in run.stderr or "Per l'aiuto" not in run.stderr \
                or before != b"di prima" or leftovers(work):
            fail(f"rarerada-check past Excel's rows: {run.returncode} {run.stderr} {before!r} {leftovers(work)}")
        os.unlink(many)

        # Past Excel's columns too: a record of 16,377 fields and the seven
        # columns after it fill the sheet's 16,384; one more field is a
        # usage error and no file.
        for fields, status in ((16377, 0), (16378, 2)):
            wide, out = os.path.join(work, "largo.csv"), os.path.join(work, "largo.xlsx")
            with open(wide, "w") as f:
                f.write("IT60X0542811101000000123456" + ";x" * (fields - 1) + "\n")
            run = subprocess.run([check, "iban", "--colonna", "1", "--formato", "xlsx", "--uscita", out, wide],
                                 capture_output=True, text=True)
            if status == 0:
                with zipfile.ZipFile(out) as z:
                    dimension = ET.fromstring(z.read("xl/worksheets/sheet1.xml")).find(f"{{{MAIN}}}dimension")
                if run.returncode != 0 or dimension.get("ref") != "A1:XFD2":
                    fail(f"{fields} fields: {run.returncode} {run.stderr} {dimension.get('ref')}")
                os.unlink(out)
            elif run.returncode != 2 or "oltre 16.384 colonne" not in run.stderr or "Per l'aiuto" not in run.stderr \
                    or os.path.exists(out) or leftovers(work):
                fail(f"{fields} fields: {run.returncode} {run.stderr} {os.listdir(work)}")
            os.unlink(wide)

        # --uscita: the bytes standard output gets, for each format; a file
        # replaced keeps its permissions, a new one has the umask's.
        for form in ("tsv", "csv", "json"):
            out = os.path.join(work, "esito." + form)
            words = [check, "iban", "--colonna", "IBAN", "--mostra", "1", "--formato", form, supplier]
            to_stdout = subprocess.run(words, capture_output=True)
            to_file = subprocess.run(words + ["--uscita", out], capture_output=True)
            with open(out, "rb") as f:
                written = f.read()
            if written != to_stdout.stdout or not written or to_file.returncode != to_stdout.returncode \
                    or to_file.stdout:
                fail(f"--uscita, {form}: {written[:80]!r} against {to_stdout.stdout[:80]!r}")
        os.umask(0o022)
        fresh = os.path.join(work, "nuovo.tsv")
        subprocess.run([check, "iban", "--uscita", fresh, supplier], capture_output=True)
        kept = os.path.join(work, "esito.tsv")
        os.chmod(kept, 0o600)
        subprocess.run([check, "iban", "--uscita", kept, supplier], capture_output=True)
        modes = (stat.S_IMODE(os.stat(fresh).st_mode), stat.S_IMODE(os.stat(kept).st_mode))
        if modes != (0o644, 0o600):
            fail(f"permissions {modes[0]:o} {modes[1]:o}")

        # A run that fails writes no file and leaves one there as it was:
        # an input that cannot be read, a folder that does not exist.
        for form in ("tsv", "xlsx"):
            absent, present = os.path.join(work, "assente." + form), os.path.join(work, "presente." + form)
            with open(present, "w") as f:
                f.write("di prima")
            for out in (absent, present):
                run = subprocess.run([check, "iban", "--formato", form, "--uscita", out, supplier,
                                      os.path.join(work, "non-esiste.csv")], capture_output=True, text=True)
                if run.returncode != 2 or "non tutto l'ingresso si è potuto leggere" not in run.stderr:
                    fail(f"{form}, an input that cannot be read: {run.returncode} {run.stderr}")
            with open(present) as f:
                if os.path.exists(absent) or f.read() != "di prima" or leftovers(work):
                    fail(f"{form}: a failed run left {os.listdir(work)}")
        run = subprocess.run([check, "iban", "--uscita", os.path.join(work, "no", "esito.tsv")],
                             input="IT60X0542811101000000123456\n", capture_output=True, text=True)
        if run.returncode != 2 or "la cartella non esiste" not in run.stderr:
            fail(f"--uscita into no folder: {run.returncode} {run.stderr}")

        # Ctrl-C while the input is still coming: the run ends by the signal
        # and the file is not written, nor left in part.
        for form in ("tsv", "xlsx"):
            out = os.path.join(work, "interrotto." + form)
            proc = subprocess.Popen([check, "iban", "--formato", form, "--uscita", out], stdin=subprocess.PIPE,
                                    stderr=subprocess.DEVNULL)
            proc.stdin.write(b"IT60X0542811101000000123456\n" * 1000)
            proc.stdin.flush()
            end = time.monotonic() + 10
            while not leftovers(work) and time.monotonic() < end:
                time.sleep(0.01)
            proc.send_signal(signal.SIGINT)
            proc.wait(timeout=10)
            proc.stdin.close()
            if proc.returncode != -signal.SIGINT or os.path.exists(out) or leftovers(work):
                fail(f"{form}, interrupted: status {proc.returncode}, {os.listdir(work)}")
    for failure in failures:
        print("FAIL:", failure, file=sys.stderr)
    if failures:
        return 1
    print("the .xlsx opened by LibreOffice: every cell text as written, the whole sheet with its verdicts, fills, "
          "frozen header, filter, summary; --uscita whole or not at all")
    return 0


if __name__ == "__main__":
    sys.exit(main())
