#pragma once

#include "LineWriter.h"
#include "Streams.h"

// --formato xlsx: the judged lines as rows of an .xlsx workbook (XlsxBook)
// written into target, which the program commits when Finish has given no
// problem. The first sheet has a header row and a row a line; a wrong line
// red, a warned one yellow; "Riepilogo" the run's summary, the IBAN
// registry's release and the date. Past XlsxBook::MaxRows rows it stops
// (LineWriter::Stopped) and Finish gives a usage error: no file.
// The program's alone: the core library, which the page has too, does not
// link libxlsxwriter.
std::unique_ptr<LineWriter> MakeXlsxWriter(const Options& options, OutputFile& target, const ListHeader& header);
