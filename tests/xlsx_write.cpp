// Writes the workbook that xlsx_test.py opens in LibreOffice: a header, rows
// of each kind, texts a spreadsheet would take for numbers or formulas, and
// a summary; or, with "full", one row more than Excel's sheet holds.
// usage: xlsx_write FILE [full]
#include "XlsxBook.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    OutputFile target;
    if (const std::string why = target.Open(argv[1]); !why.empty()) {
        std::fprintf(stderr, "%s\n", why.c_str());
        return 2;
    }
    XlsxBook book(target, {"Ragione sociale", "P.IVA", "IBAN", "esito", "motivo o nota"});
    if (argc > 2) {
        for (std::size_t i = 0; i <= XlsxBook::MaxRows; ++i)
            if (!book.Add({"x"}, XlsxBook::Row::Correct))
                break;
    } else {
        book.Add(
            {"Rossi; Figli \"Srl\"", "01234567890", "IT60X0542811101000000123456", "corretto", "Italia, area SEPA"},
            XlsxBook::Row::Correct);
        book.Add({"=2+3", "00012345678901234567", "IT64V1749734306ZEGBYIL1IXW4", "errato", "CIN errato"},
            XlsxBook::Row::Wrong);
        book.Add({"Caffè\nsecondo piano", "", "FI3679823415324729", "corretto", "avviso"}, XlsxBook::Row::Warned);
    }
    std::string problem = book.Close({{"righe", "3"}, {"registro IBAN", "Release 102"}});
    if (problem.empty())
        problem = target.Commit();
    if (!problem.empty()) {
        std::fprintf(stderr, "%s\n", problem.c_str());
        return 1;
    }
    return 0;
}
