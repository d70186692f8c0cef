#include "XlsxLineWriter.h"

#include "Checker.h"
#include "IbanRegistryGenerated.h"
#include "Messages.h"
#include "VerdictColumns.h"
#include "XlsxBook.h"

#include <algorithm>
#include <ctime>
#include <optional>

namespace {

class XlsxWriter final : public LineWriter {
public:
    XlsxWriter(const Options& options, OutputFile& target, const ListHeader& header)
        : m_options(options)
        , m_target(target)
        , m_header(header)
        , m_whole(options.showAll || options.shown.empty())
        , m_verdict(options.mode)
    {
    }
    void BeginInput(std::string_view name) override
    {
        m_file.assign(name);
        m_named = m_named || !name.empty();
    }
    // The record for the whole sheet; and always for cin's IBAN, which the
    // verdict columns show.
    bool WantsRecord() const override { return true; }
    void Write(const JudgedLine& line) override
    {
        // The line's own cells: its record's fields, or the text alone of a
        // line that is no record; with --mostra, the text and those fields.
        m_data.clear();
        if (!m_whole) {
            m_data.push_back(line.text);
            for (const ShownField& field : line.fields)
                m_data.push_back(field.present ? field.value : std::string_view());
        } else if (!line.record.empty()) {
            m_data.assign(line.record.begin(), line.record.end());
        } else {
            m_data.push_back(line.text);
        }
        m_tail.assign(m_verdict.Values(line).begin(), m_verdict.Values(line).end());
        char digits[LineNumber::Room];
        if (m_named)
            m_tail.push_back(m_file);
        m_tail.push_back(line.number.Text(digits));
        const Verdict& v = line.verdict;
        const XlsxBook::Row kind = !v.correct ? XlsxBook::Row::Wrong
            : v.warned                        ? XlsxBook::Row::Warned
                                              : XlsxBook::Row::Correct;
        if (m_book)
            return Add(m_data, m_tail, kind);
        // The first lines kept, until their fields say how many columns
        // the line's own cells take.
        m_first.push_back({{m_data.begin(), m_data.end()}, {m_tail.begin(), m_tail.end()}, kind});
        if (m_first.size() == Measured)
            Open();
    }
    WriteProblem Finish(const Totals& totals, std::string_view summary) override
    {
        if (!m_book)
            Open();
        using Messages::Number;
        const std::vector<std::pair<std::string, std::string>> lines
            = {{"Riepilogo", std::string(summary)}, {"Righe controllate", Number(totals.lines)},
                {"Corrette", Number(totals.correct)}, {"Errate", Number(totals.wrong)},
                {"Con avviso", Number(totals.warned)}, {"Righe vuote saltate", Number(totals.blank)},
                {"Registro IBAN", "Release " + std::to_string(BkUtils::RegistryFile::Release) + " di SWIFT"},
                {"Data", Today()}, {"Programma", std::string(Messages::Program) + " " + RARERADA_VERSION}};
        WriteProblem problem;
        problem.usage = m_book->Full();
        problem.why = m_book->Close(lines);
        return problem;
    }

private:
    static constexpr std::size_t Measured = 200;
    struct Kept {
        std::vector<std::string> data, tail;
        XlsxBook::Row kind;
    };

    // The workbook, once the header and the first lines say its columns:
    // as many for the line's own cells as the header or the widest of the
    // first lines has, then the verdict columns, the file, the row.
    void Open()
    {
        std::vector<std::string> header;
        if (m_whole) {
            m_width = m_header.fields.size();
            for (const Kept& kept : m_first)
                m_width = std::max(m_width, kept.data.size());
            m_width = std::max<std::size_t>(m_width, 1);
            for (std::size_t i = 0; i < m_width; ++i)
                header.push_back(i < m_header.fields.size() && !m_header.fields[i].empty()
                        ? m_header.fields[i]
                        : "campo " + std::to_string(i + 1));
        } else {
            m_width = 1 + m_options.shown.size();
            header.emplace_back("testo");
            for (std::size_t i = 0; i < m_options.shown.size(); ++i)
                header.push_back(i < m_header.shown.size() && !m_header.shown[i].empty()
                        ? m_header.shown[i]
                        : "campo " + std::to_string(m_options.shown[i]));
        }
        for (const std::string_view name : m_verdict.Names())
            header.emplace_back(name);
        if (m_named)
            header.emplace_back("file");
        header.emplace_back("riga");
        m_book.emplace(m_target, std::move(header));
        for (const Kept& kept : m_first) {
            if (Stopped())
                break;
            Add({kept.data.begin(), kept.data.end()}, {kept.tail.begin(), kept.tail.end()}, kept.kind);
        }
        m_first.clear();
    }

    // A row: the line's own cells in their columns (empty ones to fill
    // them), the verdict's after them, and the fields past the header's
    // last, if any, at the end, so that nothing of the line is lost.
    void Add(const std::vector<std::string_view>& data, const std::vector<std::string_view>& tail, XlsxBook::Row kind)
    {
        m_cells.assign(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(std::min(data.size(), m_width)));
        m_cells.resize(m_width);
        m_cells.insert(m_cells.end(), tail.begin(), tail.end());
        if (data.size() > m_width)
            m_cells.insert(m_cells.end(), data.begin() + static_cast<std::ptrdiff_t>(m_width), data.end());
        if (!m_book->Add(m_cells, kind))
            Stop();
    }

    // The day and time of the run, as Italy writes them, in local time.
    static std::string Today()
    {
        const std::time_t now = std::time(nullptr);
        std::tm local {};
        localtime_r(&now, &local);
        char text[32];
        return std::string(text, std::strftime(text, sizeof text, "%d/%m/%Y %H:%M", &local));
    }

    const Options& m_options;
    OutputFile& m_target;
    const ListHeader& m_header;
    // No --mostra: the whole record back, as --mostra tutto.
    const bool m_whole;
    VerdictColumns m_verdict;
    std::optional<XlsxBook> m_book;
    std::vector<Kept> m_first;
    std::size_t m_width = 0; // the columns of the line's own cells
    std::string m_file;
    bool m_named = false; // several inputs: a file column
    std::vector<std::string_view> m_data, m_tail, m_cells;
};

} // namespace

std::unique_ptr<LineWriter> MakeXlsxWriter(const Options& options, OutputFile& target, const ListHeader& header)
{
    return std::make_unique<XlsxWriter>(options, target, header);
}
