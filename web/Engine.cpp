// The page's engine: the checks of bankcodes/ and the list checker of cli/,
// as functions the page's JavaScript calls. Each gives a JSON object as
// UTF-8 text, valid until the next call; the JavaScript only shows it.
#include "BkUtils.h"
#include "Checker.h"
#include "IbanRegistry.h"
#include "IbanSuggest.h"
#include "Judge.h"
#include "NationalDigits.h"
#include "Options.h"
#include "Output.h"
#include "PageParts.h"
#include "Streams.h"

#include <emscripten/emscripten.h>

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

// A whole list, as rarerada-check with these words (one a line: the
// command, then its options) judges it; the input comes from
// Module.readInput (or, for a workbook, Module.book) and the lines go to
// Module.writeOutput. Its messages go
// to standard error, as the program's do. Gives the status and summary, or
// the usage error's status.
EMSCRIPTEN_KEEPALIVE const char* rr_list(const char* words, const char* name)
{
    std::vector<std::string> args = {"rarerada-check"};
    for (std::string_view rest = words; !rest.empty();) {
        const std::size_t end = rest.find('\n');
        args.emplace_back(rest.substr(0, end));
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    }
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    Options options;
    JsonObject json = Answer();
    if (const int status = ParseCommandLine(static_cast<int>(argv.size()), argv.data(), options); status >= 0)
        return Done(json.Number("stato", static_cast<std::size_t>(status)));
    PageSink sink;
    Output out(sink);
    Checker checker(options, out);
    PageSource source;
    // A workbook (told by its bytes) is read by the worker's workbook.js.
    const bool read = Sheet::Check(checker, source, name, "", options.sheet, &OpenPageParts);
    checker.Finish();
    out.Flush();
    const Totals t = checker.Counted();
    const std::size_t status = !read ? 2 : t.wrong == 0 ? 0 : 1;
    return Done(
        json.Number("stato", status)
            .Number("righe", t.lines)
            .Number("corrette", t.correct)
            .Number("errate", t.wrong)
            .Number("vuote", t.blank)
            .Text("riepilogo",
                // The hint the program adds, until the page says it in words of its own.
                checker.Summary() + (t.header ? " (la riga 1 sembra un'intestazione: --intestazione la salta)" : "")));
}
}
