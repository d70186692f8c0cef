// The list checker's flow as the page and the program share it: what it
// tells its notices, the records' fields a writer gets and the verdict
// columns.
#include "CaseNames.h"
#include "Checker.h"
#include "Columns.h"
#include "Fields.h"
#include "Judge.h"
#include "LineWriter.h"
#include "Notices.h"
#include "Options.h"
#include "Output.h"
#include "Streams.h"
#include "VerdictColumns.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using CaseNames::PrintTo;

// Every notice as one line of words of the test's own: its code, then its
// data.
class RecordingNotices : public Notices {
public:
    std::vector<std::string> said;
    void NotUtf8(const std::string& name) override { said.push_back("not-utf8 " + name); }
    void DelimiterChosen(const std::string& name, char d) override
    {
        said.push_back("delimiter " + name + " " + std::string(1, d));
    }
    void HeaderSeen(const std::string& name, std::string_view field) override
    {
        said.push_back("header-seen " + name + " " + std::string(field));
    }
    void SkippedNoHeader(const std::string& name, std::string_view start) override
    {
        said.push_back("skipped-no-header " + name + " " + std::string(start));
    }
    void NamedColumnMissing(
        const std::string& name, const std::string& wanted, const std::vector<std::string>& names) override
    {
        std::string line = "column-missing " + name + " " + wanted + " has";
        for (const std::string& n : names)
            line += " [" + n + "]";
        said.push_back(line);
    }
    void ColumnsChosen(
        const std::string& name, const ColumnChoice& choice, const std::vector<std::string>& header) override
    {
        std::string line = "columns " + name + " how " + std::to_string(static_cast<int>(choice.how)) + " header "
            + std::to_string(choice.header) + " columns";
        for (const int c : choice.columns)
            line += " " + std::to_string(c);
        line += " other " + std::to_string(choice.other) + " names";
        for (const std::string& n : header)
            line += " [" + n + "]";
        said.push_back(line);
    }
    void Shrunk(const std::string& name, std::uint64_t line) override
    {
        said.push_back("shrunk " + name + " " + std::to_string(line));
    }
    void ReadError(const std::string& name, std::uint64_t line, int error) override
    {
        said.push_back("read-error " + name + " " + std::to_string(line) + " " + std::strerror(error));
    }
    void SourceStopped(const std::string& name, std::uint64_t line, std::string_view why) override
    {
        said.push_back("stopped " + name + " " + std::to_string(line) + " " + std::string(why));
    }
};

// A text, then a read that fails with error (why: a source's own reason).
class FailingSource : public Source {
public:
    FailingSource(std::string text, int error, std::string why = {})
        : m_text(std::move(text))
        , m_error(error)
        , m_why(std::move(why))
    {
    }
    std::size_t Read(char* to, std::size_t size, int& error) override
    {
        if (m_at == m_text.size()) {
            error = m_error;
            return 0;
        }
        const std::size_t n = std::min(size, m_text.size() - m_at);
        std::memcpy(to, m_text.data() + m_at, n);
        m_at += n;
        return n;
    }
    std::string_view Why() const override { return m_why; }

private:
    std::string m_text;
    std::size_t m_at = 0;
    int m_error;
    std::string m_why;
};

const std::string Iban = "IT60X0542811101000000123456";

struct NoticesCase {
    const char* name;
    std::function<void(Options&)> set;
    std::string input;
    int error; // of the read after the input; 0: none
    bool read; // what Run gives
    std::vector<std::string> said;
    bool header; // Totals::header
};

class NoticesTold : public testing::TestWithParam<NoticesCase> { };

TEST_P(NoticesTold, AreTheFlowsWordsAsCodesWithTheirData)
{
    const NoticesCase& c = GetParam();
    Options options;
    c.set(options);
    MemorySink sink;
    Output out(sink);
    RecordingNotices notices;
    Checker checker(options, out, notices);
    FailingSource source(c.input, c.error, "il foglio finisce qui");
    EXPECT_EQ(checker.Run(source, "f.csv", ""), c.read);
    EXPECT_EQ(notices.said, c.said);
    EXPECT_EQ(checker.Counted().header, c.header);
    // The counts alone: what the header recalls is the program's to word.
    EXPECT_EQ(checker.Summary().find("intestazione"), std::string::npos) << checker.Summary();
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Cases, NoticesTold, testing::Values(
    NoticesCase{"NothingToSay", [](Options&) {}, Iban + "\n", 0, true, {}, false},
    NoticesCase{"DelimiterChosen", [](Options& o) { o.column = 2; }, "Rossi," + Iban + "\n", 0, true,
                {"delimiter f.csv ,"}, false},
    NoticesCase{"NotUtf8FoundInTheFirstRecord", [](Options& o) { o.column = 2; }, "Societ\xE0;" + Iban + "\n", 0, true,
                {"not-utf8 f.csv", "delimiter f.csv ;"}, false},
    NoticesCase{"HeaderSeenAndJudged", [](Options&) {}, "IBAN\n" + Iban + "\n", 0, true,
                {"header-seen f.csv IBAN"}, true},
    NoticesCase{"CodeSkippedAsAHeader", [](Options& o) { o.header = true; }, Iban + "\n", 0, true,
                {"skipped-no-header f.csv " + Iban}, false},
    NoticesCase{"NamedColumnMissing", [](Options& o) { o.columnName = "IBAN"; o.header = true; o.delimiter = ';'; },
                "Nome;Citt\xC3\xA0\nRossi;Roma\n", 0, false, {"column-missing f.csv IBAN has [Nome] [Citt\xC3\xA0]"}, false},
    NoticesCase{"ReadError", [](Options&) {}, Iban + "\n" + Iban + "\n", EIO, false,
                {"read-error f.csv 2 " + std::string(std::strerror(EIO))}, false},
    NoticesCase{"Shrunk", [](Options&) {}, Iban + "\n", StreamError::Shrunk, false, {"shrunk f.csv 1"}, false},
    NoticesCase{"SourceStopped", [](Options&) {}, Iban + "\n", StreamError::Own, false,
                {"stopped f.csv 1 il foglio finisce qui"}, false}
), CaseNames::ByName());
// clang-format on

// Every field of a record by CsvFields is the field CsvField gives by its
// number, quoted or not, and there are no more.
TEST(Fields, AllOfARecordAreEachOneByItsNumber)
{
    std::vector<std::string_view> fields;
    std::deque<std::string> scratches;
    for (const std::string_view line : {"", "a", ";", "a;b;c", "\"a;b\";c", "x;\"q\"\"q\";\"\"", "\"open;never",
             "\"a\"b;c", " ; \"x\" ;", "\"one\";\"two\";\"three\";\"four\";\"five\";\"six\";\"seven\";\"eight\""}) {
        CsvFields(line, ';', fields, scratches);
        std::size_t count = 0;
        std::string scratch;
        std::string_view field;
        for (int i = 1; CsvField(line, ';', i, scratch, field); ++i, ++count) {
            ASSERT_LT(count, fields.size()) << line;
            EXPECT_EQ(fields[count], field) << line << " field " << i;
        }
        EXPECT_EQ(fields.size(), count) << line;
    }
}

struct ColumnsOfVerdict {
    const char* name;
    Mode mode;
    std::vector<std::string> parts; // the text judged; for cin ABI, CAB and account
    std::vector<std::string> values;
};

class VerdictColumnsOf : public testing::TestWithParam<ColumnsOfVerdict> { };

TEST_P(VerdictColumnsOf, AreTheLinesVerdictInOnePlace)
{
    const ColumnsOfVerdict& c = GetParam();
    Judge judge;
    Verdict v;
    std::string text = c.parts[0];
    switch (c.mode) {
    case Mode::Iban:
    case Mode::Print:
        judge.RegistryIban(text, v);
        break;
    case Mode::Bban:
        judge.Bban(text, v);
        break;
    case Mode::Bic:
        judge.Bic(text, v);
        break;
    case Mode::Cin:
        judge.Cin(c.parts[0], c.parts[1], c.parts[2], true, v);
        text = c.parts[0] + " " + c.parts[1] + " " + c.parts[2];
        break;
    }
    LineNumber number;
    VerdictColumns columns(c.mode);
    const std::span<const std::string_view> values = columns.Values(JudgedLine {number, text, true, v, {}, nullptr});
    ASSERT_EQ(values.size(), columns.Names().size());
    EXPECT_EQ(std::vector<std::string>(values.begin(), values.end()), c.values);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Cases, VerdictColumnsOf, testing::Values(
    ColumnsOfVerdict{"IbanAsPrinted", Mode::Iban, {"IT60 X054 2811 1010 0000 0123 456"},
                     {"corretto", "Italia, area SEPA", Iban, "IT60 X054 2811 1010 0000 0123 456", "IT", "sì"}},
    ColumnsOfVerdict{"IbanOutsideSepa", Mode::Iban, {"tr330006100519786457841326"},
                     {"corretto", "Turchia, fuori dall'area SEPA", "TR330006100519786457841326",
                      "TR33 0006 1005 1978 6457 8413 26", "TR", "no"}},
    ColumnsOfVerdict{"IbanWrongHasOnlyItsReason", Mode::Iban, {"IT60X0542811101000000123457"},
                     {"errato", "cifre di controllo errate", "", "", "", ""}},
    ColumnsOfVerdict{"StampaAsIban", Mode::Print, {Iban},
                     {"corretto", "Italia, area SEPA", Iban, "IT60 X054 2811 1010 0000 0123 456", "IT", "sì"}},
    ColumnsOfVerdict{"BbanGivesItsIban", Mode::Bban, {"x 05428 11101 000000123456"},
                     {"corretto", "", Iban, "IT60 X054 2811 1010 0000 0123 456"}},
    ColumnsOfVerdict{"BbanWrong", Mode::Bban, {"Y0542811101000000123456"}, {"errato", "CIN errato: per questi codici il CIN è X", "", ""}},
    ColumnsOfVerdict{"CinPadded", Mode::Cin, {"5428", "11101", "123456"},
                     {"corretto", "", "X", "X0542811101000000123456", Iban}},
    ColumnsOfVerdict{"CinWrong", Mode::Cin, {"5428x", "11101", "123456"},
                     {"errato", "l'ABI ha solo cifre: '5428x'", "", "", ""}},
    ColumnsOfVerdict{"Bic", Mode::Bic, {"BCITITMM"}, {"corretto", "Italia", "IT"}}
), CaseNames::ByName());
// clang-format on

TEST(VerdictColumns, AreNamedAsTheListsOwnColumns)
{
    const auto names = [](Mode mode) {
        const VerdictColumns columns(mode);
        return std::vector<std::string>(columns.Names().begin(), columns.Names().end());
    };
    EXPECT_EQ(names(Mode::Iban),
        (std::vector<std::string> {"esito", "motivo o nota", "IBAN elettronico", "IBAN stampa", "paese", "area SEPA"}));
    EXPECT_EQ(names(Mode::Print), names(Mode::Iban));
    EXPECT_EQ(names(Mode::Cin), (std::vector<std::string> {"esito", "motivo o nota", "CIN", "BBAN", "IBAN"}));
}

} // namespace
