#pragma once

#include "SheetRecords.h"

#include <memory>

// The page's reading of workbooks (cli/SheetRecords.h): the zip and the XML
// by the worker's JavaScript (workbook.js: fflate and sax), which reads the
// chosen file where it is and hands each part's XML events to the engine in
// blocks of bytes; what they make is decided by SheetRecords, as in the
// program. The Source is not read: the worker reads the file itself.
std::unique_ptr<Sheet::Parts> OpenPageParts(Source& input);
