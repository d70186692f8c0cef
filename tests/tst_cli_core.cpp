// The pieces of rarerada-check that carry risk, one by one: records and their
// line numbers, CSV fields, escapes, messages and the command line.
#include "Bytes.h"
#include "Fields.h"
#include "LineNumber.h"
#include "Messages.h"
#include "Options.h"
#include "Output.h"
#include "RecordReader.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <string>
#include <thread>
#include <tuple>
#include <unistd.h>
#include <vector>

namespace {

struct Got {
    std::uint64_t line;
    std::string text;
    bool cut;
    bool operator==(const Got&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Got& g)
{
    return out << g.line << ":" << testing::PrintToString(g.text) << (g.cut ? " (cut)" : "");
}

// A temporary file holding bytes, removed when the object goes.
class TempFile {
public:
    explicit TempFile(const std::string& bytes)
    {
        char name[] = "/tmp/tst_cli_core_XXXXXX";
        const int fd = mkstemp(name);
        m_path = name;
        if (fd >= 0) {
            if (write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
                ADD_FAILURE() << "could not write " << m_path;
            close(fd);
        }
    }
    ~TempFile() { unlink(m_path.c_str()); }
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
};

std::vector<Got> ReadAll(RecordReader& reader)
{
    std::vector<Got> got;
    RecordReader::Record r;
    while (reader.Next(r))
        got.push_back({r.line, std::string(r.text), r.cut});
    return got;
}

std::vector<Got> Records(const std::string& bytes, char delimiter)
{
    TempFile file(bytes);
    const int fd = open(file.Path().c_str(), O_RDONLY);
    RecordReader reader(fd, delimiter);
    std::vector<Got> got = ReadAll(reader);
    EXPECT_EQ(reader.Error(), 0);
    close(fd);
    return got;
}

struct ReaderCase {
    const char* name;
    std::string bytes;
    char delimiter;
    std::vector<Got> expected;
};

class Reader : public testing::TestWithParam<ReaderCase> { };

TEST_P(Reader, SplitsRecordsAndCountsLines)
{
    EXPECT_EQ(Records(GetParam().bytes, GetParam().delimiter), GetParam().expected);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Cases, Reader, testing::Values(
    ReaderCase{"Lf", "a\nb\n", 0, {{1, "a", false}, {2, "b", false}}},
    ReaderCase{"CrLf", "a\r\nb", 0, {{1, "a", false}, {2, "b", false}}},
    ReaderCase{"LoneCr", "a\rb\r", 0, {{1, "a", false}, {2, "b", false}}},
    ReaderCase{"MixedEnds", "a\r\nb\nc\rd", 0, {{1, "a", false}, {2, "b", false}, {3, "c", false}, {4, "d", false}}},
    ReaderCase{"EmptyLines", "\n\r\n\r", 0, {{1, "", false}, {2, "", false}, {3, "", false}}},
    ReaderCase{"NoInput", "", 0, {}},
    ReaderCase{"Bom", "\xEF\xBB\xBF" "a\nb", 0, {{1, "a", false}, {2, "b", false}}},
    ReaderCase{"BomOnlyAtTheStart", "a\n\xEF\xBB\xBF" "b", 0, {{1, "a", false}, {2, "\xEF\xBB\xBF" "b", false}}},
    ReaderCase{"QuotedBreakInCsv", "\"x\ny\";1\nz", ';', {{1, "\"x\ny\";1", false}, {3, "z", false}}},
    ReaderCase{"QuotedBreakNotCsv", "\"x\ny\";1\nz", 0, {{1, "\"x", false}, {2, "y\";1", false}, {3, "z", false}}},
    ReaderCase{"DoubledQuoteInside", "\"a\"\"\n\";b\nc", ';', {{1, "\"a\"\"\n\";b", false}, {3, "c", false}}},
    ReaderCase{"QuoteInsideAField", "ab\"c\nd", ';', {{1, "ab\"c", false}, {2, "d", false}}},
    ReaderCase{"CrLfInsideQuotes", "\"a\r\nb\"\r\nc", ';', {{1, "\"a\r\nb\"", false}, {3, "c", false}}},
    ReaderCase{"QuoteAfterDelimiter", "1;\"x\ny\"\n2", ';', {{1, "1;\"x\ny\"", false}, {3, "2", false}}},
    ReaderCase{"LongRecordCut", std::string(200000, 'x') + "\nok", 0,
               {{1, std::string(RecordReader::MaxRecord, 'x'), true}, {2, "ok", false}}},
    ReaderCase{"LongLastRecordCut", "a\n" + std::string(70000, 'y'), 0,
               {{1, "a", false}, {2, std::string(RecordReader::MaxRecord, 'y'), true}}},
    ReaderCase{"LongQuotedRecordCut", "\"" + std::string(3000000, 'q') + "\n\";1\nnext", ';',
               {{1, "\"" + std::string(RecordReader::MaxRecord - 1, 'q'), true}, {3, "next", false}}}
), [](const testing::TestParamInfo<ReaderCase>& info) { return std::string(info.param.name); });
// clang-format on

TEST(Reader, ManyBuffersOfLines)
{
    std::string bytes;
    for (int i = 0; i < 200000; ++i)
        bytes += "IT60X0542811101000000123456\r\n";
    const std::vector<Got> got = Records(bytes, 0);
    ASSERT_EQ(got.size(), 200000u);
    for (const Got& g : got)
        ASSERT_EQ(g.text, "IT60X0542811101000000123456") << g.line;
    EXPECT_EQ(got.back().line, 200000u);
}

TEST(Reader, CrAndLfInTwoReadsAreOneLineEnd)
{
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    std::thread writer([&] {
        EXPECT_EQ(write(fds[1], "a\r", 2), 2);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        EXPECT_EQ(write(fds[1], "\nb\n", 3), 3);
        close(fds[1]);
    });
    RecordReader reader(fds[0], 0);
    const std::vector<Got> got = ReadAll(reader);
    writer.join();
    close(fds[0]);
    EXPECT_EQ(got, (std::vector<Got> {{1, "a", false}, {2, "b", false}}));
}

// The reader's clean flag, which lets a line skip its own byte scan, against
// the obvious test of each byte: lines of every length across the
// sixteen-byte steps, with one byte that needs an escape or a conversion at
// the start, in the middle or at the end, or none. CSV records never have it.
TEST(Reader, TellsWhichLinesNeedNoScan)
{
    const auto clean = [](const std::string& t) {
        for (const char ch : t) {
            const auto c = static_cast<unsigned char>(ch);
            if (c < 0x20 || c >= 0x7f || c == '\\')
                return false;
        }
        return true;
    };
    std::vector<std::string> lines;
    for (std::size_t length = 0; length <= 40; ++length) {
        const std::string plain(length, 'A');
        lines.push_back(plain);
        for (const char odd : {'\\', '\x7f', '\x1f', '\t', '\x80', '\xff', ' ', '~'})
            for (const std::size_t at : {std::size_t {0}, length / 2, length - 1}) {
                if (at >= length)
                    continue;
                std::string t = plain;
                t[at] = odd;
                lines.push_back(t);
            }
    }
    std::string bytes;
    for (const std::string& l : lines)
        bytes += l + "\n";
    for (const char delimiter : {'\0', ';'}) {
        TempFile file(bytes);
        const int fd = open(file.Path().c_str(), O_RDONLY);
        RecordReader reader(fd, delimiter);
        RecordReader::Record r;
        std::size_t i = 0;
        int cleanOnes = 0;
        while (reader.Next(r)) {
            ASSERT_LT(i, lines.size());
            ASSERT_EQ(r.text, lines[i]);
            ASSERT_EQ(r.clean, delimiter == '\0' && clean(lines[i])) << testing::PrintToString(lines[i]);
            cleanOnes += r.clean;
            ++i;
        }
        close(fd);
        EXPECT_EQ(i, lines.size());
        if (delimiter == '\0') {
            EXPECT_GT(cleanOnes, 80);
        }
    }
}

// A line that arrives in two reads is clean only if both parts are.
TEST(Reader, CleanAcrossReads)
{
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    std::thread writer([&] {
        for (const char* part :
            {"IT60\\X054", "2811101000000123456\nIT60X054", "2811101000000123456\nIT60X", "05\x01\n"}) {
            EXPECT_EQ(write(fds[1], part, std::strlen(part)), static_cast<ssize_t>(std::strlen(part)));
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        close(fds[1]);
    });
    RecordReader reader(fds[0], 0);
    RecordReader::Record r;
    std::vector<bool> clean;
    while (reader.Next(r))
        clean.push_back(r.clean);
    writer.join();
    close(fds[0]);
    EXPECT_EQ(clean, (std::vector<bool> {false, true, false}));
}

// Lines taken many at a time (as the checker takes whole lines) against
// Next alone, the way every other record goes: the same texts, line numbers
// and clean flags, over every length across the 64-byte steps and past
// them, every line end, a "\r\n" split by a step or by a read, bytes that
// need an escape, and a buffer refilled many times over.
class ReaderScan : public testing::TestWithParam<RecordReader::Scan> { };

std::string ScanName(const testing::TestParamInfo<RecordReader::Scan>& info)
{
    switch (info.param) {
    case RecordReader::Scan::Lines:
        return "Lines";
    case RecordReader::Scan::Sse2:
        return "Sse2";
    case RecordReader::Scan::Avx2:
        return "Avx2";
    case RecordReader::Scan::Avx512:
        return "Avx512";
    }
    return "Unknown";
}

TEST_P(ReaderScan, LinesInGroupsAreWhatNextGives)
{
    if (!RecordReader::Runs(GetParam()))
        GTEST_SKIP() << "not in this build or on this processor";
    std::mt19937 random(20261219);
    const auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };
    const char odd[] = {'\\', '\x7f', '\x1f', '\t', '\x80', '\xff', '"', ';'};
    std::string bytes;
    while (bytes.size() < 3 * (1u << 20)) {
        const int length = pick(8) == 0 ? pick(300) : pick(70);
        std::string line;
        for (int i = 0; i < length; ++i)
            line += pick(30) == 0 ? odd[pick(static_cast<int>(sizeof odd))] : static_cast<char>('A' + pick(26));
        const char* const ends[] = {"\n", "\r\n", "\r"};
        bytes += line + ends[pick(3)];
    }
    TempFile file(bytes);
    std::vector<std::tuple<std::uint64_t, std::string, bool, bool>> alone, grouped;
    {
        const int fd = open(file.Path().c_str(), O_RDONLY);
        RecordReader reader(fd, 0);
        for (RecordReader::Record r; reader.Next(r);)
            alone.emplace_back(r.line, r.text, r.cut, r.clean);
        close(fd);
    }
    std::size_t inGroups = 0;
    {
        const int fd = open(file.Path().c_str(), O_RDONLY);
        RecordReader reader(fd, 0, GetParam());
        RecordReader::Record group[16];
        for (;;) {
            const std::size_t n = reader.NextPlainLines(group, 1 + grouped.size() % 16);
            for (std::size_t i = 0; i < n; ++i)
                grouped.emplace_back(group[i].line, group[i].text, group[i].cut, group[i].clean);
            inGroups += n;
            if (n == 0) {
                if (!reader.Next(group[0]))
                    break;
                grouped.emplace_back(group[0].line, group[0].text, group[0].cut, group[0].clean);
            }
        }
        close(fd);
    }
    ASSERT_EQ(grouped.size(), alone.size());
    for (std::size_t i = 0; i < alone.size(); ++i)
        ASSERT_EQ(grouped[i], alone[i]) << "record " << i;
    EXPECT_GT(inGroups, alone.size() * 9 / 10);
}

INSTANTIATE_TEST_SUITE_P(Every, ReaderScan,
    testing::Values(
        RecordReader::Scan::Lines, RecordReader::Scan::Sse2, RecordReader::Scan::Avx2, RecordReader::Scan::Avx512),
    ScanName);

// Line numbers counted up by one, from where each row starts, and set
// outright, against std::to_string: every carry, the eight-digit limit of
// the digit word and what lies past it.
class LineNumbers : public testing::TestWithParam<std::uint64_t> { };

TEST_P(LineNumbers, AreTheirDecimalText)
{
    const auto text = [](const LineNumber& number) {
        char buffer[LineNumber::Room];
        std::memset(buffer, '#', sizeof buffer);
        return std::string(number.Text(buffer));
    };
    LineNumber number;
    number.Set(GetParam());
    for (std::uint64_t n = GetParam(); n < GetParam() + 2000; ++n) {
        ASSERT_EQ(number.Value(), n);
        ASSERT_EQ(text(number), std::to_string(n));
        ASSERT_EQ(number.Size(), std::to_string(n).size()) << n;
        // Set gives what counting up gives.
        LineNumber set;
        set.Set(n);
        ASSERT_EQ(text(set), std::to_string(n));
        number.Next();
    }
}

INSTANTIATE_TEST_SUITE_P(From, LineNumbers,
    testing::Values(0, 9990, 999'990, 99'999'000, 123'456'789'012, std::uint64_t {18'446'744'073'709'549'000u}),
    [](const testing::TestParamInfo<std::uint64_t>& info) { return "n" + std::to_string(info.param); });

// No group from a CSV reader: its records are not plain lines.
TEST(Reader, NoGroupsOfCsvRecords)
{
    TempFile file(std::string(200, 'a') + "\n" + std::string(200, 'b') + "\n\"c\nd\"\n");
    const int fd = open(file.Path().c_str(), O_RDONLY);
    RecordReader reader(fd, ';');
    RecordReader::Record group[4];
    EXPECT_EQ(reader.NextPlainLines(group, 4), 0u);
    ASSERT_TRUE(reader.Next(group[0]));
    EXPECT_EQ(reader.NextPlainLines(group, 4), 0u);
    close(fd);
}

TEST(Reader, StartsWhereTheDescriptorStands)
{
    TempFile file("header\nb\nc\n");
    const int fd = open(file.Path().c_str(), O_RDONLY);
    ASSERT_EQ(lseek(fd, 7, SEEK_SET), 7);
    RecordReader reader(fd, 0);
    EXPECT_EQ(ReadAll(reader), (std::vector<Got> {{1, "b", false}, {2, "c", false}}));
    EXPECT_EQ(reader.Error(), 0);
    close(fd);
}

TEST(Reader, AFileCutShortWhileReadIsAnErrorNotASignal)
{
    std::string bytes;
    for (int i = 0; i < 150000; ++i)
        bytes += "IT60X0542811101000000123456\n"; // 4.2 MB: several reads
    TempFile file(bytes);
    const int fd = open(file.Path().c_str(), O_RDONLY);
    RecordReader reader(fd, 0);
    RecordReader::Record r;
    ASSERT_TRUE(reader.Next(r));
    ASSERT_EQ(truncate(file.Path().c_str(), 2000000), 0);
    std::size_t records = 1;
    while (reader.Next(r))
        ++records;
    EXPECT_EQ(reader.Error(), RecordReader::Shrunk);
    EXPECT_GT(records, 30000u);
    EXPECT_LT(records, 150000u);
    close(fd);
}

struct FieldCase {
    const char* name;
    const char* line;
    int column;
    bool found;
    const char* field;
};

class Csv : public testing::TestWithParam<FieldCase> { };

TEST_P(Csv, FieldOfALine)
{
    std::string scratch;
    std::string_view field;
    const FieldCase& c = GetParam();
    ASSERT_EQ(CsvField(c.line, ';', c.column, scratch, field), c.found);
    if (c.found) {
        EXPECT_EQ(field, c.field);
    }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Cases, Csv, testing::Values(
    FieldCase{"First", "a;b;c", 1, true, "a"},
    FieldCase{"Last", "a;b;c", 3, true, "c"},
    FieldCase{"Missing", "a;b;c", 4, false, ""},
    FieldCase{"Empty", "a;;c", 2, true, ""},
    FieldCase{"EmptyLine", "", 1, true, ""},
    FieldCase{"QuotedDelimiter", "\"Rossi; Figli\";IT60", 2, true, "IT60"},
    FieldCase{"QuotedValue", "\"Rossi; Figli\";IT60", 1, true, "Rossi; Figli"},
    FieldCase{"DoubledQuote", "\"M\"\"K\"\" GmbH\";x", 1, true, "M\"K\" GmbH"},
    FieldCase{"LineBreakInside", "\"Via Roma\n20100\";x", 1, true, "Via Roma\n20100"},
    FieldCase{"Unclosed", "\"abc;def", 1, true, "abc;def"},
    FieldCase{"TextAfterClosingQuote", "\"ab\"cd;e", 1, true, "abcd"},
    FieldCase{"QuoteNotAtStart", "ab\"c;d", 1, true, "ab\"c"}
), [](const testing::TestParamInfo<FieldCase>& info) { return std::string(info.param.name); });
// clang-format on

TEST(Escapes, KeepEveryOutputLineToItsFields)
{
    std::string out;
    AppendEscaped(out, std::string("a\tb\\c\nd\x7f\x01\xC3\xA0", 11));
    EXPECT_EQ(out, "a\\tb\\\\c\\x0ad\\x7f\\x01\xC3\xA0");
}

// The first byte that is no digit or letter, against the obvious loop, for
// every length across the sixteen-byte steps and every place of one misfit,
// each byte value in turn.
TEST(Bytes, FirstNotAlphanumericFindsTheFirstMisfit)
{
    const auto obvious = [](std::string_view t, std::size_t at) {
        for (; at < t.size(); ++at) {
            const char c = t[at];
            if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')))
                return at;
        }
        return t.size();
    };
    for (std::size_t length = 0; length <= 40; ++length) {
        std::string text;
        for (std::size_t i = 0; i < length; ++i)
            text += "0aZ9zA5m"[i % 8];
        ASSERT_EQ(Bytes::FirstNotAlphanumeric(text, 0), length);
        for (std::size_t at = 0; at < length; ++at) {
            for (int b = 0; b < 256; ++b) {
                std::string t = text;
                t[at] = static_cast<char>(b);
                for (const std::size_t from : {std::size_t {0}, std::size_t {4}}) {
                    if (from > length)
                        continue;
                    ASSERT_EQ(Bytes::FirstNotAlphanumeric(t, from), obvious(t, from))
                        << "length " << length << ", byte " << b << " at " << at;
                }
            }
        }
    }
}

TEST(Messages, SayWhatWentWrongInItalian)
{
    EXPECT_EQ(Messages::Describe(ENOSPC), "spazio esaurito sul disco");
    EXPECT_EQ(Messages::Describe(EPIPE), "chi leggeva il risultato ha chiuso la pipe");
    EXPECT_EQ(Messages::Describe(EACCES), "permesso negato");
    EXPECT_EQ(Messages::Describe(EISDIR), "è una cartella");
    EXPECT_EQ(Messages::Describe(EMFILE), "troppi file aperti");
    EXPECT_EQ(Messages::Describe(ENFILE), "troppi file aperti");
    EXPECT_EQ(Messages::Describe(ENOENT), "il file non esiste");
    EXPECT_EQ(Messages::Describe(EIO), "errore di ingresso/uscita del dispositivo");
    EXPECT_EQ(Messages::Describe(9999), "errore di sistema numero 9999");
}

TEST(Messages, SingularAndPluralAgree)
{
    EXPECT_EQ(Messages::Count(0, "riga", "righe"), "0 righe");
    EXPECT_EQ(Messages::Count(1, "riga", "righe"), "1 riga");
    EXPECT_EQ(Messages::Count(2, "corretta", "corrette"), "2 corrette");
}

int Parse(std::vector<std::string> words, Options& options)
{
    words.insert(words.begin(), "rarerada-check");
    std::vector<char*> argv;
    for (std::string& w : words)
        argv.push_back(w.data());
    return ParseCommandLine(static_cast<int>(argv.size()), argv.data(), options);
}

TEST(CommandLine, ReadsEveryOption)
{
    Options o;
    ASSERT_EQ(Parse({"iban", "--column", "3", "--mostra=1", "--mostra", "2", "--intestazione", "--delimiter", "tab",
                        "--only-errors", "a.csv", "-", "--", "--x"},
                  o),
        -1);
    EXPECT_EQ(o.mode, Mode::Iban);
    EXPECT_EQ(o.column, 3);
    EXPECT_EQ(o.shown, (std::vector<int> {1, 2}));
    EXPECT_TRUE(o.header);
    EXPECT_EQ(o.delimiter, '\t');
    EXPECT_TRUE(o.onlyErrors);
    EXPECT_EQ(o.operands, (std::vector<std::string> {"a.csv", "-", "--x"}));
    EXPECT_TRUE(o.Csv());
}

TEST(CommandLine, CinSplitsWordsUnlessAColumnOrDelimiterIsGiven)
{
    Options words;
    ASSERT_EQ(Parse({"cin", "--mostra", "4", "f.txt"}, words), -1);
    EXPECT_FALSE(words.Csv());
    Options column;
    ASSERT_EQ(Parse({"cin", "--column", "4", "f.csv"}, column), -1);
    EXPECT_TRUE(column.Csv());
    EXPECT_EQ(column.Delimiter(), ';');
}

TEST(CommandLine, RefusesWhatItDoesNotKnow)
{
    for (const std::vector<std::string>& words : std::vector<std::vector<std::string>> {
             {"iban", "--column", "0"},
             {"iban", "--column", "-1"},
             {"iban", "--mostra"},
             {"iban", "--delimiter", "\""},
             {"bban", "--iban"},
             {"cin", "--come-finestra"},
             {"iban", "-x"},
             {"iban", "--only-errors=1"},
             {"conta"},
         }) {
        Options o;
        EXPECT_EQ(Parse(words, o), 2) << testing::PrintToString(words);
    }
}

} // namespace
