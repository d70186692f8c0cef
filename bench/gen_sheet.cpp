// Writes the lines of standard input (gen_ibans's list) as the first sheet
// of an .xlsx, with libxlsxwriter, a row a line: the IBAN, a supplier's name,
// a number; and the same rows as a ";" CSV, so that the sheet's reading can
// be timed against the same rows as text. Shared strings as Excel and
// LibreOffice write them, or inline strings with --inline (libxlsxwriter's
// constant-memory mode), which a reader need not hold.
// usage: gen_sheet [--inline] SHEET.xlsx ROWS.csv < LIST
#include <xlsxwriter.h>

#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

int main(int argc, char** argv)
{
    const bool inlined = argc > 1 && std::strcmp(argv[1], "--inline") == 0;
    if (argc != 3 + (inlined ? 1 : 0)) {
        std::fprintf(stderr, "usage: %s [--inline] SHEET.xlsx ROWS.csv < LIST\n", argv[0]);
        return 2;
    }
    const char* sheetPath = argv[1 + (inlined ? 1 : 0)];
    FILE* csv = std::fopen(argv[2 + (inlined ? 1 : 0)], "wb");
    lxw_workbook_options options = {};
    options.constant_memory = inlined ? LXW_TRUE : LXW_FALSE;
    lxw_workbook* book = workbook_new_opt(sheetPath, &options);
    if (!book || !csv) {
        std::fprintf(stderr, "%s: cannot write the sheet or the CSV\n", argv[0]);
        return 2;
    }
    lxw_worksheet* sheet = workbook_add_worksheet(book, "Fornitori");
    std::string line, name;
    lxw_row_t row = 0;
    while (std::getline(std::cin, line)) {
        name = "Fornitore " + std::to_string(row + 1);
        worksheet_write_string(sheet, row, 0, line.c_str(), nullptr);
        worksheet_write_string(sheet, row, 1, name.c_str(), nullptr);
        worksheet_write_number(sheet, row, 2, static_cast<double>(row + 1), nullptr);
        // The CSV as the sheet's reading gives it, each cell between quotes.
        std::fprintf(csv, "\"%s\";\"%s\";\"%u\"\n", line.c_str(), name.c_str(), row + 1);
        ++row;
    }
    const lxw_error closed = workbook_close(book);
    if (closed != LXW_NO_ERROR || std::fclose(csv) != 0) {
        std::fprintf(stderr, "%s: %s\n", argv[0], lxw_strerror(closed));
        return 2;
    }
    return 0;
}
