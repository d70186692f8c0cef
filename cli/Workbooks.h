#pragma once

#include "LineWriter.h"
#include "SheetRecords.h"
#include "Streams.h"

#include <memory>
#include <string>

// The program's workbook code (Sheet.h, XmlPieces.h, XlsxLineWriter.h) as a
// module, workbooks.so, that it opens only when a run reads a workbook or
// writes one: loading the libraries that code needs (libzip with libcrypto,
// libxml2 with ICU, libxlsxwriter) was 5.8 M of the 7.6 M instructions and
// 216 of the 345 page faults of every start, a plain list's too (an empty
// list: 4.2-6.7 ms of CPU, 1.3-2.1 ms without them). The module takes the
// few functions of the core that it calls from the program (workbooks.list),
// so it goes with the program of its own build: the name of its entry point
// carries the version, and a module of another version is refused.
namespace Workbooks {

// What the module gives: plain factories.
struct Module {
    // The workbook whose bytes input gives (Sheet::OpenZip).
    std::unique_ptr<Sheet::Parts> (*openZip)(Source& input);
    // The --formato xlsx writer into target (MakeXlsxWriter).
    std::unique_ptr<LineWriter> (*makeXlsxWriter)(const Options& options, OutputFile& target, const ListHeader& header);
};

// The module, opened at the first call, from its installed place
// (${CMAKE_INSTALL_LIBDIR}/rarerada beside the program's ${CMAKE_INSTALL_BINDIR})
// or else beside the program (the build tree); nullptr when it is not there or
// cannot be opened, and then why says so in Italian.
const Module* Load(std::string& why);

// Sheet::OpenParts by the module's openZip; when the module cannot be
// opened, Parts whose Opened() is Fault::System, with Load's why.
std::unique_ptr<Sheet::Parts> OpenParts(Source& input);

} // namespace Workbooks
