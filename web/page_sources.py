"""The sources that the page is built from, and the identifier of their
contents that the built page carries: a page whose identifier is not the one
of today's sources was built from others, whatever compiler built it.

Every C++ source of bankcodes/ and of the list checker's library in cli/ (the
program's own files excepted), the registry's file, the page's own files, the lock file that pins
the npm libraries it carries, and the CMake files that build them. A new source is in it by default.
"""
import hashlib
import pathlib

ROOT = pathlib.Path(__file__).resolve().parent.parent

# In cli/ but not in the page's library: the program's main, its reading of
# workbooks by libzip and libxml2 (and their XML in pieces), its .xlsx writer,
# the module they are built into and its loading.
NOT_IN_PAGE = {"main.cpp", "Sheet.cpp", "Sheet.h", "XmlPieces.cpp", "XmlPieces.h", "XmlCutter.cpp",
               "XmlCutter.h", "XlsxBook.cpp", "XlsxBook.h",
               "XlsxLineWriter.cpp", "XlsxLineWriter.h", "Workbooks.cpp", "Workbooks.h", "WorkbooksModule.cpp"}
PAGE_FILES = ["Engine.cpp", "ListColumns.cpp", "ListColumns.h", "PageParts.cpp", "PageParts.h", "page.html", "page.css",
              "page.js", "worker.js", "store.js", "workbook.js", "build_page.py", "page_sources.py", "CMakeLists.txt", "package-lock.json"]


def sources():
    found = [ROOT / "CMakeLists.txt", ROOT / "bankcodes" / "CMakeLists.txt", ROOT / "cli" / "CMakeLists.txt"]
    for pattern in ["*.h", "*.cpp"]:
        found += (ROOT / "bankcodes").rglob(pattern)
        found += [p for p in (ROOT / "cli").glob(pattern) if p.name not in NOT_IN_PAGE]
    found += (ROOT / "bankcodes" / "registry").glob("*.txt")
    found += [ROOT / "web" / name for name in PAGE_FILES]
    return sorted({p.relative_to(ROOT).as_posix() for p in found})


def identifier():
    digest = hashlib.sha256()
    for name in sources():
        digest.update(name.encode() + b"\0" + (ROOT / name).read_bytes() + b"\0")
    return digest.hexdigest()


def identifier_of(page_text):
    """The identifier a built page carries; None when it has none."""
    mark = '<meta name="rarerada-sources" content="'
    at = page_text.find(mark)
    if at < 0:
        return None
    return page_text[at + len(mark):page_text.index('"', at + len(mark))]
