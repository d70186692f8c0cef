#pragma once

#include "Streams.h"

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The results of a run as an .xlsx workbook that Excel and LibreOffice open
// as a person wants it, written with Debian's libxlsxwriter a row at a time
// (its constant-memory mode: a row in memory, not the sheet):
// - every cell text, never a number or a formula, so "01234567890", "05428"
//   and a long run of digits stay as written, and "=2+3" is text;
// - the header bold, frozen above the rows, with a filter on it;
// - a wrong row filled light red, a row with a warning light yellow;
// - column widths that fit the header and the first rows;
// - a second sheet, "Riepilogo", with the lines of the summary.
// It goes into an OutputFile, which the caller commits once Close has
// written it: so the file appears whole or not at all.
class XlsxBook {
public:
    enum class Row { Correct, Wrong, Warned };
    // Excel's rows, less the header's, and its columns.
    static constexpr std::size_t MaxRows = 1048575;
    static constexpr std::size_t MaxColumns = 16384;

    // target: where the workbook goes, open; its new file, written by name
    // (OutputFile::Temporary), or else a file of its own in $TMPDIR whose
    // bytes Close copies to target (standard output, a FIFO). header: the
    // names of the columns.
    XlsxBook(OutputFile& target, std::vector<std::string> header);
    ~XlsxBook();
    XlsxBook(const XlsxBook&) = delete;
    XlsxBook& operator=(const XlsxBook&) = delete;

    // A row of cells (UTF-8). False, taking nothing, once MaxRows are there
    // or for a row (or a header) of more than MaxColumns cells: Excel would
    // cut the sheet, so Close then writes no file; or after a problem.
    bool Add(const std::vector<std::string_view>& cells, Row kind);
    // The rows or columns given are more than the sheet holds: Close says
    // so, and that is the command's fault, not the file system's.
    bool Full() const { return m_full || m_wide; }
    // Writes the workbook, with the summary's (label, value) lines; gives ""
    // or why it could not, in Italian.
    std::string Close(const std::vector<std::pair<std::string, std::string>>& summary);

private:
    // Opens the workbook, sets the widths, writes the header and the rows
    // kept until then.
    void Start();
    void Write(const std::vector<std::string>& cells, Row kind);

    struct Book;
    std::unique_ptr<Book> m_book;
    OutputFile& m_target;
    std::string m_file; // where libxlsxwriter writes the workbook
    std::string m_temporary; // m_file when it is the book's own, to copy to m_target
    std::vector<std::string> m_header;
    // The first rows, kept until the widths are known.
    std::vector<std::pair<std::vector<std::string>, Row>> m_first;
    std::vector<double> m_widths;
    std::size_t m_rows = 0;
    bool m_full = false, m_wide = false;
    std::string m_problem;
};
