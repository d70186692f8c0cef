#pragma once

#include "SheetRecords.h"
#include "XmlPieces.h"

#include <memory>
#include <string>

// The program's reading of workbooks (SheetRecords.h): the zip by Debian's
// libzip, the XML by its libxml2.
//
// The workbook is copied to a temporary file first, as a zip is read from its
// end: a pipe and a file give the same records. Each part is then read as a
// stream, inflated and cut on a thread of its own and parsed in pieces on
// others (XmlPieces.h); a thread of its own makes the records from their
// events while the caller's thread judges them. An .xlsx's shared strings
// are read the same way beside the sheet, through a second reading of the
// copy (mapped into memory): a row waits only for the strings it uses.
// Memory holds a few pieces for each parsing thread, the shared strings and
// one row.
namespace Sheet {

// The workbook whose bytes input gives; Opened() says whether it could be
// read as a zip, and why not. Each part's XML is parsed in pieces as
// options say.
std::unique_ptr<Parts> OpenZip(Source& input, XmlPieces::Options options = {});

} // namespace Sheet
