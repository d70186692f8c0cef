// The page's engine: the checks of bankcodes/ and the list checker of cli/,
// as functions the page's JavaScript calls. Each gives a JSON object as
// UTF-8 text, valid until the next call; the JavaScript only shows it.
#include "BkUtils.h"
#include "Checker.h"
#include "Columns.h"
#include "IbanRegistry.h"
#include "IbanSuggest.h"
#include "Judge.h"
#include "ListColumns.h"
#include "NationalDigits.h"
#include "Notices.h"
#include "Options.h"
#include "Output.h"
#include "PageParts.h"
#include "Streams.h"

#include <emscripten/emscripten.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The page's input: read in pieces by the worker (a slice of the file a
// time), never whole; and the lines written, handed to it in blocks.
EM_JS(int, JsRead, (char* to, int size), { return Module.readInput(to, size); });
EM_JS(void, JsWrite, (const char* bytes, int size), { Module.writeOutput(bytes, size); });

class PageSource : public Source {
public:
    std::size_t Read(char* to, std::size_t size, int&) override
    {
        return static_cast<std::size_t>(JsRead(to, static_cast<int>(size)));
    }
};

// A batch of the page's rows, handed over as where each column lies in
// the engine's memory: the worker copies them out before the next batch.
EM_JS(void, JsRows, (const std::uint32_t* where, int count), { Module.takeRows(where, count); });

void SendRows(const RowBatch& batch)
{
    std::vector<std::uint32_t> where;
    const auto at = [](const void* p) { return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(p)); };
    where.push_back(static_cast<std::uint32_t>(batch.Size()));
    where.push_back(at(batch.lines.data()));
    where.push_back(at(batch.flags.data()));
    where.push_back(at(batch.notes.data()));
    for (const RowBatch::Texts* t :
        {&batch.newNotes, &batch.text, &batch.shown, &batch.cin, &batch.iban, &batch.proposals}) {
        where.push_back(at(t->bytes.data()));
        where.push_back(static_cast<std::uint32_t>(t->bytes.size()));
        where.push_back(at(t->ends.data()));
        where.push_back(static_cast<std::uint32_t>(t->ends.size()));
    }
    JsRows(where.data(), static_cast<int>(where.size()));
}

// What the list checker says during a run, to the page as it happens: one
// JSON object a notice, its code under "avviso" and its data, for the page
// to word in its own terms (the program's words name its options). The
// input's name is the page's own and is left out.
EM_JS(void, JsNotice, (const char* json), { Module.notice(UTF8ToString(json)); });

class PageNotices final : public Notices {
public:
    void NotUtf8(const std::string&) override { Say(Begin("non_utf8")); }
    void DelimiterChosen(const std::string&, char delimiter) override
    {
        Say(Begin("separatore").Text("separatore", std::string_view(&delimiter, 1)));
    }
    void HeaderSeen(const std::string&, std::string_view field) override
    {
        Say(Begin("sembra_intestazione").Text("campo", field));
    }
    void SkippedNoHeader(const std::string&, std::string_view start) override
    {
        Say(Begin("non_intestazione").Text("riga", start));
    }
    void NamedColumnMissing(
        const std::string&, const std::string& wanted, const std::vector<std::string>& names) override
    {
        JsonObject json = Begin("colonna_assente").Text("cercata", wanted);
        List(json.Value("colonne"), names);
        Say(json);
    }
    void ColumnsChosen(const std::string&, const ColumnChoice& choice, const std::vector<std::string>& header) override
    {
        const char* how = choice.how == ColumnChoice::How::Header ? "intestazione"
            : choice.how == ColumnChoice::How::Content            ? "contenuto"
            : choice.how == ColumnChoice::How::None               ? "nessuna"
                                                                  : "una";
        JsonObject json
            = Begin("colonne_scelte").Text("come", how).Number("altra", static_cast<std::size_t>(choice.other));
        std::string& columns = json.Value("colonne");
        columns += '[';
        for (std::size_t i = 0; i < choice.columns.size(); ++i)
            columns += (i ? "," : "") + std::to_string(choice.columns[i]);
        columns += ']';
        List(json.Value("intestazione"), header);
        Say(json);
    }
    void Shrunk(const std::string&, std::uint64_t line) override { Say(Begin("accorciato").Number("dopo_riga", line)); }
    void ReadError(const std::string&, std::uint64_t line, int error) override
    {
        Say(Begin("errore_lettura").Number("dopo_riga", line).Number("errore", static_cast<std::size_t>(error)));
    }
    void SourceStopped(const std::string&, std::uint64_t line, std::string_view why) override
    {
        // why: the engine's own words (a workbook's problem).
        Say(Begin("lettura_fermata").Number("dopo_riga", line).Text("motivo", why));
    }

    // names as a JSON array.
    static void List(std::string& out, const std::vector<std::string>& names)
    {
        out += '[';
        for (std::size_t i = 0; i < names.size(); ++i) {
            if (i)
                out += ',';
            AppendJsonString(out, names[i]);
        }
        out += ']';
    }

    void OldOrProtectedWorkbook(const std::string&) override { Say(Begin("foglio_vecchio_o_protetto")); }
    void WorkbookProblem(const std::string&, const std::string& problem) override
    {
        // The engine's own words for what is wrong with the workbook.
        Say(Begin("foglio_illeggibile").Text("motivo", problem));
    }
    void NotAWorkbook(const std::string&) override { Say(Begin("non_foglio")); }
    void InputReadError(const std::string&, int error) override
    {
        Say(Begin("errore_lettura").Number("dopo_riga", 0).Number("errore", static_cast<std::size_t>(error)));
    }

private:
    JsonObject Begin(std::string_view code)
    {
        m_json.clear();
        JsonObject json(m_json);
        json.Text("avviso", code);
        return json;
    }
    void Say(JsonObject& json)
    {
        json.End();
        JsNotice(m_json.c_str());
    }
    void Say(JsonObject&& json) { Say(json); }
    std::string m_json;
};

// A column as the page's field gives it: a number from 1 to 999999, or
// (where name is given) a header's name, which holds a letter. False for
// anything else.
bool PageColumn(const std::string& value, int& number, std::string* name)
{
    const bool letters = std::any_of(value.begin(), value.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || static_cast<unsigned char>(c) >= 0x80;
    });
    if (letters && name) {
        *name = value;
        number = 0;
        return true;
    }
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
    return error == std::errc() && end == value.data() + value.size() && number >= 1 && number <= 999999;
}

class PageSink : public Sink {
public:
    int Write(std::string_view bytes) override
    {
        JsWrite(bytes.data(), static_cast<int>(bytes.size()));
        return 0;
    }
};

// Each function's answer, valid until the next call.
std::string g_result;

// The answer's object, begun afresh.
JsonObject Answer()
{
    g_result.clear();
    return JsonObject(g_result);
}

const char* Done(JsonObject& json)
{
    json.End();
    return g_result.c_str();
}

// The text as the list checker judges a field of a line: UTF-8 characters
// as single bytes.
std::string Typed(const char* utf8)
{
    std::string text;
    AsTyped(utf8, text);
    return text;
}

} // namespace

extern "C" {

// One IBAN as typed or pasted: the verdict and reason of rarerada-check iban;
// while it is shorter than its country's length and still being typed, how
// many characters are missing; for a correct one its formats, country, SEPA
// area in words and codes; for a wrong one the likely intended IBANs.
// pasted (non-zero): the text came whole, pasted or dropped, and not a key
// at a time; a short one is then a wrong IBAN, not one being written, and a
// character missing is looked for at once.
EMSCRIPTEN_KEEPALIVE const char* rr_iban(const char* utf8, int pasted)
{
    const std::string text = Typed(utf8);
    Judge judge;
    ::Verdict v;
    const BkUtils::IbanVerdict r = judge.RegistryIban(text, v);
    JsonObject json = Answer();
    AppendVerdictJson(json, v);
    const std::string electronic = BkUtils::ElectronicFormat(text);
    json.Text("elettronico", electronic);
    bool unfinished = !pasted && r.fault == BkUtils::IbanFault::Length && r.length < r.country->length;
    if (unfinished)
        json.Number("mancano", r.country->length - r.length).Text("paese_di", r.country->forName);
    // One letter: the start of a country code, not yet a wrong IBAN.
    if (electronic.size() == 1 && BkUtils::IsCapital(electronic[0])) {
        unfinished = true;
        json.Bool("inizio", true);
    }
    if (v.correct) {
        const BkUtils::IbanCountry& c = *r.country;
        const std::string_view bban = std::string_view(electronic).substr(4);
        json.Text("stampa", BkUtils::PrintFormat(electronic)).Text("nome_paese", c.name).Text("area", SepaWords(c));
        if (c.bankTo > 0)
            json.Text("banca", bban.substr(c.bankFrom - 1, c.bankTo - c.bankFrom + 1));
        if (c.branchTo > 0)
            json.Text("sportello", bban.substr(c.branchFrom - 1, c.branchTo - c.branchFrom + 1));
        if (BkUtils::NationalDigitIsCin(c))
            json.Text("cin", bban.substr(0, 1))
                .Text("abi", bban.substr(1, 5))
                .Text("cab", bban.substr(6, 5))
                .Text("conto", bban.substr(11));
    } else if (!electronic.empty() && !unfinished) {
        const BkUtils::IbanSuggestions s = BkUtils::SuggestIbans(text);
        json.Number("possibili", s.total);
        AppendSuggestionsJson(json.Value("suggerimenti"), &s);
    }
    return Done(json);
}

// The CIN of ABI, CAB and account as rarerada-check cin --iban takes them
// (leading zeros put back), with the BBAN and the IBAN in both formats.
EMSCRIPTEN_KEEPALIVE const char* rr_cin(const char* abi, const char* cab, const char* account)
{
    Judge judge;
    ::Verdict v;
    judge.Cin(Typed(abi), Typed(cab), Typed(account), true, v);
    JsonObject json = Answer();
    AppendVerdictJson(json, v);
    if (!v.correct)
        return Done(json);
    return Done(json.Text("cin", v.cin)
                    .Text("bban", std::string_view(v.iban).substr(4))
                    .Text("iban", v.iban)
                    .Text("stampa", BkUtils::PrintFormat(v.iban)));
}

EMSCRIPTEN_KEEPALIVE const char* rr_bban(const char* utf8)
{
    Judge judge;
    ::Verdict v;
    judge.Bban(Typed(utf8), v);
    JsonObject json = Answer();
    AppendVerdictJson(json, v);
    return Done(json);
}

EMSCRIPTEN_KEEPALIVE const char* rr_bic(const char* utf8)
{
    Judge judge;
    ::Verdict v;
    judge.Bic(Typed(utf8), v);
    JsonObject json = Answer();
    AppendVerdictJson(json, v);
    return Done(json);
}

// A whole list, judged as rarerada-check judges it with the options that
// settings gives, one a line as "key value": "comando" (iban, bban, bic,
// cin), "formato" (righe: the rows in columns to Module.takeRows, a batch
// at a time; csv: the CSV file of --formato csv to Module.writeOutput),
// and, each when set, "colonna" (a number from 1, or a header's name),
// "mostra" (a number from 1, or a header's name), "separatore" (one character, or "tab"),
// "codifica" (utf-8, windows-1252), "intestazione", "suggerisci", "foglio"
// (a workbook's sheet by its name),
// "righe_massime" (the rows kept, for righe). A cin list is completed with
// each line's CIN and IBAN. The input comes from Module.readInput (or, for
// a workbook, Module.book). Gives
// the counts, or what is wrong with the settings as "errore": "colonna" or
// "mostra" (not a field's number from 1 to 999999, nor a name) or
// "separatore" (a quote, or more than one character).
EMSCRIPTEN_KEEPALIVE const char* rr_list(const char* settings, const char* name)
{
    Options options;
    JsonObject json = Answer();
    bool rows = true;
    std::size_t maxRows = 2000000;
    for (std::string_view rest = settings; !rest.empty();) {
        const std::size_t end = rest.find('\n');
        const std::string_view line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        const std::size_t space = line.find(' ');
        const std::string_view key = line.substr(0, space);
        const std::string value(space == std::string_view::npos ? std::string_view() : line.substr(space + 1));
        if (key == "comando") {
            options.mode = value == "bban" ? Mode::Bban
                : value == "bic"           ? Mode::Bic
                : value == "cin"           ? Mode::Cin
                                           : Mode::Iban;
            options.compose = options.mode == Mode::Cin;
        } else if (key == "formato") {
            rows = value != "csv";
            options.format = rows ? Format::Tsv : Format::Csv;
        } else if (key == "colonna") {
            if (!PageColumn(value, options.column, &options.columnName))
                return Done(json.Text("errore", "colonna"));
            if (!options.columnName.empty())
                options.header = true;
        } else if (key == "mostra") {
            int field = 0;
            std::string name;
            if (!PageColumn(value, field, &name))
                return Done(json.Text("errore", "mostra"));
            // A name is found in the header, which is then skipped.
            if (!name.empty())
                options.header = true;
            options.shown.push_back(field);
            options.shownNames.push_back(name);
        } else if (key == "separatore") {
            if (value == "tab")
                options.delimiter = '\t';
            else if (value.size() == 1 && value[0] != '"')
                options.delimiter = value[0];
            else
                return Done(json.Text("errore", "separatore"));
        } else if (key == "codifica") {
            options.encoding = value == "utf-8" ? Encoding::Utf8
                : value == "windows-1252"       ? Encoding::Windows1252
                                                : Encoding::Detect;
        } else if (key == "intestazione") {
            options.header = true;
        } else if (key == "suggerisci") {
            options.suggest = options.mode == Mode::Iban;
        } else if (key == "foglio") {
            options.sheet = value;
        } else if (key == "righe_massime") {
            maxRows = std::stoul(value);
        }
    }
    PageSink sink;
    Output out(sink);
    PageSource source;
    PageNotices notices;
    std::unique_ptr<Checker> checker;
    ListColumns* columns = nullptr;
    if (rows) {
        checker = std::make_unique<Checker>(options, out, notices, [&](const Options&, Output&, const ListHeader&) {
            auto writer = std::make_unique<ListColumns>(options, maxRows, SendRows);
            columns = writer.get();
            return std::unique_ptr<LineWriter>(std::move(writer));
        });
    } else {
        checker = std::make_unique<Checker>(options, out, notices);
    }
    // A workbook (told by its bytes) is read by the worker's workbook.js.
    const bool read = Sheet::Check(*checker, source, name, "", options.sheet, &OpenPageParts);
    checker->Finish();
    out.Flush();
    const Totals t = checker->Counted();
    json.Bool("letto", read)
        .Number("righe", t.lines)
        .Number("corrette", t.correct)
        .Number("errate", t.wrong)
        .Number("avvisi", t.warned)
        .Number("vuote", t.blank)
        .Number("mai_chiuse", t.unclosed)
        .Bool("sembra_intestazione", t.header)
        .Bool("intestazione_saltata", options.header);
    if (columns)
        json.Number("tenute", columns->Kept()).Bool("tagliate", columns->Truncated());
    return Done(json);
}
}
