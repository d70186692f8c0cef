#!/usr/bin/env python3
"""Writes the one-file page: page.html with the style, the engine (its
WebAssembly inside), the worker's script and the page's script in place, and
the program's version, the registry's release and the identifier of the
sources it was built from. The worker's script carries fflate and sax from
web/node_modules (npm ci in web/ first).

usage: build_page.py ENGINE_JS OUTPUT_HTML VERSION REGISTRY_RELEASE
"""
import pathlib
import sys

import page_sources

here = pathlib.Path(__file__).resolve().parent
WORKER = ["node_modules/fflate/umd/index.js", "node_modules/sax/lib/sax.js", "workbook.js", "worker.js"]
engine = pathlib.Path(sys.argv[1]).read_text(encoding="utf-8")
parts = {
    "{{SOURCES}}": page_sources.identifier(),
    "{{VERSION}}": sys.argv[3],
    "{{RELEASE}}": sys.argv[4],
    "{{STYLE}}": (here / "page.css").read_text(encoding="utf-8"),
    "{{ENGINE}}": engine,
    # The worker: the libraries that read workbooks (npm's, as the lock file
    # pins them: web/package.json), the page's workbook code, the worker.
    "{{WORKER}}": "\n".join((here / name).read_text(encoding="utf-8") for name in WORKER),
    "{{STORE}}": (here / "store.js").read_text(encoding="utf-8"),
    "{{SCRIPT}}": (here / "page.js").read_text(encoding="utf-8"),
}
page = (here / "page.html").read_text(encoding="utf-8")
for mark, text in parts.items():
    # Inside a script element, "</script" would end it early.
    if "</script" in text.lower() or "</style" in text.lower():
        sys.exit(f"build_page.py: {mark} holds an end tag")
    page = page.replace(mark, text)
pathlib.Path(sys.argv[2]).write_text(page, encoding="utf-8")
