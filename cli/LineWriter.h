#pragma once

#include "Judge.h"
#include "LineNumber.h"
#include "Options.h"
#include "Output.h"

#include <cstring>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// One --mostra field of a line: absent when the line has fewer fields.
struct ShownField {
    std::string_view value;
    bool present = false;
};

// A judged line, everything a writer needs and nothing it has to find out:
// what the judge decided (verdict), what it judged (text), where (number)
// and what goes beside it. Views into the checker's own storage, valid for
// the one Write call.
struct JudgedLine {
    const LineNumber& number; // the line, or the spreadsheet's row of a CSV record
    std::string_view text; // as shown: the field judged, a cut line's start, cin's three codes
    bool plain; // text holds no byte that a tab-separated line escapes (Bytes::Scan)
    const Verdict& verdict;
    // The --mostra fields, one for each of Options::shown, in its order.
    std::span<const ShownField> fields;
    // --suggerisci on a refused IBAN: its candidates; nullptr otherwise.
    const BkUtils::IbanSuggestions* suggestions;
    // The record's fields, all of them, as they came (unquoted), in order;
    // empty for a plain line (not CSV records), a cut one, and for a writer
    // that does not want them (LineWriter::WantsRecord).
    std::span<const std::string_view> record = {};
};

// The first header of the inputs (the first record skipped as one), for a
// writer's own header row: filled by the checker before the first line is
// written, and empty when no input has a header.
struct ListHeader {
    std::vector<std::string> fields; // all of them, as they came (unquoted)
    std::vector<std::string> shown; // the --mostra fields' names, one for each of Options::shown
    std::vector<int> shownColumns; // their columns (Options::shown, those given by name found)
};

// A verdict's keys as every JSON answer gives them, the list's lines and
// the page's single checks alike: "esito" (corretto, errato), "motivo"
// (null when correct), "posizione" (the character a reason names, else
// null), "paese" (a correct IBAN's or BIC's, else null), "nota" (null when
// wrong or empty), "avviso" (the warning alone, else null).
void AppendVerdictJson(JsonObject& json, const Verdict& verdict);

struct Totals;

// Why a writer could not give the results, in Italian; nothing when it did.
struct WriteProblem {
    std::string why;
    // The command asked for what the format cannot hold (more rows than a
    // sheet has): a usage error, with the way to the help after it.
    bool usage = false;
    explicit operator bool() const { return !why.empty(); }
};

// Where judged lines go: one writer for each output format, all fed by the
// one flow of Checker. A writer owns its format's every byte: line
// ends, escapes, header rows, how a verdict and its note are worded beside
// the verdict words of Judge. To add a format, add a writer and a case to
// MakeLineWriter, or, for one the core library cannot link (the .xlsx
// writer, which the page lacks), a LineWriterFactory that the program
// gives the Checker; the flow does not change.
class LineWriter {
public:
    virtual ~LineWriter() = default;
    // The input whose lines follow, by name; empty with a single input,
    // whose lines name no file.
    virtual void BeginInput(std::string_view name) = 0;
    virtual void Write(const JudgedLine& line) = 0;
    // Whether the lines are to carry their record's fields (JudgedLine::
    // record) and, for cin, the IBAN the verdict columns show: split and
    // made only for a writer that asks.
    virtual bool WantsRecord() const { return false; }
    // After the last input, with the run's counts and summary (Checker::
    // Summary): what the format needs even when no line was written (the
    // CSV header row), the end of a file written whole (a workbook).
    virtual WriteProblem Finish(const Totals& totals, std::string_view summary);
    // The writer takes no more lines (a sheet is full): the flow stops
    // reading, and Finish says why.
    bool Stopped() const { return m_stopped; }

protected:
    void Stop() { m_stopped = true; }

private:
    bool m_stopped = false;
};

// A tab-separated line's first field before its number: "NAME:" with
// several inputs (escaped as the line's text is), nothing with one.
inline void LineLabel(std::string_view name, std::string& label)
{
    label.clear();
    if (!name.empty()) {
        AppendEscaped(label, name);
        label += ':';
    }
}

// The verdict's word, as every format writes it.
constexpr std::string_view VerdictWord(bool correct)
{
    return correct ? std::string_view("corretto") : std::string_view("errato");
}

// The note and the candidates of --suggerisci in words, kept in scratch.
std::string_view NoteAndSuggestions(const JudgedLine& line, std::string& scratch);

// The note beside the verdict in a tab-separated or CSV line: the judge's,
// and with --suggerisci the candidates in words (kept in scratch).
[[gnu::always_inline]] inline std::string_view NoteWithSuggestions(const JudgedLine& line, std::string& scratch)
{
    if (!line.suggestions) [[likely]]
        return line.verdict.Note();
    return NoteAndSuggestions(line, scratch);
}

// Tab-separated: the line number (FILE:N with several inputs), the text,
// the verdict, the --mostra fields, the note (for cin the CIN), and for cin
// --iban the IBAN; what would break a line escaped (AppendEscaped).
class TsvWriter final : public LineWriter {
public:
    TsvWriter(const Options& options, Output& out)
        : m_options(options)
        , m_out(out)
        , m_onlyNote(options.shown.empty() && options.mode != Mode::Cin && !options.compose)
    {
    }
    void BeginInput(std::string_view name) override { LineLabel(name, m_label); }
    void Write(const JudgedLine& line) override
    {
        Write(line.number, line.text, line.plain, line.verdict, line.fields, line.suggestions);
    }
    // The same, the JudgedLine's parts given one by one: the checker's call,
    // by name and inline in the loop over a list's lines, which then makes
    // no JudgedLine for a plain line.
    [[gnu::always_inline]] void Write(const LineNumber& number, std::string_view text, bool plain, const Verdict& v,
        std::span<const ShownField> fields, const BkUtils::IbanSuggestions* suggestions)
    {
        if (!(plain && m_onlyNote) || suggestions) [[unlikely]]
            return WriteFields(JudgedLine {number, text, plain, v, fields, suggestions});
        WriteNote(number, text, v);
    }
    // Nothing is written beside the verdict but its note (no --mostra
    // fields, CIN or composed IBAN).
    bool OnlyNote() const { return m_onlyNote; }
    // Write for a line without suggestions, on a writer that writes only
    // the note (OnlyNote): the call of the checker's loop for plain lists,
    // which has settled both once for the input.
    [[gnu::always_inline]] void WritePlain(
        const LineNumber& number, std::string_view text, bool plain, const Verdict& v)
    {
        if (!plain) [[unlikely]]
            return WriteFields(JudgedLine {number, text, plain, v, {}, nullptr});
        WriteNote(number, text, v);
    }

private:
    // Almost every line of a list: nothing to escape and nothing beside the
    // note, so the line's length is known before it is written.
    [[gnu::always_inline]] void WriteNote(const LineNumber& number, std::string_view text, const Verdict& v)
    {
        const std::string_view note = v.Note();
        char* to
            = m_out.Reserve(m_label.size() + LineNumber::Room + 1 + text.size() + sizeof Verdicts[0] + note.size() + 1);
        if (!to)
            return;
        if (!m_label.empty())
            to = Output::Copy(to, m_label);
        to = number.Write(to);
        *to++ = '\t';
        to = Output::Copy(to, text);
        // Sixteen fixed bytes, of which the line keeps its own: no branch
        // on the verdict's length.
        const bool correct = v.correct;
        std::memcpy(to, Verdicts[correct], sizeof Verdicts[0]);
        to += VerdictLengths[correct];
        if (!note.empty())
            to = Output::Copy(to, note);
        *to++ = '\n';
        m_out.EndLineAt(to);
    }

    // The verdict with the tab before and after it, in sixteen bytes each.
    static constexpr char Verdicts[2][16] = {"\terrato\t", "\tcorretto\t"};
    static_assert(
        VerdictWord(false).size() + 2 < sizeof Verdicts[0] && VerdictWord(true).size() + 2 < sizeof Verdicts[0]);
    static constexpr std::size_t VerdictLengths[2] = {VerdictWord(false).size() + 2, VerdictWord(true).size() + 2};

    // A line with escapes, fields beside the verdict or suggestions.
    [[gnu::noinline]] void WriteFields(const JudgedLine& line);

    const Options& m_options;
    Output& m_out;
    const bool m_onlyNote; // OnlyNote
    std::string m_label; // the input's name escaped, and ":"; empty with one input
    std::string m_note;
};

// A writer the program adds for options' format, or nullptr when the format
// is one of MakeLineWriter's own.
using LineWriterFactory
    = std::function<std::unique_ptr<LineWriter>(const Options& options, Output& out, const ListHeader& header)>;

// The writer for options' format (for stampa, its own list to print) into
// out; added, when given, is asked first. header: read at the first line
// written, so the checker fills it before. Throws std::invalid_argument for
// Format::Xlsx when added makes no writer (the page, which has none).
std::unique_ptr<LineWriter> MakeLineWriter(
    const Options& options, Output& out, const ListHeader& header, const LineWriterFactory& added = {});
