// The list checker's flow as the page and the program share it: what it
// tells its notices, the records' fields a writer gets and the verdict
// columns.
#include "CaseNames.h"
#include "Checker.h"
#include "Columns.h"
#include "Fields.h"
#include "Judge.h"
#include "LineWriter.h"
#include "ListStart.h"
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
    // The notices in the order they were told. Tests compare the whole vector, so an extra notice,
    // a missing one or a changed order fails just as a wrong word does.
    std::vector<std::string> said;
    void NotUtf8(const std::string& name) override { said.push_back("not-utf8 " + name); }
    void DelimiterChosen(const std::string& name, char d) override
    {
        // The delimiter is added as the character itself, so a tab shows as a real tab in the
        // expected text.
        said.push_back("delimiter " + name + " " + std::string(1, d));
    }
    void HeaderSeen(const std::string& name, std::string_view field) override
    {
        // A string_view does not add to a std::string with +, hence the explicit copy. The copy
        // also keeps the words after the viewed text is gone.
        said.push_back("header-seen " + name + " " + std::string(field));
    }
    void SkippedNoHeader(const std::string& name, std::string_view start) override
    {
        said.push_back("skipped-no-header " + name + " " + std::string(start));
    }
    void NamedColumnMissing(
        const std::string& name, const std::string& wanted, const std::vector<std::string>& names) override
    {
        // Each name goes in brackets, so a name with spaces or a line break in it still reads as
        // one: a quoted header of two lines gives "[Banca\nnome]".
        std::string line = "column-missing " + name + " " + wanted + " has";
        for (const std::string& n : names)
            line += " [" + n + "]";
        said.push_back(line);
    }
    void ColumnsChosen(
        const std::string& name, const ColumnChoice& choice, const std::vector<std::string>& header) override
    {
        // The way of choosing is written as its number, which ties the expected texts to the
        // enum's values: in the cases below 1 comes with a column found by its header name, 2 with
        // one found by its content and 3 with none found.
        std::string line = "columns " + name + " how " + std::to_string(static_cast<int>(choice.how)) + " header "
            + std::to_string(choice.header) + " columns";
        // Column numbers start from 1. A list judged by one column gives one number, a cin list
        // with its codes apart gives three, as in "columns 1 3 4", and a failed choice gives none.
        for (const int c : choice.columns)
            line += " " + std::to_string(c);
        // The other candidate is 0 when there was no second one. With "IBAN fornitore" in column 2
        // and "IBAN" in column 3, the line says columns 3 and other 2.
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
        // The system's words for the error differ between platforms, so the expected text calls
        // strerror with the same number instead of spelling them out.
        said.push_back("read-error " + name + " " + std::to_string(line) + " " + std::strerror(error));
    }
    void SourceStopped(const std::string& name, std::uint64_t line, std::string_view why) override
    {
        // The reason comes from the source's Why, so the case with its own stop can recognise the
        // very sentence it gave to FailingSource.
        said.push_back("stopped " + name + " " + std::to_string(line) + " " + std::string(why));
    }
    void HeaderUnlikeTheFirst(const std::string& name, const std::vector<std::string>& names) override
    {
        // Lists the names of the refused input, not those of the first one it was compared with.
        std::string line = "header-unlike " + name + " has";
        for (const std::string& n : names)
            line += " [" + n + "]";
        said.push_back(line);
    }
};

// A text, then a read that fails with error (why: a source's own reason).
class FailingSource : public Source {
public:
    // With error 0 the source simply ends after its text, so the same class serves the cases
    // without a failure.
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
        // Never more than the caller's room, so a text longer than the buffer is given over
        // several reads, with m_at remembering where the next one begins.
        const std::size_t n = std::min(size, m_text.size() - m_at);
        std::memcpy(to, m_text.data() + m_at, n);
        m_at += n;
        return n;
    }
    std::string_view Why() const override { return m_why; }

private:
    std::string m_text;
    // Offset of the next byte to give, from 0 up to the text's size. An empty text makes the very
    // first read the failing one.
    std::size_t m_at = 0;
    int m_error;
    std::string m_why;
};

// The correct Italian code that most inputs are built from: 27 characters, with the CIN X after
// the two check digits.
const std::string Iban = "IT60X0542811101000000123456";

// One run of the checker with options set directly, without the command line. The expected notices
// use codes and data, so a change in the program's Italian wording does not touch these cases.
struct NoticesCase {
    const char* name;
    // Changes only the options the case is about; the rest keep the defaults of a new Options.
    std::function<void(Options&)> set;
    std::string input;
    int error; // of the read after the input; 0: none
    // False when the input could not be read to its end, and also when a column asked for by name
    // is not in the header, though nothing failed in reading.
    bool read; // what Run gives
    std::vector<std::string> said;
    // True only when a header was recognised and judged like any other line. A correct code
    // skipped because the options declared a header leaves it false.
    bool header; // Totals::header
};

class NoticesTold : public testing::TestWithParam<NoticesCase> { };

TEST_P(NoticesTold, AreTheFlowsWordsAsCodesWithTheirData)
{
    // Sink, output, notices and checker are new for each case, so counts and notices start from
    // nothing.
    const NoticesCase& c = GetParam();
    Options options;
    c.set(options);
    MemorySink sink;
    Output out(sink);
    RecordingNotices notices;
    Checker checker(options, out, notices);
    // Each case gets a reason of the source's own, but only the one with StreamError::Own expects
    // it in its notice. A system error or a shrunk file must be told without it.
    FailingSource source(c.input, c.error, "il foglio finisce qui");
    EXPECT_EQ(checker.Run(source, "f.csv", ""), c.read);
    // The order counts: for a first record with the byte E0, which is not UTF-8 there, the
    // encoding is told before the delimiter.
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
    // The fields are views, and a field whose quotes were undone needs text of its own to point
    // to. A deque keeps its elements in place as it grows at the end, where a vector of strings
    // could move them and leave earlier views dangling.
    std::vector<std::string_view> fields;
    std::deque<std::string> scratches;
    // The lines cover the edges: nothing at all, only a delimiter, a delimiter inside quotes,
    // doubled quotes, a quote never closed, text after a closing quote, spaces around quotes, and
    // eight quoted fields so that several scratch strings are needed at once.
    for (const std::string_view line : {"", "a", ";", "a;b;c", "\"a;b\";c", "x;\"q\"\"q\";\"\"", "\"open;never",
             "\"a\"b;c", " ; \"x\" ;", "\"one\";\"two\";\"three\";\"four\";\"five\";\"six\";\"seven\";\"eight\""}) {
        // Both containers are reused from line to line, so what the previous line left must not
        // show: the size check at the end would catch leftover fields.
        CsvFields(line, ';', fields, scratches);
        std::size_t count = 0;
        std::string scratch;
        std::string_view field;
        // Fields are numbered from 1, and CsvField answers false past the last one, which ends the
        // loop. The scratch is shared by successive calls, so each field is compared before the
        // next is asked for.
        for (int i = 1; CsvField(line, ';', i, scratch, field); ++i, ++count) {
            // Stops the test before fields[count] would be read past the end, should CsvFields
            // have found fewer fields than CsvField.
            ASSERT_LT(count, fields.size()) << line;
            EXPECT_EQ(fields[count], field) << line << " field " << i;
        }
        // The other direction: the loop alone would not notice fields that CsvFields gave beyond
        // the last numbered one.
        EXPECT_EQ(fields.size(), count) << line;
    }
}

// The peek's measure of enough, fed a start a byte longer each time as a
// pipe of one-byte reads brings it, answers at each length as the whole
// start's records say: the first record whole by every delimiter, and when
// it has several fields twenty records whole. Up to its first yes, after
// which the peek asks no more.
TEST(StartScan, AnswersAsTheRecordsSayWhateverTheReads)
{
    // A byte-order mark, then a header whose first field has a line break inside quotes. A scan
    // that took every break for the end of a record would say yes too early.
    std::string many = "\xEF\xBB\xBF\"Nome\r\n\";IBAN\r\n";
    // Twenty-five records, more than the twenty needed. Every third opens with a quoted field that
    // holds a doubled quote and a break, and the endings alternate between a lone CR and CRLF, so
    // a read can end between the two characters of one ending.
    for (int i = 0; i < 25; ++i)
        many += (i % 3 == 0 ? "\"a\"\"\r\nb\"," : "x;") + Iban + (i % 2 ? "\r\n" : "\r");
    // Besides the long list: records where no delimiter shows several fields, a text that ends
    // inside the byte-order mark, a first record with four possible delimiters, and an opening
    // quote that is not closed on its line.
    for (const std::string& text : {many, "IT60 X054\n" + Iban + "\n", std::string("\xEF\xBB"), "a,b;c|d\te\n" + many,
             std::string("\"never closed;\n") + many}) {
        // One scan serves all lengths of a text, so whatever it remembers from a shorter start is
        // tested against an answer worked out afresh from the whole start.
        StartScan scan(0);
        for (std::size_t n = 0; n <= text.size(); ++n) {
            const std::string_view start = std::string_view(text).substr(0, n);
            // The expected answer is worked out on the text after the mark, since the mark is not
            // part of the first field: left in, it would stand before the opening quote.
            const std::string_view bomless = start.substr(0, 3) == "\xEF\xBB\xBF" ? start.substr(3) : start;
            bool expected = false;
            // With fewer than three bytes that could still grow into the mark, nothing can be said
            // yet. The text of only EF BB therefore never gets a yes, and neither does a start of
            // no bytes.
            if (!(n < 3 && std::string_view("\xEF\xBB\xBF").substr(0, n) == start) && FirstRecordWhole(bomless)) {
                const ListStart list = ReadStart(start, 0, false);
                // A list of one field needs only its first record whole, as there is no column to
                // choose. One with several fields needs LookedRecords of them, to judge the
                // columns by their content.
                expected = !list.several || list.records.size() >= LookedRecords;
            }
            ASSERT_EQ(scan(start), expected) << "at " << n << " of " << testing::PrintToString(text);
            // After a yes the answers are not defined by this test, so the longer starts are not
            // tried.
            if (expected)
                break;
        }
    }
}

// One verdict and the columns it must fill, in their order. A wrong code still lists all its
// columns, with empty strings after the reason.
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
    // A copy, because the cin case replaces it with its three codes joined by spaces, the form in
    // which such a line is shown.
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
        // The codes go in as they stand, short ones too. From 5428, 11101 and 123456 the expected
        // BBAN is X0542811101000000123456: the ABI filled to five digits and the account to
        // twelve.
        judge.Cin(c.parts[0], c.parts[1], c.parts[2], true, v);
        text = c.parts[0] + " " + c.parts[1] + " " + c.parts[2];
        break;
    }
    LineNumber number;
    VerdictColumns columns(c.mode);
    // Values gives a span of views, which own nothing. The columns, the verdict and the text must
    // therefore outlive the comparison below, where the views are copied into strings.
    const std::span<const std::string_view> values = columns.Values(JudgedLine {number, text, true, v, {}, nullptr});
    // One value for each name, whatever the verdict: a shorter row would shift the columns of a
    // table. It stops here because the comparison of contents would say less clearly what went
    // wrong.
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
                     {"errato", "l'ABI deve avere solo cifre: '5428x'", "", "", ""}},
    ColumnsOfVerdict{"Bic", Mode::Bic, {"BCITITMM"}, {"corretto", "Italia", "IT"}}
), CaseNames::ByName());
// clang-format on

TEST(VerdictColumns, AreNamedAsTheListsOwnColumns)
{
    // The names are copied into strings because the columns object ends with the lambda, and views
    // into it could end too.
    const auto names = [](Mode mode) {
        const VerdictColumns columns(mode);
        return std::vector<std::string>(columns.Names().begin(), columns.Names().end());
    };
    EXPECT_EQ(names(Mode::Iban),
        (std::vector<std::string> {"esito", "motivo o nota", "IBAN elettronico", "IBAN stampa", "paese", "area SEPA"}));
    // A list to print is judged as an IBAN list, so it must offer the same columns. Comparing the
    // two modes leaves the names written in one place.
    EXPECT_EQ(names(Mode::Print), names(Mode::Iban));
    EXPECT_EQ(names(Mode::Cin), (std::vector<std::string> {"esito", "motivo o nota", "CIN", "BBAN", "IBAN"}));
}

// The command line's words into options, as the program reads them.
Options Parsed(std::vector<std::string> words)
{
    // The parser expects the program's name first, as main receives it. It is inserted before any
    // pointer is taken, since inserting moves the strings.
    words.insert(words.begin(), "rarerada-check");
    // Pointers into the strings of words, which is a copy of this function's own and stays
    // unchanged until the parse is over.
    std::vector<char*> argv;
    for (std::string& w : words)
        argv.push_back(w.data());
    Options options;
    // The parser gives -1 when the program is to go on and run, as against 2 for words it refuses.
    // EXPECT and not ASSERT, because a function that returns a value cannot use ASSERT.
    EXPECT_EQ(ParseCommandLine(static_cast<int>(argv.size()), argv.data(), options), -1)
        << testing::PrintToString(words);
    return options;
}

// All that a run shows to the outside. The defaulted comparison takes in the answer, the output
// and the notices together, so two deliveries are equal only if all three are.
struct Flowed {
    bool read = false;
    std::string out;
    std::vector<std::string> said;
    bool operator==(const Flowed&) const = default;
};

// One run of the flow on text delivered in reads of chunks (none: whole).
Flowed Flow(const Options& options, const std::string& text, const std::vector<std::size_t>& chunks = {})
{
    Flowed f;
    // Outlives the block below, so the text is read only after the output that writes to it is
    // gone.
    MemorySink sink;
    {
        Output out(sink);
        RecordingNotices notices;
        Checker checker(options, out, notices);
        MemorySource source(text, chunks);
        f.read = checker.Run(source, "f.csv", "");
        // Finish comes after the last Run and before the flush, so whatever the checker still has
        // to write reaches the sink before the text is taken.
        checker.Finish();
        EXPECT_TRUE(out.Flush());
        f.said = notices.said;
    }
    f.out = sink.text;
    return f;
}

// The deliveries a case is read through besides the whole text: a byte a
// read, short reads, reads that end inside the first records.
const std::vector<std::vector<std::size_t>> Deliveries = {{1}, {3, 7}, {17}, {4096, 1}, {100, 5000}};

struct FlowCase {
    const char* name;
    // Given as words and not as options, so that a case also covers how the command line turns
    // into options.
    std::vector<std::string> words; // the command line, without the program's name
    std::string input;
    bool read;
    std::string out;
    std::vector<std::string> said;
};

class FlowChooses : public testing::TestWithParam<FlowCase> { };

// Without --colonna the flow finds the header and the column, says how, and
// judges that column; the same however the reads bring the input.
TEST_P(FlowChooses, TheColumnAndSaysHow)
{
    const FlowCase& c = GetParam();
    // Parsed once and passed as const, so that every delivery runs on the same options.
    const Options options = Parsed(c.words);
    const Flowed whole = Flow(options, c.input);
    EXPECT_EQ(whole.read, c.read);
    EXPECT_EQ(whole.out, c.out);
    EXPECT_EQ(whole.said, c.said);
    // Compared with the whole run and not with the case again: when the whole run is right and one
    // of these is not, the fault shows as one of delivery, and the message gives the size of its
    // first read.
    for (const std::vector<std::size_t>& chunks : Deliveries)
        EXPECT_EQ(Flow(options, c.input, chunks), whole) << "reads of " << chunks[0];
}

// The correct code with its last digit 7 in place of 6. Its form stays that of an Italian IBAN, so
// the check digits are the only reason it can give.
const std::string Wrong = "IT60X0542811101000000123457";
// What follows the line number and the code on the tab-separated line of a correct Italian IBAN;
// it begins with the tab that parts them.
const std::string Correct = "\tcorretto\tItalia, area SEPA\n";
const std::string Checks = "\terrato\tcifre di controllo errate\n";

// Twenty records of "Rossi;IBAN;note" of about 5 KB each: a start of more
// than the peek's 64 KiB.
std::string LongRecords()
{
    // Fifteen bytes of header and then 5035 for each record, so 64 KiB end inside the fourteenth
    // record. The peek fills up before it has twenty records, and the column has to be chosen from
    // what it holds.
    std::string text = "Nome;IBAN;Note\n";
    for (int i = 0; i < 25; ++i)
        text += "Rossi;" + Iban + ";" + std::string(5000, 'x') + "\n";
    return text;
}

// UTF-8 text of Latin-1 characters as Excel saves "Testo Unicode": UTF-16,
// little-endian, after its byte-order mark.
std::string Utf16(const std::string& text)
{
    // The mark FF FE tells the reader both the encoding and that the low byte comes first.
    std::string bytes = "\xFF\xFE";
    for (std::size_t i = 0; i < text.size(); ++i) {
        auto c = static_cast<unsigned char>(text[i]);
        // A byte from C0 up opens a two-byte sequence: five bits from it and six from the next
        // make the character. For C3 A0 that is 3 shifted by six, C0, joined with 20: E0, the
        // letter à. The increment of i steps over the second byte.
        if (c >= 0xC0)
            c = static_cast<unsigned char>(((c & 0x1F) << 6) | (static_cast<unsigned char>(text[++i]) & 0x3F));
        bytes += static_cast<char>(c);
        // The high byte of the unit. It is zero for every Latin-1 character, which is why the
        // helper takes no others.
        bytes += '\0';
    }
    return bytes;
}

std::string LongOut()
{
    std::string out;
    for (int i = 2; i <= 26; ++i)
        out += std::to_string(i) + "\t" + Iban + Correct;
    return out;
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Cases, FlowChooses, testing::Values(
    FlowCase{"HeaderNamesTheColumn", {"iban"}, "Ragione sociale;P.IVA;IBAN;Importo\nRossi;01234567890;" + Iban + ";100\n",
             true, "2\t" + Iban + Correct,
             {"delimiter f.csv ;", "columns f.csv how 1 header 1 columns 3 other 0 names [Ragione sociale] [P.IVA] [IBAN] [Importo]"}},
    FlowCase{"ByContentWithoutAHeader", {"iban"}, "Rossi," + Iban + ",x\nBianchi," + Wrong + ",y\n",
             true, "1\t" + Iban + Correct + "2\t" + Wrong + Checks,
             {"delimiter f.csv ,", "columns f.csv how 2 header 0 columns 2 other 0 names"}},
    FlowCase{"TwoCandidatesTheBetterName", {"iban"}, "Nome;IBAN fornitore;IBAN\nRossi;" + Wrong + ";" + Iban + "\n",
             true, "2\t" + Iban + Correct,
             {"delimiter f.csv ;", "columns f.csv how 1 header 1 columns 3 other 2 names [Nome] [IBAN fornitore] [IBAN]"}},
    FlowCase{"NoCandidateJudgesNothing", {"iban"}, "Nome;Citt\xC3\xA0\nRossi;Roma\n", false, "",
             {"delimiter f.csv ;", "columns f.csv how 3 header 1 columns other 0 names [Nome] [Citt\xC3\xA0]"}},
    FlowCase{"OneColumnAsBefore", {"iban"}, "IBAN\n" + Iban + "\n", true,
             "1\tIBAN\terrato\tmanca l'IBAN: il campo ha solo un'etichetta o dei segni\n2\t" + Iban + Correct, {"header-seen f.csv IBAN"}},
    FlowCase{"NoHeaderRefusesIt", {"iban", "--senza-intestazione"}, "Nome;IBAN\nRossi;" + Iban + "\n", true,
             "1\tIBAN\terrato\tmanca l'IBAN: il campo ha solo un'etichetta o dei segni\n2\t" + Iban + Correct,
             {"delimiter f.csv ;", "columns f.csv how 2 header 0 columns 2 other 0 names"}},
    FlowCase{"HeaderForcedThoughNoWords", {"iban", "--intestazione"}, "a1;b2\nRossi;" + Iban + "\n", true,
             "2\t" + Iban + Correct,
             {"delimiter f.csv ;", "columns f.csv how 2 header 1 columns 2 other 0 names [a1] [b2]",
              "skipped-no-header f.csv a1;b2"}},
    FlowCase{"DelimiterGivenStillChoosesTheColumn", {"iban", "--separatore", "|"}, "x|" + Iban + "\n", true,
             "1\t" + Iban + Correct, {"columns f.csv how 2 header 0 columns 2 other 0 names"}},
    FlowCase{"CinColumnsApart", {"cin", "--iban"}, "ABI;Ragione sociale;CAB;Numero conto\r\n05428;\"Rossi; Figli\";11101;123456\r\n",
             true, "2\t05428 11101 123456\tcorretto\tX\t" + Iban + "\n",
             {"delimiter f.csv ;", "columns f.csv how 1 header 1 columns 1 3 4 other 0 names [ABI] [Ragione sociale] [CAB] [Numero conto]"}},
    FlowCase{"CinColumnByItsName", {"cin", "--colonna", "abi"}, "Nome;ABI;CAB;Conto\nRossi;05428;11101;123456\n", true,
             "2\t05428 11101 123456\tcorretto\tX\n", {"delimiter f.csv ;"}},
    FlowCase{"CinWordsAsBefore", {"cin"}, "05428 11101 123456\n", true, "1\t05428 11101 123456\tcorretto\tX\n", {}},
    FlowCase{"BomAndQuotedBreaksInTheHeader", {"bic"}, "\xEF\xBB\xBF\"Banca\nnome\";BIC\nIntesa;BCITITMM\n", true,
             "2\tBCITITMM\tcorretto\tItalia\n",
             {"delimiter f.csv ;", "columns f.csv how 1 header 1 columns 2 other 0 names [Banca\nnome] [BIC]"}},
    FlowCase{"Utf16AsExcelSavesUnicodeText", {"iban"}, Utf16("Nome\tIBAN\r\nSociet\xC3\xA0\t" + Iban + "\r\n"), true,
             "2\t" + Iban + Correct,
             {"delimiter f.csv \t", "columns f.csv how 1 header 1 columns 2 other 0 names [Nome] [IBAN]"}},
    FlowCase{"WrongWithAFieldMoreThanTheHeaderSaysWhy", {"iban"},
             "Ragione sociale;P.IVA;IBAN;Importo\nRossi; Figli;01234567890;" + Iban + ";1\nBianchi;0;" + Iban
                 + ";2\nVerdi;0;" + Iban + ";3;x\n",
             true,
             "2\t01234567890\terrato\tpaese sconosciuto: 01; la riga ha 5 campi e l'intestazione 4: forse un ';' in "
             "un campo senza virgolette\n3\t" + Iban + Correct + "4\t" + Iban + Correct,
             {"delimiter f.csv ;",
              "columns f.csv how 1 header 1 columns 3 other 0 names [Ragione sociale] [P.IVA] [IBAN] [Importo]"}},
    FlowCase{"StartPastThePeek", {"iban"}, LongRecords(), true, LongOut(),
             {"delimiter f.csv ;", "columns f.csv how 1 header 1 columns 2 other 0 names [Nome] [IBAN] [Note]"}}
), CaseNames::ByName());
// clang-format on

struct WholeCase {
    // No notices here: these cases are about the output alone, though the comparison between
    // deliveries still covers the notices.
    const char* name;
    std::vector<std::string> words;
    std::string input;
    bool read;
    std::string out;
};

class WholeSheet : public testing::TestWithParam<WholeCase> { };

// --mostra tutto: the record's every field as it came, in its order, then
// the verdict columns; --mostra NAME by the header.
TEST_P(WholeSheet, ComesBackWithItsVerdicts)
{
    const WholeCase& c = GetParam();
    // The words mix the Italian options with their English forms, such as --mostra tutto and
    // --show all, which must end in the same kind of sheet.
    const Options options = Parsed(c.words);
    const Flowed whole = Flow(options, c.input);
    EXPECT_EQ(whole.read, c.read);
    EXPECT_EQ(whole.out, c.out);
    for (const std::vector<std::size_t>& chunks : Deliveries)
        EXPECT_EQ(Flow(options, c.input, chunks), whole) << "reads of " << chunks[0];
}

// The first record has a delimiter and doubled quotes inside its quotes. The second stops after
// two of the three fields, so its missing note must come out as an empty field, or the verdict
// would slide under "Note".
const std::string Sheet
    = "Nome;IBAN;Note\r\n\"Rossi; Figli\";" + Iban + ";\"a \"\"b\"\"\"\r\nBianchi;" + Wrong + "\r\n";
// The code in groups of four, as the column for the printed form shows it.
const std::string Print = "IT60 X054 2811 1010 0000 0123 456";

// clang-format off
INSTANTIATE_TEST_SUITE_P(Cases, WholeSheet, testing::Values(
    WholeCase{"Tsv", {"iban", "--mostra", "tutto"}, Sheet, true,
              "2\tRossi; Figli\t" + Iban + "\ta \"b\"\tcorretto\tItalia, area SEPA\t" + Iban + "\t" + Print + "\tIT\ts\xC3\xAC\n"
              "3\tBianchi\t" + Wrong + "\t\terrato\tcifre di controllo errate\t\t\t\t\n"},
    WholeCase{"CsvUnderTheSheetsHeader", {"iban", "--show", "all", "--formato", "csv"}, Sheet, true,
              "\xEF\xBB\xBF\"Nome\";\"IBAN\";\"Note\";\"esito\";\"motivo o nota\";\"IBAN elettronico\";\"IBAN stampa\";\"paese\";\"area SEPA\"\r\n"
              "\"Rossi; Figli\";\"" + Iban + "\";\"a \"\"b\"\"\";\"corretto\";\"Italia, area SEPA\";\"" + Iban + "\";\"" + Print + "\";\"IT\";\"s\xC3\xAC\"\r\n"
              "\"Bianchi\";\"" + Wrong + "\";\"\";\"errato\";\"cifre di controllo errate\";\"\";\"\";\"\";\"\"\r\n"},
    WholeCase{"CsvWithoutAHeader", {"iban", "--mostra", "tutto", "--formato", "csv", "--senza-intestazione"},
              "Rossi;" + Iban + "\n", true,
              "\xEF\xBB\xBF\"campo 1\";\"campo 2\";\"esito\";\"motivo o nota\";\"IBAN elettronico\";\"IBAN stampa\";\"paese\";\"area SEPA\"\r\n"
              "\"Rossi\";\"" + Iban + "\";\"corretto\";\"Italia, area SEPA\";\"" + Iban + "\";\"" + Print + "\";\"IT\";\"s\xC3\xAC\"\r\n"},
    WholeCase{"Json", {"iban", "--mostra", "tutto", "--formato", "json"}, "Nome;IBAN;Nome\nRossi;" + Iban + ";x\n", true,
              "{\"riga\":2,\"testo\":\"" + Iban + "\",\"esito\":\"corretto\",\"motivo\":null,\"posizione\":null,\"paese\":\"IT\","
              "\"nota\":\"Italia, area SEPA\",\"avviso\":null,\"campi\":{\"Nome\":\"Rossi\",\"IBAN\":\"" + Iban + "\","
              "\"Nome (colonna 3)\":\"x\"},\"colonne\":{\"esito\":\"corretto\",\"motivo o nota\":\"Italia, area SEPA\","
              "\"IBAN elettronico\":\"" + Iban + "\",\"IBAN stampa\":\"" + Print + "\",\"paese\":\"IT\",\"area SEPA\":\"s\xC3\xAC\"}}\n"},
    WholeCase{"PlainLineIsItsOneField", {"iban", "--mostra", "tutto"}, Wrong + "\n", true,
              "1\t" + Wrong + "\terrato\tcifre di controllo errate\t\t\t\t\n"},
    WholeCase{"CinWithItsCodes", {"cin", "--mostra", "tutto"}, "Nome;ABI;CAB;C/C\nRossi;5428;11101;123456\n", true,
              "2\tRossi\t5428\t11101\t123456\tcorretto\t\tX\tX0542811101000000123456\t" + Iban + "\n"},
    WholeCase{"ShownByName", {"iban", "--mostra", "note", "--mostra", "1"}, Sheet, true,
              "2\t" + Iban + "\tcorretto\ta \"b\"\tRossi; Figli\tItalia, area SEPA\n3\t" + Wrong + "\terrato\t\tBianchi\tcifre di controllo errate\n"},
    WholeCase{"ShownByANameTheHeaderLacks", {"iban", "--mostra", "Fornitore"}, Sheet, false, ""}
), CaseNames::ByName());
// clang-format on

// --mostra tutto writes every input's fields under the first input's
// header (the CSV's header row, the JSON's keys): a later input whose header
// names other columns would put its fields under names that are not theirs
// (an old IBAN under "IBAN"), so it is refused; one with the same names,
// case and accents aside, is read. Tab-separated lines name no field.
TEST(WholeSheet, OfSeveralInputsTakesOnlyTheFirstsHeader)
{
    // The two formats that put names to the fields, and so the two in which a different header
    // would mislabel them.
    for (const char* format : {"json", "csv"}) {
        const Options options = Parsed({"iban", "--mostra", "tutto", "--formato", format});
        MemorySink sink;
        std::vector<bool> read;
        // The notices stand outside the block, together with the sink, because both are looked at
        // after the output has been closed.
        RecordingNotices notices;
        {
            Output out(sink);
            // One checker for the three inputs, since it is the checker that has to remember the
            // first header.
            Checker checker(options, out, notices);
            for (const std::string& text : {"Nome;IBAN\nRossi;" + Iban + "\n", "NOME;Iban\nVerdi;" + Iban + "\n",
                     "Nome;IBAN;IBAN vecchio\nBianchi;" + Iban + ";IT70B0306909606100000000123\n"}) {
                MemorySource source(text, {});
                // The name is built before the answer is added, so the inputs are called f1.csv,
                // f2.csv and f3.csv.
                read.push_back(checker.Run(source, "f" + std::to_string(read.size() + 1) + ".csv", "x"));
            }
            checker.Finish();
            EXPECT_TRUE(out.Flush());
        }
        // The second header differs from the first only in case and passes. The third has a column
        // more and is refused, although its first two names agree.
        EXPECT_EQ(read, (std::vector<bool> {true, true, false})) << format;
        EXPECT_EQ(notices.said.back(), "header-unlike f3.csv has [Nome] [IBAN] [IBAN vecchio]") << format;
        // The two findings together show that the refused input leaves no record behind, while the
        // one before it is written in full.
        EXPECT_NE(sink.text.find("Verdi"), std::string::npos) << format;
        EXPECT_EQ(sink.text.find("Bianchi"), std::string::npos) << format;
    }
    // Without --mostra tutto each input's columns are its own, and
    // tab-separated lines name none: nothing refused.
    for (const std::vector<std::string>& words : std::vector<std::vector<std::string>> {
             {"iban", "--mostra", "Nome", "--formato", "json"}, {"iban", "--mostra", "tutto"}}) {
        // Two ways out of the refusal: JSON with one column shown by its name, and all the fields
        // as tab-separated lines. The second input has a column more, as the refused one above
        // had.
        const Options options = Parsed(words);
        MemorySink sink;
        Output out(sink);
        RecordingNotices notices;
        Checker checker(options, out, notices);
        for (const std::string& text :
            {"Nome;IBAN\nRossi;" + Iban + "\n", "Nome;IBAN;Nota\nBianchi;" + Iban + ";x\n"}) {
            MemorySource source(text, {});
            // Only the answer matters here, so the output is neither finished nor looked at.
            EXPECT_TRUE(checker.Run(source, "f.csv", "x")) << testing::PrintToString(words);
        }
    }
}

TEST(CommandLine, ReadsTheHeadersAndShowOptions)
{
    // The word for all the fields is taken in capitals too, and sets a flag of its own instead of
    // adding a column to the list.
    const Options all = Parsed({"iban", "--mostra", "TUTTO", "--no-header"});
    EXPECT_TRUE(all.showAll);
    EXPECT_TRUE(all.noHeader);
    EXPECT_TRUE(all.shown.empty());
    const Options named = Parsed({"iban", "--show", "Ragione sociale", "--mostra", "2"});
    // The two lists run side by side: a column asked for by name has 0 as its number, and one
    // asked for by number has an empty name.
    EXPECT_EQ(named.shown, (std::vector<int> {0, 2}));
    EXPECT_EQ(named.shownNames, (std::vector<std::string> {"Ragione sociale", ""}));
    // A name can be looked up only in a header, so asking for one declares that the list has it,
    // without --intestazione.
    EXPECT_TRUE(named.header);
    // Words that cannot hold together: a header both declared and denied, a name to find where
    // there is no header, all the fields and then one more, and a column that is empty or
    // negative.
    for (const std::vector<std::string>& words : std::vector<std::vector<std::string>> {
             {"iban", "--intestazione", "--senza-intestazione"},
             {"iban", "--colonna", "IBAN", "--senza-intestazione"},
             {"iban", "--mostra", "Nome", "--no-header"},
             {"iban", "--mostra", "tutto", "--mostra", "2"},
             {"iban", "--mostra", ""},
             {"iban", "--mostra", "-3"},
         }) {
        // The elements of the list are const, while argv needs strings it may write to.
        std::vector<std::string> copy = words;
        copy.insert(copy.begin(), "rarerada-check");
        std::vector<char*> argv;
        for (std::string& w : copy)
            argv.push_back(w.data());
        Options o;
        EXPECT_EQ(ParseCommandLine(static_cast<int>(argv.size()), argv.data(), o), 2) << testing::PrintToString(words);
    }
}

} // namespace
