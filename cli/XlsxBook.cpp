#include "XlsxBook.h"

#include "Messages.h"

#include <xlsxwriter.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The rows whose cells set the widths: enough to see a column's usual
// length, few enough to hold.
constexpr std::size_t Measured = 200;
constexpr double MinWidth = 8, MaxWidth = 60;

// Characters, not bytes: the continuation bytes of UTF-8 are 0x80-0xBF.
double Width(std::string_view text)
{
    std::size_t characters = 0, line = 0;
    for (const char c : text) {
        if (c == '\n') {
            characters = std::max(characters, line);
            line = 0;
        } else if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) {
            ++line;
        }
    }
    characters = std::max(characters, line);
    return std::clamp(static_cast<double>(characters) * 1.1 + 2, MinWidth, MaxWidth);
}

// Text as libxlsxwriter takes it: a C string, so a NUL byte (which no cell
// may hold) ends it; and no control character but tab and line end, which
// XML 1.0 cannot carry. A cell's line break is a line feed, as spreadsheets
// write it: a CSV's quoted CRLF (or a lone CR) becomes one.
std::string CellText(std::string_view text)
{
    std::string cell;
    cell.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r') {
            if (i + 1 == text.size() || text[i + 1] != '\n')
                cell += '\n';
            continue;
        }
        cell += static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' ? '?' : c;
    }
    return cell;
}

// libxlsxwriter's error in Italian, with the system's reason when it left
// one (a full disk).
std::string Describe(lxw_error error, int system)
{
    std::string why;
    switch (error) {
    case LXW_ERROR_CREATING_XLSX_FILE:
        why = "impossibile creare il file";
        break;
    case LXW_ERROR_CREATING_TMPFILE:
        why = "impossibile creare un file temporaneo";
        break;
    case LXW_ERROR_MEMORY_MALLOC_FAILED:
        why = "memoria esaurita";
        break;
    default:
        why = "errore nello scrivere lo zip";
    }
    if (system != 0)
        why += ": " + Messages::Describe(system);
    return why;
}

} // namespace

struct XlsxBook::Book {
    lxw_workbook* workbook = nullptr;
    lxw_worksheet* sheet = nullptr;
    lxw_format* header = nullptr;
    lxw_format* text = nullptr;
    lxw_format* wrong = nullptr;
    lxw_format* warned = nullptr;
};

XlsxBook::XlsxBook(OutputFile& target, std::vector<std::string> header)
    : m_book(std::make_unique<Book>())
    , m_target(target)
    , m_file(target.Temporary())
    , m_header(std::move(header))
{
    m_wide = m_header.size() > MaxColumns;
    for (const std::string& name : m_header)
        m_widths.push_back(Width(name));
    if (!m_file.empty())
        return;
    // A workbook is a zip whose directory comes last: written whole into a
    // file of its own, then copied where it goes.
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/.rarerada-XXXXXX";
    const int fd = mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) {
        m_problem = "impossibile creare un file temporaneo in '" + pattern.substr(0, pattern.rfind('/'))
            + "': " + Messages::Describe(errno);
        return;
    }
    close(fd);
    m_file = m_temporary = pattern;
}

XlsxBook::~XlsxBook()
{
    // Freed, not closed: closing would write the whole file, which is not
    // wanted when Close has not written it.
    if (m_book->workbook)
        lxw_workbook_free(m_book->workbook);
    if (!m_temporary.empty())
        unlink(m_temporary.c_str());
}

void XlsxBook::Start()
{
    lxw_workbook_options options = {};
    options.constant_memory = LXW_TRUE;
    options.use_zip64 = LXW_TRUE;
    Book& b = *m_book;
    b.workbook = workbook_new_opt(m_file.c_str(), &options);
    if (!b.workbook) {
        m_problem = "impossibile scrivere il foglio di calcolo";
        return;
    }
    b.sheet = workbook_add_worksheet(b.workbook, "Risultati");
    const auto textFormat = [&](lxw_format* f) {
        format_set_num_format(f, "@");
        return f;
    };
    b.header = textFormat(workbook_add_format(b.workbook));
    format_set_bold(b.header);
    b.text = textFormat(workbook_add_format(b.workbook));
    b.wrong = textFormat(workbook_add_format(b.workbook));
    format_set_pattern(b.wrong, LXW_PATTERN_SOLID);
    format_set_bg_color(b.wrong, 0xF4CCCC);
    b.warned = textFormat(workbook_add_format(b.workbook));
    format_set_pattern(b.warned, LXW_PATTERN_SOLID);
    format_set_bg_color(b.warned, 0xFFF2CC);
    for (std::size_t c = 0; c < m_widths.size(); ++c)
        worksheet_set_column(b.sheet, static_cast<lxw_col_t>(c), static_cast<lxw_col_t>(c), m_widths[c], b.text);
    worksheet_freeze_panes(b.sheet, 1, 0);
    for (std::size_t c = 0; c < m_header.size(); ++c)
        worksheet_write_string(b.sheet, 0, static_cast<lxw_col_t>(c), CellText(m_header[c]).c_str(), b.header);
    // The rows kept for the widths, now that the widths are set.
    for (const auto& [first, firstKind] : m_first)
        Write(first, firstKind);
    m_first.clear();
}

void XlsxBook::Write(const std::vector<std::string>& cells, Row kind)
{
    Book& b = *m_book;
    lxw_format* format = kind == Row::Wrong ? b.wrong : kind == Row::Warned ? b.warned : b.text;
    const auto row = static_cast<lxw_row_t>(++m_rows);
    // A filled row is filled across the header's width, empty cells too.
    const std::size_t width = kind == Row::Correct ? cells.size() : std::max(cells.size(), m_header.size());
    for (std::size_t c = 0; c < width; ++c) {
        const std::string text = c < cells.size() ? CellText(cells[c]) : std::string();
        if (text.empty() && kind == Row::Correct)
            continue;
        if (text.empty())
            worksheet_write_blank(b.sheet, row, static_cast<lxw_col_t>(c), format);
        else
            worksheet_write_string(b.sheet, row, static_cast<lxw_col_t>(c), text.c_str(), format);
    }
}

bool XlsxBook::Add(const std::vector<std::string_view>& cells, Row kind)
{
    if (Full() || !m_problem.empty())
        return false;
    if (m_rows + m_first.size() >= MaxRows)
        m_full = true;
    if (cells.size() > MaxColumns)
        m_wide = true;
    if (Full())
        return false;
    std::vector<std::string> row(cells.begin(), cells.end());
    if (!m_book->workbook && m_first.size() < Measured) {
        for (std::size_t c = 0; c < row.size(); ++c) {
            if (c >= m_widths.size())
                m_widths.push_back(MinWidth);
            m_widths[c] = std::max(m_widths[c], Width(row[c]));
        }
        m_first.emplace_back(std::move(row), kind);
        return true;
    }
    if (!m_book->workbook)
        Start();
    if (m_problem.empty())
        Write(row, kind);
    return m_problem.empty();
}

std::string XlsxBook::Close(const std::vector<std::pair<std::string, std::string>>& summary)
{
    if (m_full)
        return "oltre " + Messages::Number(MaxRows)
            + " righe, più di quante un foglio di Excel ne tiene: nessun file scritto (dividi l'elenco, scrivi "
              "solo le righe errate con --solo-errori o usa --formato csv)";
    if (m_wide)
        return "oltre " + Messages::Number(MaxColumns)
            + " colonne, più di quante un foglio di Excel ne tiene: nessun file scritto (usa --formato csv)";
    if (!m_book->workbook && m_problem.empty())
        Start();
    if (!m_problem.empty())
        return m_problem;
    Book& b = *m_book;
    if (!m_header.empty())
        worksheet_autofilter(
            b.sheet, 0, 0, static_cast<lxw_row_t>(m_rows), static_cast<lxw_col_t>(m_header.size() - 1));
    lxw_worksheet* totals = workbook_add_worksheet(b.workbook, "Riepilogo");
    worksheet_set_column(totals, 0, 0, 30, nullptr);
    worksheet_set_column(totals, 1, 1, 40, nullptr);
    for (std::size_t i = 0; i < summary.size(); ++i) {
        worksheet_write_string(totals, static_cast<lxw_row_t>(i), 0, CellText(summary[i].first).c_str(), b.header);
        worksheet_write_string(totals, static_cast<lxw_row_t>(i), 1, CellText(summary[i].second).c_str(), b.text);
    }
    errno = 0;
    const lxw_error error = workbook_close(b.workbook);
    const int system = errno;
    b.workbook = nullptr;
    if (error != LXW_NO_ERROR)
        return "impossibile scrivere il foglio di calcolo: " + Describe(error, system);
    if (m_temporary.empty())
        return {};
    // Copied to a destination that is not a regular file (standard output).
    const int fd = open(m_temporary.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return "impossibile rileggere il foglio di calcolo: " + Messages::Describe(errno);
    char chunk[1 << 16];
    ssize_t n = 0;
    int copyError = 0;
    while (copyError == 0 && (n = read(fd, chunk, sizeof chunk)) != 0) {
        if (n < 0) {
            copyError = errno == EINTR ? 0 : errno;
            continue;
        }
        for (ssize_t done = 0; done < n && copyError == 0;) {
            const ssize_t w = write(m_target.Fd(), chunk + done, static_cast<std::size_t>(n - done));
            if (w < 0 && errno != EINTR)
                copyError = errno;
            done += w > 0 ? w : 0;
        }
    }
    close(fd);
    if (copyError != 0)
        return "impossibile scrivere " + m_target.Name() + ": " + Messages::Describe(copyError);
    return {};
}
