#include "Checker.h"

#include "BkUtils.h"
#include "Bytes.h"
#include "Columns.h"
#include "Encoding.h"
#include "Fields.h"
#include "IbanRegistry.h"
#include "Interrupt.h"
#include "ListStart.h"
#include "Messages.h"
#include "Progress.h"
#include "RecordReader.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <optional>

namespace {

// Whether a CSV record has no field but blank ones, as a spreadsheet
// writes an empty row (";;;"). A record that begins with anything but a
// blank, a quote or the delimiter has a field, which settles almost every
// line at its first byte.
bool IsEmptyRecord(std::string_view record, char delimiter, std::string& scratch)
{
    const auto first = static_cast<unsigned char>(record.empty() ? ' ' : record.front());
    if (first != static_cast<unsigned char>(delimiter) && first != '"' && first != ' ' && first != '\t' && first != 0xC2
        && first != 0xA0)
        return false;
    std::string_view field;
    for (int i = 1; CsvField(record, delimiter, i, scratch, field); ++i)
        if (!Bytes::Blank(field))
            return false;
    return true;
}

} // namespace

Checker::Checker(const Options& options, Output& out, Notices& notices, const LineWriterFactory& added)
    : m_options(options)
    , m_out(out)
    , m_notices(notices)
    , m_writer(MakeLineWriter(options, out, m_header, added))
    , m_wantsRecord(m_writer->WantsRecord())
    , m_tsv(m_wantsRecord ? nullptr : dynamic_cast<TsvWriter*>(m_writer.get()))
    , m_fields(options.shown.size())
    , m_fieldScratches(options.shown.size())
{
    m_header.shownColumns = options.shown;
}

bool Checker::Run(Source& input, const std::string& name, const std::string& label, bool sheet)
{
    m_csv = m_options.Csv() || sheet;
    m_delimiter = sheet ? ';' : m_options.Delimiter();
    m_column = m_options.column;
    const int abi = m_options.column > 0 ? m_options.column : 1;
    m_cinColumns = {abi, abi + 1, abi + 2};
    m_shownColumns = m_options.shown;
    m_skipFirst = m_options.header;
    m_headerWidth = 0;
    // Text that is not UTF-8 is Windows-1252, what Excel writes on an
    // Italian PC: said once, where it is found. A sheet's cells are UTF-8.
    DecodingSource decoded(
        input, sheet ? Encoding::Utf8 : m_options.encoding, [this, &name] { m_notices.NotUtf8(name); });
    // Without --colonna the first records say which column, and a CSV's
    // delimiter when none is given: looked at before they are read, and
    // whole however the reads bring them.
    std::optional<PeekingSource> peeking;
    if (m_options.column == 0 && m_options.columnName.empty()) {
        const char given = sheet ? ';' : m_options.delimiter;
        peeking.emplace(decoded, StartScan(given));
        if (!ChooseFromTheStart(peeking->Start(), given, sheet, name))
            return false;
    } else if (Csv() && !sheet && m_options.delimiter == 0) {
        peeking.emplace(decoded, FirstRecordWhole);
        m_delimiter = ChooseDelimiter(peeking->Start());
        m_notices.DelimiterChosen(name, m_delimiter);
    }
    Source& source = peeking ? static_cast<Source&>(*peeking) : decoded;
    RecordReader reader(source, Csv() ? m_delimiter : 0);
    Progress progress(m_notices, source.Size(), name);
    m_writer->BeginInput(label);
    std::uint64_t last = 0;
    if (!(PlainIbans() ? ReadRecords<true>(reader, progress, name, last)
                       : ReadRecords<false>(reader, progress, name, last)))
        return false;
    progress.Done();
    switch (reader.Error()) {
    case 0:
    case StreamError::Interrupted:
        return true;
    case StreamError::Shrunk:
        m_notices.Shrunk(name, last);
        return false;
    case StreamError::Own:
        m_notices.SourceStopped(name, last, source.Why());
        return false;
    default:
        m_notices.ReadError(name, last, reader.Error());
        return false;
    }
}

bool Checker::PlainIbans() const
{
    return !Csv() && m_column == 0 && m_options.columnName.empty() && m_options.mode == Mode::Iban && !m_options.suggest
        && !m_options.onlyErrors && m_fields.empty() && m_tsv && m_tsv->OnlyNote();
}

template <bool Plain>
bool Checker::ReadRecords(RecordReader& reader, Progress& progress, const std::string& name, std::uint64_t& last)
{
    RecordReader::Record record;
    bool first = true;
    // A CSV record is numbered as the spreadsheet numbers its row, whatever
    // line breaks its quoted fields hold; a plain line by its line, which is
    // the same.
    const bool rows = !Plain && Csv();
    std::uint64_t row = 0;
    while (m_out.Error() == 0 && Interrupt::Pending() == 0 && reader.Next(record)) {
        last = rows ? ++row : record.line;
        const bool blank = !record.cut
            && (Bytes::Blank(record.text)
                || (!Plain && Csv() && IsEmptyRecord(record.text, m_delimiter, m_fieldScratch)));
        if (first) [[unlikely]] {
            first = false;
            if (m_skipFirst) {
                if (!SkipHeader(record, name))
                    return false;
                continue;
            }
            if (!record.cut && !blank && !m_options.noHeader)
                CheckHeader(record.text, name);
        }
        // Nothing to judge: counted apart, as a spreadsheet's empty rows.
        if (blank) {
            ++m_totals.blank;
            continue;
        }
        if (record.unclosed && !record.cut) [[unlikely]] {
            ++m_totals.unclosed;
            Refuse(record.text, record.text, last,
                "virgolette aperte alla riga " + std::to_string(record.line) + " e mai chiuse");
            continue;
        }
        JudgeRecord<Plain>(record.text, last, record.cut, record.clean);
        progress.Update(last, reader.BytesRead());
    }
    return true;
}

void Checker::JudgeCoordinates(const std::string& abi, const std::string& cab, const std::string& account)
{
    m_writer->BeginInput({});
    AsTyped(account, m_text);
    m_judge.Cin(abi, cab, m_text, m_options.compose || m_wantsRecord, m_verdict);
    m_shownText = abi + " " + cab + " " + account;
    Emit(m_shownText, Bytes::Scan(m_shownText).plain, m_shownText, 1);
}

bool Checker::SkipHeader(const RecordReader::Record& record, const std::string& name)
{
    if (!FindShownColumns(record.text, name))
        return false;
    if (Csv() && !record.cut) {
        std::vector<std::string_view> fields;
        CsvFields(record.text, m_delimiter, fields, m_recordScratches);
        m_headerWidth = fields.size();
    }
    if (!m_options.columnName.empty()) {
        if (!FindNamedColumn(record.text, name))
            return false;
    } else if (m_options.header) {
        CheckSkippedHeader(record.text, record.cut, name);
    }
    if (!m_keptHeader)
        KeepHeader(record.text);
    else if (m_options.showAll && m_options.format != Format::Tsv && Csv() && !SameHeader(record.text)) {
        // Every field goes under the first input's names (the CSV's header
        // row, the JSON's keys): this input's would be under names not theirs.
        std::vector<std::string_view> fields;
        CsvFields(record.text, m_delimiter, fields, m_recordScratches);
        m_notices.HeaderUnlikeTheFirst(name, std::vector<std::string>(fields.begin(), fields.end()));
        return false;
    }
    return true;
}

bool Checker::SameHeader(std::string_view header)
{
    std::vector<std::string_view> fields;
    CsvFields(header, m_delimiter, fields, m_recordScratches);
    if (fields.size() != m_header.fields.size())
        return false;
    for (std::size_t i = 0; i < fields.size(); ++i)
        if (ColumnKey(fields[i]) != ColumnKey(m_header.fields[i]))
            return false;
    return true;
}

bool Checker::ChooseFromTheStart(std::string_view start, char given, bool sheet, const std::string& name)
{
    // A start that is not enough is all of a shorter input, or as much as a
    // peek holds.
    const bool ended = start.size() < PeekingSource::Peek && !EnoughOfTheStart(start, given);
    const ListStart list = ReadStart(start, given, ended);
    if (!list.several) {
        // One field: the whole line is judged (a sheet's first cell), as
        // when the column is no question.
        if (sheet)
            m_column = 1;
        else if (Csv() && m_options.delimiter == 0)
            m_notices.DelimiterChosen(name, m_delimiter = list.delimiter);
        return true;
    }
    m_csv = true;
    m_delimiter = list.delimiter;
    if (given == 0)
        m_notices.DelimiterChosen(name, m_delimiter);
    const HeaderRule rule = m_options.header ? HeaderRule::Present
        : m_options.noHeader                 ? HeaderRule::Absent
                                             : HeaderRule::Detect;
    const ColumnChoice choice = ChooseColumns(list.records, m_options.mode, rule);
    m_notices.ColumnsChosen(name, choice, choice.header ? list.records[0] : std::vector<std::string>());
    if (choice.how == ColumnChoice::How::None)
        return false;
    m_skipFirst = choice.header;
    if (m_options.mode == Mode::Cin)
        std::copy_n(choice.columns.begin(), 3, m_cinColumns.begin());
    else
        m_column = choice.columns[0];
    return true;
}

bool Checker::Field(std::string_view line, int column, std::string& scratch, std::string_view& field) const
{
    if (m_options.mode == Mode::Cin && !Csv())
        return WordField(line, column, field);
    return CsvField(line, m_delimiter, column, scratch, field);
}

bool Checker::ChosenField(std::string_view line, std::string& scratch, std::string_view& field) const
{
    if (m_options.mode == Mode::Cin)
        return Field(line, m_cinColumns[0], scratch, field);
    if (m_column == 0) {
        field = line;
        return true;
    }
    return Field(line, m_column, scratch, field);
}

void Checker::CheckHeader(std::string_view line, const std::string& name)
{
    std::string_view field;
    if (!ChosenField(line, m_fieldScratch, field) || !LooksLikeHeader(field, m_options.mode))
        return;
    m_totals.header = true;
    m_notices.HeaderSeen(name, field);
}

bool Checker::FindNamedColumn(std::string_view header, const std::string& name)
{
    const std::string wanted = ColumnKey(m_options.columnName);
    std::vector<std::string> names;
    std::string_view field;
    for (int i = 1; CsvField(header, m_delimiter, i, m_fieldScratch, field); ++i) {
        if (ColumnKey(field) == wanted) {
            m_column = i;
            m_cinColumns = {i, i + 1, i + 2};
            return true;
        }
        names.emplace_back(field);
    }
    m_notices.NamedColumnMissing(name, m_options.columnName, names);
    return false;
}

void Checker::CheckSkippedHeader(std::string_view line, bool cut, const std::string& name)
{
    // A header is words; a code, or a line that is not words, skipped as one
    // would be a row of data the user never sees judged.
    std::string_view field;
    if (!cut && ChosenField(line, m_fieldScratch, field) && LooksLikeHeader(field, m_options.mode))
        return;
    m_notices.SkippedNoHeader(name, cut ? line.substr(0, 40) : line);
}

void Checker::RefuseCut(std::string_view line, std::uint64_t number)
{
    // Its beginning, to find it by; the rest was never kept, nor its fields
    // for --mostra, which stay empty. Cut before a character, not inside
    // one: the continuation bytes of UTF-8 are 0x80-0xBF.
    std::size_t preview = std::min<std::size_t>(line.size(), 40);
    while (preview > 0 && preview < line.size() && (static_cast<unsigned char>(line[preview]) & 0xC0) == 0x80)
        --preview;
    m_shownText.assign(line.substr(0, preview));
    m_shownText += "…";
    Refuse(m_shownText, std::string_view(), number, "riga troppo lunga (oltre 64 KiB)");
}

void Checker::JudgeCoordinates(std::string_view line, std::uint64_t number)
{
    std::string_view abi, cab, account;
    const bool complete = Field(line, m_cinColumns[0], m_abi, abi) && Field(line, m_cinColumns[1], m_cab, cab)
        && Field(line, m_cinColumns[2], m_scratch, account);
    if (!complete) {
        Refuse(line, line, number, "servono ABI, CAB e conto");
        return;
    }
    m_shownText.assign(abi);
    m_shownText += ' ';
    m_shownText.append(cab);
    m_shownText += ' ';
    m_shownText.append(account);
    AsTyped(account, m_text);
    m_judge.Cin(abi, cab, m_text, m_options.compose || m_wantsRecord, m_verdict);
    Emit(m_shownText, Bytes::Scan(m_shownText).plain, line, number);
}

void Checker::RefuseMissingField(std::string_view line, std::uint64_t number)
{
    std::string reason = "la riga non ha il campo " + std::to_string(m_column);
    // The delimiter that would give it, as a hint.
    for (const char d : Delimiters) {
        std::string_view field;
        if (d != m_delimiter && CsvField(line, d, m_column, m_fieldScratch, field)) {
            reason += "; con il separatore " + DelimiterName(d) + " lo avrebbe";
            break;
        }
    }
    Refuse(line, line, number, reason);
}

// Inline in the loop of ReadRecords, its one caller: it is most of what a
// line costs beside the check.
template <bool Plain>
[[gnu::always_inline]] inline void Checker::JudgeRecord(
    std::string_view line, std::uint64_t number, bool cut, bool clean)
{
    // The rare cases in functions of their own.
    if (cut)
        return RefuseCut(line, number);
    if (!Plain && m_options.mode == Mode::Cin)
        return JudgeCoordinates(line, number);

    std::string_view field = line;
    if (!Plain && m_column != 0 && !ChosenField(line, m_scratch, field))
        return RefuseMissingField(line, number);
    // A clean line needs no scan of its own when it is the field.
    const Bytes::Kinds kinds = clean && field.data() == line.data() && field.size() == line.size()
        ? Bytes::Kinds {true, true}
        : Bytes::Scan(field);
    // Pure ASCII is judged where it lies; anything else as the window's
    // fields would pass it on.
    std::string_view text = field;
    if (!kinds.ascii) {
        AsTyped(field, m_text, false);
        text = m_text;
    }
    // Cin has gone to JudgeCoordinates above: the other four here.
    const Mode mode = m_options.mode;
    if constexpr (Plain) {
        // No suggestions: m_suggested stays false.
        if (m_options.asWindow)
            m_judge.Iban(text, m_verdict);
        else
            m_judge.RegistryIban(text, m_verdict);
    } else if (mode == Mode::Iban && m_options.asWindow) {
        m_judge.Iban(text, m_verdict);
    } else if (mode == Mode::Iban || mode == Mode::Print) {
        m_judge.RegistryIban(text, m_verdict);
        m_suggested = false;
        if (m_options.suggest && !m_verdict.correct)
            Suggest(text);
        if (mode == Mode::Print && m_verdict.correct) {
            // A correct IBAN is digits and capitals only: nothing to escape.
            m_shownText = BkUtils::PrintFormat(text);
            Emit(m_shownText, true, line, number);
            return;
        }
    } else if (mode == Mode::Bic) {
        m_judge.Bic(text, m_verdict);
    } else {
        if (kinds.ascii)
            m_text.assign(field);
        m_judge.Bban(m_text, m_verdict);
    }
    Emit<Plain>(field, kinds.plain, line, number);
}

void Checker::Suggest(std::string_view text)
{
    m_suggestions = BkUtils::SuggestIbans(text);
    m_suggested = true;
}

void Checker::Refuse(std::string_view shown, std::string_view line, std::uint64_t number, const std::string& reason)
{
    m_suggested = false;
    m_verdict = Verdict();
    m_verdict.note = reason;
    Emit(shown, Bytes::Scan(shown).plain, line, number);
}

// Inline in each caller, JudgeRecord first of all.
template <bool Plain>
[[gnu::always_inline]] inline void Checker::Emit(
    std::string_view shown, bool plain, std::string_view line, std::uint64_t number)
{
    // Every judged line comes here once: the wrong ones are the rest (Counted).
    ++m_totals.lines;
    m_totals.correct += m_verdict.correct;
    m_totals.warned += m_verdict.warned;
    if (!Plain && m_options.onlyErrors && m_verdict.correct)
        return;
    if (!Plain && !m_verdict.correct && m_headerWidth > 0) [[unlikely]]
        AddWidthHint(line);
    m_number.MoveTo(number);
    if constexpr (Plain)
        return m_tsv->WritePlain(m_number, shown, plain, m_verdict);
    if (!m_fields.empty()) [[unlikely]]
        FindShownFields(line);
    const BkUtils::IbanSuggestions* suggestions = m_suggested ? &m_suggestions : nullptr;
    if (m_tsv) [[likely]]
        return m_tsv->Write(m_number, shown, plain, m_verdict, m_fields, suggestions);
    if (m_wantsRecord) [[unlikely]]
        SplitRecord(line);
    m_writer->Write(JudgedLine {m_number, shown, plain, m_verdict, m_fields, suggestions, m_record});
    // Told through the output's error, which the loop asks anyway: a test
    // of its own on every line cost 1.2 M instructions in 200,000 lines
    // (0.7 %) of the tab-separated run, whose writer never stops.
    if (m_writer->Stopped()) [[unlikely]]
        m_out.Stop();
}

void Checker::AddWidthHint(std::string_view line)
{
    std::vector<std::string_view> fields;
    CsvFields(line, m_delimiter, fields, m_recordScratches);
    if (fields.size() <= m_headerWidth)
        return;
    std::string note(m_verdict.Note());
    note += "; la riga ha " + std::to_string(fields.size()) + " campi e l'intestazione " + std::to_string(m_headerWidth)
        + ": forse un " + DelimiterName(m_delimiter) + " in un campo senza virgolette";
    m_verdict.note = std::move(note);
    m_verdict.fixedNote = {};
}

void Checker::SplitRecord(std::string_view line)
{
    m_record.clear();
    if (Csv() && line.data() != nullptr)
        CsvFields(line, m_delimiter, m_record, m_recordScratches);
}

void Checker::FindShownFields(std::string_view line)
{
    for (std::size_t i = 0; i < m_fields.size(); ++i) {
        ShownField& f = m_fields[i];
        f.present = Field(line, m_shownColumns[i], m_fieldScratches[i], f.value);
        if (!f.present)
            f.value = {};
    }
}

std::string Checker::Summary() const
{
    const Totals totals = Counted();
    std::string summary = Messages::Count(totals.lines, "riga", "righe") + ", "
        + Messages::Count(totals.correct, "corretta", "corrette") + ", "
        + Messages::Count(totals.wrong, "errata", "errate") + ", " + Messages::Number(totals.warned) + " con avviso";
    if (totals.blank > 0)
        summary += "; " + Messages::Count(totals.blank, "riga vuota saltata", "righe vuote saltate");
    if (totals.unclosed > 0)
        summary += "; "
            + Messages::Count(totals.unclosed, "riga con virgolette mai chiuse", "righe con virgolette mai chiuse");
    return summary;
}

bool Checker::FindShownColumns(std::string_view header, const std::string& name)
{
    for (std::size_t i = 0; i < m_shownColumns.size(); ++i) {
        // Options set by hand (the page's, the tests') may give numbers alone.
        if (i >= m_options.shownNames.size() || m_options.shownNames[i].empty())
            continue;
        const std::string& wanted = m_options.shownNames[i];
        const std::string key = ColumnKey(wanted);
        std::vector<std::string> names;
        std::string_view field;
        for (int c = 1; CsvField(header, m_delimiter, c, m_fieldScratch, field); ++c) {
            if (ColumnKey(field) == key) {
                m_shownColumns[i] = c;
                break;
            }
            names.emplace_back(field);
        }
        if (m_shownColumns[i] == 0) {
            m_notices.NamedColumnMissing(name, wanted, names);
            return false;
        }
    }
    return true;
}

void Checker::KeepHeader(std::string_view header)
{
    m_keptHeader = true;
    m_header.shownColumns = m_shownColumns;
    m_header.shown.clear();
    for (const int n : m_shownColumns) {
        std::string_view name;
        m_header.shown.emplace_back(Field(header, n, m_fieldScratch, name) ? name : std::string_view());
    }
    if (Csv()) {
        std::vector<std::string_view> fields;
        CsvFields(header, m_delimiter, fields, m_recordScratches);
        m_header.fields.assign(fields.begin(), fields.end());
    }
}

WriteProblem Checker::Finish()
{
    return m_writer->Finish(Counted(), Summary());
}
