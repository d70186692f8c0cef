// The entry point of workbooks.so (Workbooks.h), the one symbol it exports.
#include "Sheet.h"
#include "Workbooks.h"
#include "XlsxLineWriter.h"

extern "C" const Workbooks::Module* RARERADA_WORKBOOKS_ENTRY()
{
    static const Workbooks::Module module {
        [](Source& input) { return Sheet::OpenZip(input); },
        &MakeXlsxWriter,
    };
    return &module;
}
