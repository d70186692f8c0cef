#include "LineWriter.h"

#include "Bytes.h"
#include "Messages.h"
#include "VerdictColumns.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace {

// The name of the i-th --mostra field: the header's, or unnamed and its
// column's number.
std::string ShownName(const ListHeader& header, std::size_t i)
{
    const std::vector<std::string>& names = header.shown;
    if (i < names.size() && !names[i].empty())
        return names[i];
    return "campo " + std::to_string(header.shownColumns[i]);
}

// The fields a --mostra tutto line copies: its record's, or its text alone
// for a plain line, as many as width (empty ones after a shorter record;
// a longer one keeps all of its).
class WholeRecord {
public:
    std::span<const std::string_view> Fields(const JudgedLine& line, std::size_t width)
    {
        m_fields.assign(line.record.begin(), line.record.end());
        if (m_fields.empty())
            m_fields.push_back(line.text);
        if (m_fields.size() < width)
            m_fields.resize(width);
        return m_fields;
    }

private:
    std::vector<std::string_view> m_fields;
};

// The header's names for --mostra tutto: the input's own, else "campo N";
// as many as width, the fields of the header or of the first line.
std::vector<std::string> WholeNames(const ListHeader& header, std::size_t width)
{
    std::vector<std::string> names = header.fields;
    for (std::size_t i = names.size(); i < width; ++i)
        names.push_back("campo " + std::to_string(i + 1));
    return names;
}

// stampa: a list to print, the IBAN alone in groups, or the line as it
// came, whose reason goes to standard error.
class PrintWriter final : public LineWriter {
public:
    explicit PrintWriter(Output& out)
        : m_out(out)
    {
    }
    void BeginInput(std::string_view name) override { LineLabel(name, m_label); }
    void Write(const JudgedLine& line) override
    {
        m_out.Put(line.text);
        m_out.EndLine();
        if (line.verdict.correct)
            return;
        const std::string_view note = NoteWithSuggestions(line, m_note);
        char number[LineNumber::Room];
        const std::string_view n = line.number.Text(number);
        std::fprintf(stderr, "%s: %sriga %.*s: %.*s\n", Messages::Program, m_label.c_str(), static_cast<int>(n.size()),
            n.data(), static_cast<int>(note.size()), note.data());
    }

private:
    Output& m_out;
    std::string m_label, m_note;
};

// CSV for a spreadsheet (RFC 4180, ";" between fields, CRLF line ends): a
// header row first, with a byte-order mark; every text a quoted field
// (AppendCsvField, which also keeps a would-be formula text).
class CsvWriter final : public LineWriter {
public:
    CsvWriter(const Options& options, Output& out, const ListHeader& header)
        : m_options(options)
        , m_out(out)
        , m_header(header)
    {
    }
    void BeginInput(std::string_view name) override
    {
        m_file.clear();
        m_named = !name.empty();
        if (m_named) {
            AppendCsvField(m_file, name); // the name as typed, not as a tab-separated line escapes it
            m_file += ';';
        }
    }
    void Write(const JudgedLine& line) override
    {
        if (!m_wroteHeader)
            WriteHeader();
        const Verdict& v = line.verdict;
        const std::string_view last
            = m_options.mode == Mode::Cin && v.correct ? std::string_view(v.cin) : NoteWithSuggestions(line, m_note);
        // The whole line in place, in room for its longest form.
        std::size_t room = m_file.size() + LineNumber::Room + CsvFieldRoom(line.text.size()) + 16
            + CsvFieldRoom(last.size()) + CsvFieldRoom(v.iban.size()) + 8;
        for (const ShownField& field : line.fields)
            room += 1 + CsvFieldRoom(field.value.size());
        char* to = m_out.Reserve(room);
        if (!to)
            return;
        to = Output::Copy(to, m_file);
        to = line.number.Write(to);
        *to++ = ';';
        to = PutCsvField(to, line.text);
        to = Output::Copy(to, v.correct ? ";\"corretto\"" : ";\"errato\"");
        for (const ShownField& field : line.fields) {
            *to++ = ';';
            to = PutCsvField(to, field.present ? field.value : std::string_view());
        }
        *to++ = ';';
        to = PutCsvField(to, last);
        if (m_options.compose) {
            *to++ = ';';
            to = PutCsvField(to, v.iban);
        }
        *to++ = '\r'; // RFC 4180's line end
        *to++ = '\n';
        m_out.EndLineAt(to);
    }
    WriteProblem Finish(const Totals&, std::string_view) override
    {
        if (!m_wroteHeader) {
            WriteHeader();
            m_out.Flush();
        }
        return {};
    }

private:
    void WriteHeader()
    {
        m_wroteHeader = true;
        // The byte-order mark tells a spreadsheet that the file is UTF-8.
        std::string row = "\xEF\xBB\xBF";
        if (m_named)
            row += "\"file\";";
        row += "\"riga\";\"testo\";\"esito\"";
        for (std::size_t i = 0; i < m_options.shown.size(); ++i) {
            row += ';';
            AppendCsvField(row, ShownName(m_header, i));
        }
        row += m_options.mode == Mode::Cin ? ";\"CIN o motivo\"" : ";\"nota\"";
        if (m_options.compose)
            row += ";\"iban\"";
        row += "\r\n";
        m_out.Put(row);
    }

    const Options& m_options;
    Output& m_out;
    const ListHeader& m_header;
    bool m_wroteHeader = false;
    bool m_named = false;
    std::string m_file; // the input's name as a field, and ";"; empty with one input
    std::string m_note;
};

// JSON Lines: an object a line, its keys the program's own Italian words;
// the --mostra fields an object of their own, keyed by the header's names.
class JsonWriter final : public LineWriter {
public:
    bool WantsRecord() const override { return m_options.showAll; }
    JsonWriter(const Options& options, Output& out, const ListHeader& header)
        : m_options(options)
        , m_out(out)
        , m_header(header)
    {
    }
    void BeginInput(std::string_view name) override
    {
        m_file = name;
        m_head = "{";
        if (!name.empty()) {
            m_head += "\"file\":";
            AppendJsonString(m_head, name);
            m_head += ',';
        }
        m_head += "\"riga\":";
    }
    void Write(const JudgedLine& line) override
    {
        if (line.fields.empty() && !m_options.suggest && m_options.mode != Mode::Cin && !m_options.compose
            && !m_options.showAll)
            return WriteInPlace(line);
        const Verdict& v = line.verdict;
        const bool correct = v.correct;
        m_line.clear();
        JsonObject json(m_line);
        if (!m_file.empty())
            json.Text("file", m_file);
        char digits[LineNumber::Room];
        json.Value("riga").append(line.number.Text(digits));
        json.Text("testo", line.text);
        AppendVerdictJson(json, v);
        if (!line.fields.empty()) {
            const std::vector<std::string>& keys = FieldKeys();
            JsonObject fields(json.Value("campi"));
            for (std::size_t i = 0; i < line.fields.size(); ++i)
                fields.Named(keys[i], line.fields[i].value, line.fields[i].present);
            fields.End();
        }
        if (m_options.showAll)
            AppendWhole(json, line);
        if (m_options.suggest) {
            json.Number("possibili", line.suggestions ? line.suggestions->total : 0);
            AppendSuggestionsJson(json.Value("suggerimenti"), line.suggestions);
        }
        if (m_options.mode == Mode::Cin)
            json.Text("cin", v.cin, correct);
        if (m_options.compose)
            json.Text("iban", v.iban, correct);
        json.End();
        m_out.Put(m_line);
        m_out.EndLine();
    }

private:
    // The line with nothing beyond the verdict, as Write writes it, in
    // place: its keys as fixed pieces, the note's string made once while it
    // stays the same (mostly a country's constant note).
    void WriteInPlace(const JudgedLine& line)
    {
        const Verdict& v = line.verdict;
        const std::string_view note = v.Note();
        const std::string& noteJson = NoteJson(v);
        char* to = m_out.Reserve(m_head.size() + LineNumber::Room + JsonStringRoom(line.text.size()) + noteJson.size()
            + JsonStringRoom(v.country.size()) + JsonStringRoom(v.warning.size()) + 128);
        if (!to)
            return;
        to = Output::Copy(to, m_head);
        to = line.number.Write(to);
        to = Output::Copy(to, ",\"testo\":");
        to = PutJsonString(to, line.text);
        if (v.correct) {
            to = Output::Copy(to, ",\"esito\":\"corretto\",\"motivo\":null");
        } else {
            to = Output::Copy(to, ",\"esito\":\"errato\",\"motivo\":");
            to = Output::Copy(to, noteJson);
        }
        if (v.position > 0) {
            to = Output::Copy(to, ",\"posizione\":");
            to = std::to_chars(to, to + 24, v.position).ptr;
        } else {
            to = Output::Copy(to, ",\"posizione\":null");
        }
        if (!v.country.empty()) {
            to = Output::Copy(to, ",\"paese\":");
            to = Output::Copy(to, ConstantJson(m_countrySlots, v.country));
        } else {
            to = Output::Copy(to, ",\"paese\":null");
        }
        if (v.correct && !note.empty()) {
            to = Output::Copy(to, ",\"nota\":");
            to = Output::Copy(to, noteJson);
        } else {
            to = Output::Copy(to, ",\"nota\":null");
        }
        if (!v.warning.empty()) {
            to = Output::Copy(to, ",\"avviso\":");
            to = Output::Copy(to, ConstantJson(m_warningSlots, v.warning));
        } else {
            to = Output::Copy(to, ",\"avviso\":null");
        }
        *to++ = '}';
        *to++ = '\n';
        m_out.EndLineAt(to);
    }

    struct ConstantSlot {
        const char* data = nullptr;
        std::size_t size = 0;
        std::string json;
    };
    using ConstantSlots = std::array<ConstantSlot, 128>;

    // A constant text of the verdict (Verdict: its fixed note, country and
    // warning) as a JSON string, made once while it keeps its slot among
    // slots, which hold texts of one kind: a line asks for one of each kind,
    // so none takes the slot of another that the line still writes.
    static const std::string& ConstantJson(ConstantSlots& slots, std::string_view text)
    {
        const auto address = reinterpret_cast<std::uintptr_t>(text.data());
        ConstantSlot& slot = slots[(address ^ (address >> 6)) % slots.size()];
        if (slot.data != text.data() || slot.size != text.size()) {
            slot.data = text.data();
            slot.size = text.size();
            slot.json.clear();
            AppendJsonString(slot.json, text);
        }
        return slot.json;
    }

    // The note of v as a JSON string: a constant one as ConstantJson keeps
    // it, another made again only when it is not the last line's.
    const std::string& NoteJson(const Verdict& v)
    {
        if (!v.fixedNote.empty())
            return ConstantJson(m_noteSlots, v.fixedNote);
        if (v.note != m_lastNote) {
            m_lastNote.assign(v.note);
            m_noteJson.clear();
            AppendJsonString(m_noteJson, v.note);
        }
        return m_noteJson;
    }

    // The keys of the --mostra fields, made at the first line: the header's
    // names (an unnamed column "campo N"), else the columns' numbers, each
    // its own (AddKey).
    const std::vector<std::string>& FieldKeys()
    {
        if (!m_fieldKeys.empty())
            return m_fieldKeys;
        for (std::size_t i = 0; i < m_options.shown.size(); ++i) {
            const std::string column = std::to_string(m_header.shownColumns[i]);
            AddKey(m_fieldKeys, m_header.shown.empty() ? column : ShownName(m_header, i), column);
        }
        return m_fieldKeys;
    }

    // A key already given to an earlier field followed by " (colonna N)",
    // and by a count when even that is taken. A JSON reader keeps one value
    // a key: no field may share one.
    static void AddKey(std::vector<std::string>& keys, std::string key, const std::string& column)
    {
        const auto taken
            = [&keys](const std::string& k) { return std::find(keys.begin(), keys.end(), k) != keys.end(); };
        if (taken(key)) {
            const std::string named = key + " (colonna " + column;
            key = named + ")";
            for (int count = 2; taken(key); ++count)
                key = named + ", " + std::to_string(count) + ")";
        }
        keys.push_back(std::move(key));
    }

    // --mostra tutto: "campi", every field of the record keyed by the
    // header's names (else by the columns' numbers), and "colonne", the
    // verdict columns by their names.
    void AppendWhole(JsonObject& json, const JudgedLine& line)
    {
        if (m_wholeKeys.empty()) {
            const std::size_t width
                = std::max<std::size_t>(1, m_header.fields.empty() ? line.record.size() : m_header.fields.size());
            const std::vector<std::string> names = WholeNames(m_header, width);
            for (std::size_t i = 0; i < names.size(); ++i) {
                const std::string column = std::to_string(i + 1);
                AddKey(m_wholeKeys, m_header.fields.empty() ? column : names[i], column);
            }
        }
        const std::span<const std::string_view> fields = m_record.Fields(line, m_wholeKeys.size());
        JsonObject object(json.Value("campi"));
        for (std::size_t i = 0; i < fields.size(); ++i) {
            if (i == m_wholeKeys.size()) // a record longer than the header
                AddKey(m_wholeKeys, std::to_string(i + 1), std::to_string(i + 1));
            object.Named(m_wholeKeys[i], fields[i]);
        }
        object.End();
        JsonObject columns(json.Value("colonne"));
        const std::span<const std::string_view> values = m_verdictColumns.Values(line);
        for (std::size_t i = 0; i < values.size(); ++i)
            columns.Named(m_verdictColumns.Names()[i], values[i]);
        columns.End();
    }

    const Options& m_options;
    Output& m_out;
    const ListHeader& m_header;
    std::vector<std::string> m_fieldKeys, m_wholeKeys;
    VerdictColumns m_verdictColumns {m_options.mode};
    WholeRecord m_record;
    std::string m_file; // the input's name; empty with one input
    std::string m_head; // the line's start, to its number: "{", the file, "riga"
    std::string m_lastNote, m_noteJson; // the last note, and as a JSON string
    // Constant texts as JSON strings, each kept in the slot its address
    // gives: the notes of a list's lines take turns (its countries, its two
    // or three reasons), which the last note alone did not keep (200,000
    // lines: 84,279 notes made again; with the countries and warnings too,
    // 214.1 M → 178.8 M instructions, callgrind, rarerada-check iban --formato json).
    ConstantSlots m_noteSlots, m_countrySlots, m_warningSlots;
    std::string m_line;
};

// --mostra tutto, tab-separated: the line (FILE:N with several inputs),
// every field of the record, then the verdict columns (VerdictColumns), each
// escaped as a tab-separated line's text.
class WholeTsvWriter final : public LineWriter {
public:
    WholeTsvWriter(const Options& options, Output& out, const ListHeader& header)
        : m_out(out)
        , m_header(header)
        , m_columns(options.mode)
    {
    }
    bool WantsRecord() const override { return true; }
    void BeginInput(std::string_view name) override { LineLabel(name, m_label); }
    void Write(const JudgedLine& line) override
    {
        if (m_width == 0)
            m_width = std::max<std::size_t>(1, m_header.fields.empty() ? line.record.size() : m_header.fields.size());
        m_out.Put(m_label);
        char number[LineNumber::Room];
        m_out.Put(line.number.Text(number));
        for (const std::string_view field : m_record.Fields(line, m_width)) {
            m_out.Put('\t');
            m_out.PutEscaped(field, Bytes::Scan(field).plain);
        }
        for (const std::string_view value : m_columns.Values(line)) {
            m_out.Put('\t');
            m_out.PutEscaped(value, Bytes::Scan(value).plain);
        }
        m_out.EndLine();
    }

private:
    Output& m_out;
    const ListHeader& m_header;
    VerdictColumns m_columns;
    WholeRecord m_record;
    std::size_t m_width = 0;
    std::string m_label;
};

// --mostra tutto as CSV: the sheet back, every field of the record as it
// came and the verdict columns after them, under a header row of the
// sheet's header (or "campo N") and the verdict columns' names; a "file"
// column first with several inputs. As the other CSV: ";", CRLF, a BOM,
// every field quoted and no formula.
class WholeCsvWriter final : public LineWriter {
public:
    WholeCsvWriter(const Options& options, Output& out, const ListHeader& header)
        : m_out(out)
        , m_header(header)
        , m_columns(options.mode)
    {
    }
    bool WantsRecord() const override { return true; }
    void BeginInput(std::string_view name) override
    {
        m_file.clear();
        m_named = !name.empty();
        if (m_named) {
            AppendCsvField(m_file, name);
            m_file += ';';
        }
    }
    void Write(const JudgedLine& line) override
    {
        if (!m_wroteHeader)
            WriteHeader(m_header.fields.empty() ? line.record.size() : m_header.fields.size());
        m_row = m_file;
        bool first = true;
        for (const std::string_view field : m_record.Fields(line, m_width)) {
            if (!first)
                m_row += ';';
            first = false;
            AppendCsvField(m_row, field);
        }
        for (const std::string_view value : m_columns.Values(line)) {
            m_row += ';';
            AppendCsvField(m_row, value);
        }
        m_row += '\r'; // RFC 4180's line end, with the one EndLine writes
        m_out.Put(m_row);
        m_out.EndLine();
    }
    WriteProblem Finish(const Totals&, std::string_view) override
    {
        if (!m_wroteHeader) {
            WriteHeader(m_header.fields.size());
            m_out.Flush();
        }
        return {};
    }

private:
    void WriteHeader(std::size_t width)
    {
        m_wroteHeader = true;
        m_width = std::max<std::size_t>(1, width);
        std::string row = "\xEF\xBB\xBF";
        if (m_named)
            row += "\"file\";";
        bool first = true;
        for (const std::string& name : WholeNames(m_header, m_width)) {
            if (!first)
                row += ';';
            first = false;
            AppendCsvField(row, name);
        }
        for (const std::string_view name : m_columns.Names()) {
            row += ';';
            AppendCsvField(row, name);
        }
        row += "\r\n";
        m_out.Put(row);
    }

    Output& m_out;
    const ListHeader& m_header;
    VerdictColumns m_columns;
    WholeRecord m_record;
    std::size_t m_width = 0;
    bool m_wroteHeader = false;
    bool m_named = false;
    std::string m_file, m_row;
};

} // namespace

void TsvWriter::WriteFields(const JudgedLine& line)
{
    const std::string_view note = NoteWithSuggestions(line, m_note);
    m_out.Put(m_label);
    char number[LineNumber::Room];
    m_out.Put(line.number.Text(number));
    m_out.Put('\t');
    m_out.PutEscaped(line.text, line.plain);
    m_out.Put('\t');
    m_out.Put(VerdictWord(line.verdict.correct));
    for (const ShownField& field : line.fields) {
        m_out.Put('\t');
        if (field.present)
            m_out.PutEscaped(field.value, Bytes::Scan(field.value).plain);
    }
    m_out.Put('\t');
    if (m_options.mode == Mode::Cin && line.verdict.correct)
        m_out.Put(line.verdict.cin);
    else
        m_out.Put(note); // our own words; the text's bytes in it are escaped
    if (m_options.compose) {
        m_out.Put('\t');
        m_out.Put(line.verdict.iban);
    }
    m_out.EndLine();
}

std::string_view NoteAndSuggestions(const JudgedLine& line, std::string& scratch)
{
    scratch.assign(line.verdict.Note());
    scratch += SuggestionWords(*line.suggestions);
    return scratch;
}

void AppendVerdictJson(JsonObject& json, const Verdict& v)
{
    const std::string_view note = v.Note();
    json.Text("esito", VerdictWord(v.correct))
        .Text("motivo", note, !v.correct)
        .Number("posizione", v.position, v.position > 0)
        .Text("paese", v.country, !v.country.empty())
        .Text("nota", note, v.correct && !note.empty())
        .Text("avviso", v.warning, !v.warning.empty());
}

WriteProblem LineWriter::Finish(const Totals&, std::string_view)
{
    return {};
}

std::unique_ptr<LineWriter> MakeLineWriter(
    const Options& options, Output& out, const ListHeader& header, const LineWriterFactory& added)
{
    if (added)
        if (std::unique_ptr<LineWriter> writer = added(options, out, header))
            return writer;
    switch (options.format) {
    case Format::Xlsx:
        throw std::invalid_argument("il formato xlsx non è disponibile qui");
    case Format::Csv:
        if (options.showAll)
            return std::make_unique<WholeCsvWriter>(options, out, header);
        return std::make_unique<CsvWriter>(options, out, header);
    case Format::Json:
        return std::make_unique<JsonWriter>(options, out, header);
    case Format::Tsv:
        break;
    }
    if (options.mode == Mode::Print)
        return std::make_unique<PrintWriter>(out);
    if (options.showAll)
        return std::make_unique<WholeTsvWriter>(options, out, header);
    return std::make_unique<TsvWriter>(options, out);
}
