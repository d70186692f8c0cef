#!/usr/bin/env python3
"""Writes the one-file page: page.html with the style, the engine (its
WebAssembly inside), the worker's script and the page's script in place, and
the program's version, the registry's release and the identifier of the
sources it was built from. The worker's script carries fflate and sax, both
from web/node_modules (npm ci in web/ first). Every script is made
smaller by npm's terser (from the same folder) as it goes in: the sources stay
readable here. The engine's WebAssembly goes in deflated (about a third of
its bytes) and the browser's DecompressionStream inflates it as the engine
starts: the same bytes that emscripten wrote.

usage: build_page.py ENGINE_JS OUTPUT_HTML VERSION REGISTRY_RELEASE
"""
import base64
import pathlib
import re
import subprocess
import sys
import zlib

import page_sources

here = pathlib.Path(__file__).resolve().parent
FFLATE = "node_modules/fflate/umd/index.js"
WORKER = [FFLATE, "node_modules/sax/lib/sax.js", "workbook.js", "worker.js"]
TERSER = here / "node_modules" / "terser" / "bin" / "terser"


def small(script):
    """The script with its names shortened and its spaces and comments out
    (terser's compress and mangle; global names kept, since the worker's
    parts and the page find each other by them)."""
    run = subprocess.run(["node", str(TERSER), "--compress", "--mangle"], input=script, capture_output=True,
                         text=True, encoding="utf-8")
    if run.returncode != 0:
        sys.exit(f"build_page.py: terser failed: {run.stderr}")
    return run.stdout


def packed(engine):
    """The engine with its WebAssembly deflated: emscripten's module takes
    the bytes given as wasmBinary before its own data: address, which is
    left empty."""
    inline = re.compile(r'"data:application/octet-stream;base64,([A-Za-z0-9+/=]+)"')
    found = inline.findall(engine)
    if len(found) != 1:
        sys.exit("build_page.py: the engine holds no single inline WebAssembly")
    wasm = base64.b64decode(found[0])
    deflate = zlib.compressobj(9, zlib.DEFLATED, -15)
    deflated = base64.b64encode(deflate.compress(wasm) + deflate.flush()).decode("ascii")
    engine = inline.sub('"data:application/octet-stream;base64,"', engine)
    # The base64 read by the browser's Uint8Array.fromBase64 where it has one,
    # by a loop over atob's text elsewhere (Uint8Array.from with a function
    # takes 19 ms against the loop's 1, Node 20), and inflated by the
    # browser's own DecompressionStream: fflate's inflating and the loop, run
    # once in a fresh tab before V8 has compiled them well, took 35 and 12 ms
    # of the load to the first verdict (Chromium's profiler, new tab). The
    # engine is then ready a few tasks later, which page.js and worker.js
    # wait for.
    return (engine + "\nRarEradaEngine = ((make, wasm) => (options) => {\n"
            "  let bytes;\n"
            "  if (Uint8Array.fromBase64) bytes = Uint8Array.fromBase64(wasm);\n"
            "  else {\n"
            "    const text = atob(wasm);\n"
            "    bytes = new Uint8Array(text.length);\n"
            "    for (let i = 0; i < text.length; i++) bytes[i] = text.charCodeAt(i);\n"
            "  }\n"
            "  const inflated = new Blob([bytes]).stream().pipeThrough(new DecompressionStream('deflate-raw'));\n"
            "  return new Response(inflated).arrayBuffer()\n"
            "    .then((wasmBinary) => make(Object.assign({wasmBinary: new Uint8Array(wasmBinary)}, options)));\n"
            f'}})(RarEradaEngine, "{deflated}");\n')


engine = pathlib.Path(sys.argv[1]).read_text(encoding="utf-8")
parts = {
    "{{SOURCES}}": page_sources.identifier(),
    "{{VERSION}}": sys.argv[3],
    "{{RELEASE}}": sys.argv[4],
    "{{STYLE}}": (here / "page.css").read_text(encoding="utf-8"),
    "{{ENGINE}}": small(packed(engine)),
    # The worker: fflate, which reads workbooks' parts (in the worker alone,
    # so the page's own start does not set up its tables: 9 ms of a fresh
    # tab), sax (npm's, as the lock file pins it: web/package.json), the
    # page's workbook code, the worker.
    "{{WORKER}}": "\n".join(small((here / name).read_text(encoding="utf-8")) for name in WORKER),
    "{{STORE}}": small((here / "store.js").read_text(encoding="utf-8")),
    "{{SCRIPT}}": small((here / "page.js").read_text(encoding="utf-8")),
}
page = (here / "page.html").read_text(encoding="utf-8")
for mark, text in parts.items():
    # Inside a script element, "</script" would end it early.
    if "</script" in text.lower() or "</style" in text.lower():
        sys.exit(f"build_page.py: {mark} holds an end tag")
    page = page.replace(mark, text)
pathlib.Path(sys.argv[2]).write_text(page, encoding="utf-8")
