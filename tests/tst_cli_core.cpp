// The pieces of rarerada-check that carry risk, one by one: records and their
// line numbers, CSV fields, escapes, messages and the command line.
#include "BkUtils.h"
#include "Bytes.h"
#include "CaseNames.h"
#include "Checker.h"
#include "Columns.h"
#include "Encoding.h"
#include "Fields.h"
#include "Judge.h"
#include "LineNumber.h"
#include "Messages.h"
#include "Options.h"
#include "Output.h"
#include "RecordReader.h"
#include "RecordSplitter.h"
#include "Streams.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <sys/mman.h>
#include <thread>
#include <tuple>
#include <unistd.h>
#include <vector>

namespace {

using CaseNames::PrintTo;

// A record that owns its text, so that the records of a whole input can be collected and compared
// with a written list. The defaulted equality takes line, text, cut and unclosed together: a right
// text with a wrong flag or line number fails the comparison too.
struct Got {
    std::uint64_t line;
    std::string text;
    bool cut;
    // The default lets a row of the tables leave the flag out: {1, "a", false} is a record whose
    // quotes are closed, and only rows about an open quote give a fourth value.
    bool unclosed = false;
    bool operator==(const Got&) const = default;
};

// GoogleTest finds this operator through the argument's namespace when a comparison of Got fails.
// PrintToString writes line ends and control bytes as escapes, so that a stray "\r" in a text can
// be seen. Past 80 bytes it shows the first 30 and the last 10, enough to tell a filler from what
// was joined to it; the test on 80 also keeps size() - 10 from wrapping.
std::ostream& operator<<(std::ostream& out, const Got& g)
{
    // A long text by its length and its ends, so that a failure stays readable.
    if (g.text.size() > 80)
        out << g.line << ":" << g.text.size() << " bytes " << testing::PrintToString(g.text.substr(0, 30)) << "…"
            << testing::PrintToString(g.text.substr(g.text.size() - 10));
    else
        out << g.line << ":" << testing::PrintToString(g.text);
    // The flags are printed only when set, after the text, so that two records alike in line and
    // text but not in a flag still read differently in a failure.
    return out << (g.cut ? " (cut)" : "") << (g.unclosed ? " (unclosed)" : "");
}

// A temporary file holding bytes, removed when the object goes.
class TempFile {
public:
    // Creates the file, writes the bytes in one call and closes it; the tests then open it by
    // Path() with a descriptor of their own.
    explicit TempFile(const std::string& bytes)
    {
        // mkstemp writes the name it chose over the six X's, so this must be an array that can be
        // written to, and m_path can be taken from it only after the call.
        char name[] = "/tmp/tst_cli_core_XXXXXX";
        const int fd = mkstemp(name);
        m_path = name;
        if (fd >= 0) {
            // A short write counts as a failure as an error does, since a test on half the bytes
            // would compare the wrong records. ADD_FAILURE is used because GoogleTest's fatal
            // assertions return from the function and cannot stand in a constructor.
            if (write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
                ADD_FAILURE() << "could not write " << m_path;
            close(fd);
        }
    }
    // The file goes with the object, so a test keeps its TempFile alive for as long as it still
    // uses the path; a descriptor already open would go on working after the unlink.
    ~TempFile() { unlink(m_path.c_str()); }
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
};

// Drains the reader into values. Next gives false at the end of the input and also when reading
// fails, so the list alone does not tell a whole input from a broken one; callers that need to
// know ask reader.Error() afterwards.
std::vector<Got> ReadAll(RecordReader& reader)
{
    std::vector<Got> got;
    // One Record is filled again by each Next, so its text is copied into a string before the next
    // call.
    RecordReader::Record r;
    while (reader.Next(r))
        got.push_back({r.line, std::string(r.text), r.cut, r.unclosed});
    return got;
}

// The records of bytes handed out in chunks of the given sizes, in turn, as
// a pipe hands out what its writer wrote (all at once when chunks is empty).
std::vector<Got> Records(const std::string& bytes, char delimiter, std::vector<std::size_t> chunks = {})
{
    // The sizes set where each read ends. {1} makes each read one byte, {split, size} makes two
    // reads, the second size being more than what is left, and an empty list gives the bytes at
    // once.
    MemorySource source(bytes, std::move(chunks));
    RecordReader reader(source, delimiter);
    std::vector<Got> got = ReadAll(reader);
    // EXPECT rather than ASSERT here and in FileRecords: a fatal assertion returns without a
    // value, which a function that returns a list does not allow.
    EXPECT_EQ(reader.Error(), 0);
    return got;
}

// The records by the plain splitter of reference/, the fuzzer's oracle:
// the tables pin it too, so that it is not only compared with the reader.
std::vector<Got> SplitterRecords(const std::string& bytes, char delimiter)
{
    // The splitter is given the reader's own MaxRecord, so that both cut a long record at the same
    // byte and one expected list can serve for the two.
    std::vector<Got> got;
    for (const Textbook::SplitRecord& r : Textbook::SplitRecords(bytes, delimiter, RecordReader::MaxRecord))
        got.push_back({r.line, r.text, r.cut, r.unclosed});
    return got;
}

// The same bytes through a real file, a descriptor and FdSource, where Records goes through a
// MemorySource. A row's expected records must come out of both ways.
std::vector<Got> FileRecords(const std::string& bytes, char delimiter)
{
    TempFile file(bytes);
    const int fd = open(file.Path().c_str(), O_RDONLY);
    FdSource source(fd);
    RecordReader reader(source, delimiter);
    std::vector<Got> got = ReadAll(reader);
    EXPECT_EQ(reader.Error(), 0);
    // The descriptor is opened and closed in this function, and the reader is done with it by now.
    // The TempFile declared above goes last, when nothing uses its path any more.
    close(fd);
    return got;
}

// One input and the records it must give. A delimiter of 0 reads plain lines, where a quote is a
// character like the others; with ';' a field that starts with a quote can hold line breaks. The
// rows QuotedBreakInCsv and QuotedBreakNotCsv give the same bytes both ways: two records in the
// first, three in the second.
struct ReaderCase {
    const char* name;
    std::string bytes;
    char delimiter;
    std::vector<Got> expected;
};

// GoogleTest runs the rows as the suite Cases/Reader, while the plain TEST(Reader, ...) further
// down make a suite called Reader. The two can share the name because they do not end up as one
// suite with two fixtures.
class Reader : public testing::TestWithParam<ReaderCase> { };

// From a file, and through every split of the bytes into two reads: a line
// end, a doubled quote or a quote that closes a field, wherever a read ends.
TEST_P(Reader, SplitsRecordsAndCountsLinesWhereverAReadEnds)
{
    const ReaderCase& c = GetParam();
    EXPECT_EQ(FileRecords(c.bytes, c.delimiter), c.expected);
    EXPECT_EQ(SplitterRecords(c.bytes, c.delimiter), c.expected) << "the plain splitter";
    // The loop below reads the input again for each place it can be split, so its cost grows with
    // the square of the length: a row of 200,000 bytes would be read about 200,000 times.
    if (c.bytes.size() > 200)
        return; // the long ones below, read as a pipe reads them
    // Starting at 1 and stopping short of the size keeps both reads from being empty. For "a\r\nb"
    // the splits are 1, 2 and 3, and the one at 2 leaves "\r" at the end of the first read and
    // "\n" at the start of the second. An empty input has no split, and only the read by single
    // bytes below is run on it.
    for (std::size_t split = 1; split < c.bytes.size(); ++split)
        ASSERT_EQ(Records(c.bytes, c.delimiter, {split, c.bytes.size()}), c.expected) << "split at " << split;
    // With one byte a read the input is broken at all its places in the same run, which two reads
    // cannot do: a record then has to be carried over many reads and not over one.
    ASSERT_EQ(Records(c.bytes, c.delimiter, {1}), c.expected) << "a byte a read";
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
    ReaderCase{"DoubledQuoteThenDelimiter", "\"a\"\";\nb\";c\nd", ';', {{1, "\"a\"\";\nb\";c", false}, {3, "d", false}}},
    ReaderCase{"QuoteInsideAField", "ab\"c\nd", ';', {{1, "ab\"c", false}, {2, "d", false}}},
    ReaderCase{"CrLfInsideQuotes", "\"a\r\nb\"\r\nc", ';', {{1, "\"a\r\nb\"", false}, {3, "c", false}}},
    ReaderCase{"CrLfsInsideQuotes", "\"1\r\n2\r\n3\r\n4\"\r\nz\r\n", ';',
               {{1, "\"1\r\n2\r\n3\r\n4\"", false}, {5, "z", false}}},
    ReaderCase{"LoneCrInsideQuotes", "\"a\rb\";c\rd", ';', {{1, "\"a\rb\";c", false}, {3, "d", false}}},
    ReaderCase{"QuoteAfterDelimiter", "1;\"x\ny\"\n2", ';', {{1, "1;\"x\ny\"", false}, {3, "2", false}}},
    ReaderCase{"LongRecordCut", std::string(200000, 'x') + "\nok", 0,
               {{1, std::string(RecordReader::MaxRecord, 'x'), true}, {2, "ok", false}}},
    ReaderCase{"LongLastRecordCut", "a\n" + std::string(70000, 'y'), 0,
               {{1, "a", false}, {2, std::string(RecordReader::MaxRecord, 'y'), true}}},
    // A quote that never closes takes its own line only; reading starts
    // again on the next one.
    ReaderCase{"UnclosedAtTheEnd", "a;\"b\nc\r\nd", ';', {{1, "a;\"b", false, true}, {2, "c", false}, {3, "d", false}}},
    ReaderCase{"UnclosedCrLf", "\"b\r\nc", ';', {{1, "\"b", false, true}, {2, "c", false}}},
    ReaderCase{"UnclosedOnTheLastLine", "a\n\"b", ';', {{1, "a", false}, {2, "\"b", false, true}}},
    ReaderCase{"UnclosedAfterAClosedBreak", "\"x\ny\";\"z\nw", ';', {{1, "\"x\ny\";\"z", false, true}, {3, "w", false}}},
    ReaderCase{"OpenAtTheLongest", "1;\"a\n" + std::string(70000, 'b') + "\nok", ';',
               {{1, "1;\"a", false, true}, {2, std::string(RecordReader::MaxRecord, 'b'), true}, {3, "ok", false}}},
    ReaderCase{"ClosedJustBeforeTheLongest", "\"a\n" + std::string(RecordReader::MaxRecord - 4, 'b') + "\"\nok", ';',
               {{1, "\"a\n" + std::string(RecordReader::MaxRecord - 4, 'b') + "\"", false}, {3, "ok", false}}},
    // Past the limit, a line break inside quotes ends the record.
    ReaderCase{"LongQuotedRecordCut", "\"" + std::string(3000000, 'q') + "\n\";1\nnext", ';',
               {{1, "\"" + std::string(RecordReader::MaxRecord - 1, 'q'), true, true}, {2, "\";1", false, true},
                {3, "next", false}}},
    ReaderCase{"RecordOfExactlyTheLongest", std::string(RecordReader::MaxRecord, 'r') + "\nok", 0,
               {{1, std::string(RecordReader::MaxRecord, 'r'), false}, {2, "ok", false}}},
    ReaderCase{"RecordOneLongerThanTheLongest", std::string(RecordReader::MaxRecord + 1, 'r') + "\nok", 0,
               {{1, std::string(RecordReader::MaxRecord, 'r'), true}, {2, "ok", false}}}
), CaseNames::ByName());
// clang-format on

// The long records as a pipe hands them out: 65,536 bytes a read, and
// reads that end just before or after a line end.
TEST(Reader, LongRecordsJudgedAlikeFromAPipe)
{
    // One byte below the limit, at it and one above: the first two must come whole, the third cut.
    // The reads of n bytes end just before the line end and those of n + 1 just after it, while
    // 65536 and 4096 fall wherever they fall.
    for (const std::size_t n : {RecordReader::MaxRecord - 1, RecordReader::MaxRecord, RecordReader::MaxRecord + 1}) {
        const std::string bytes = std::string(n, 'r') + "\nok\n";
        // What the file gives is the measure for the pipe here. That it is right in itself is
        // pinned by the rows RecordOfExactlyTheLongest and RecordOneLongerThanTheLongest above.
        const std::vector<Got> fromFile = FileRecords(bytes, 0);
        for (const std::size_t chunk : {std::size_t {65536}, n, n + 1, std::size_t {4096}}) {
            EXPECT_EQ(Records(bytes, 0, {chunk}), fromFile) << n << " bytes in reads of " << chunk;
            // The bytes hold no quote and no ';', so reading them as CSV must not change a record;
            // only the way through the reader may differ.
            EXPECT_EQ(Records(bytes, ';', {chunk}), fromFile) << n << " bytes as CSV in reads of " << chunk;
        }
    }
}

// Records at the longest length, whose line end (not a part of the record)
// comes after byte MaxRecord: whole at MaxRecord bytes and cut at one more,
// however the line end falls on the reads. From a file; in reads of many
// sizes; and in two reads split around the end of each long line, where a
// read that ends right after a "\r" leaves it unknown whether a "\n"
// follows.
struct LongReaderCase {
    const char* name;
    std::string bytes;
    char delimiter;
    std::vector<Got> expected;
};

// A fixture apart from Reader, because its rows are too long to be tried at each split. Its test
// uses a few fixed read sizes and then only the splits that lie around the end of a long line.
class LongRecords : public testing::TestWithParam<LongReaderCase> { };

// Records compared one by one: a failure names the first that differs.
testing::AssertionResult SameRecords(const std::vector<Got>& got, const std::vector<Got>& expected)
{
    // The common length is compared first and the counts last, so that a lost or doubled record is
    // reported where the lists part. Only when one list is the start of the other does the count
    // speak: three equal records out of four give "3 records, not 4".
    for (std::size_t i = 0; i < got.size() && i < expected.size(); ++i)
        if (!(got[i] == expected[i]))
            return testing::AssertionFailure() << "record " << i + 1 << ": " << testing::PrintToString(got[i])
                                               << ", not " << testing::PrintToString(expected[i]);
    if (got.size() != expected.size())
        return testing::AssertionFailure() << got.size() << " records, not " << expected.size();
    return testing::AssertionSuccess();
}

// Each row goes through the plain splitter, a file, reads of fixed sizes and pairs of reads split
// near the long line ends. The pairs come last and are found from the bytes themselves, so a new
// row needs no list of splits.
TEST_P(LongRecords, JudgedOnTheirBytesWhereverAReadEnds)
{
    const LongReaderCase& c = GetParam();
    EXPECT_TRUE(SameRecords(SplitterRecords(c.bytes, c.delimiter), c.expected)) << "the plain splitter";
    EXPECT_TRUE(SameRecords(FileRecords(c.bytes, c.delimiter), c.expected)) << "from a file";
    // The sizes one apart move the end of a read byte by byte over the places around a long
    // record's end, and the very small ones make the record build up over thousands of reads.
    // ASSERT stops at the first size that fails, since the others would mostly repeat it.
    for (const std::size_t chunk : {std::size_t {1}, std::size_t {3}, std::size_t {4096}, std::size_t {65535},
             std::size_t {65536}, std::size_t {65537}, std::size_t {65538}, std::size_t {100000}})
        ASSERT_TRUE(SameRecords(Records(c.bytes, c.delimiter, {chunk}), c.expected)) << "in reads of " << chunk;
    // The offset just past the last line end seen. "\r" and "\n" are each taken as an end in this
    // loop, so at the "\n" of a "\r\n" the distance from lineStart is 0 and the pair is tried
    // once, from its "\r".
    std::size_t lineStart = 0;
    for (std::size_t i = 0; i < c.bytes.size(); ++i) {
        if (c.bytes[i] != '\n' && c.bytes[i] != '\r')
            continue;
        // Only lines of more than 1000 bytes are split. The rows built with LinesUpTo hold tens of
        // thousands of lines "ab", and reading the whole input four times for each of them would
        // never pay.
        if (i - lineStart > 1000) {
            // For a line of 2000 bytes at the start, with "\r" at byte 2000 and "\n" at 2001, the
            // first read holds 1999, 2000, 2001 and 2002 bytes: one byte short of the line, the
            // line alone, the line with its "\r", and the line with both.
            for (std::size_t split = i - 1; split <= i + 2 && split < c.bytes.size(); ++split)
                ASSERT_TRUE(SameRecords(Records(c.bytes, c.delimiter, {split, c.bytes.size()}), c.expected))
                    << "a read ending at byte " << split;
        }
        lineStart = i + 1;
    }
}

// Short lines up to byte at, as an input starts before its long line.
std::string LinesUpTo(std::size_t at)
{
    std::string bytes;
    // Lines of three bytes while another still leaves room for a last line. For at = 10 three
    // lines make 9 bytes and the last line is an empty one; for at = 196607 there are 65,535
    // lines, 196,605 bytes, and the rest is "a\n". The result is exactly at bytes long, and at
    // must be at least 1, or the count of 'a' would wrap.
    while (bytes.size() + 3 < at)
        bytes += "ab\n";
    return bytes + std::string(at - bytes.size() - 1, 'a') + "\n";
}

// The records of LinesUpTo(at) followed by those of what comes after it. The caller numbers the
// records in after from 1, as if they stood alone, and they are moved down here.
std::vector<Got> LinesUpToRecords(std::size_t at, std::vector<Got> after)
{
    std::vector<Got> got;
    // The same condition as the loop in LinesUpTo, with i in the place of the bytes written so
    // far. The two must change together, or the expected list no longer fits the input.
    for (std::size_t i = 0; i + 3 < at; i += 3)
        got.push_back({got.size() + 1, "ab", false});
    got.push_back({got.size() + 1, std::string(at - 3 * got.size() - 1, 'a'), false});
    const std::size_t before = got.size();
    for (Got& g : after) {
        g.line += before;
        got.push_back(g);
    }
    return got;
}

// An IBAN padded with blanks to n bytes, as a fixed-width export pads it.
std::string Padded(std::size_t n)
{
    const std::string iban = "IT60X0542811101000000123456";
    // n must be at least the 27 characters of the IBAN, since the subtraction is unsigned. The
    // blanks belong to the record: the reader is expected to give them back and to count them
    // towards the limit.
    return iban + std::string(n - iban.size(), ' ');
}

// The rows reach the limit by taking from the filler what stands around it: 1;" is three bytes and
// the closing quote one, so with Longest - 4 times 'q' between them the record is exactly Longest
// bytes. A change to the text around a filler needs a change to its count.
constexpr std::size_t Longest = RecordReader::MaxRecord;

// clang-format off
INSTANTIATE_TEST_SUITE_P(Cases, LongRecords, testing::Values(
    LongReaderCase{"CrLfLineOfTheLongest", Padded(Longest) + "\r\nok\r\n", 0,
                   {{1, Padded(Longest), false}, {2, "ok", false}}},
    LongReaderCase{"CrLfLineOfTheLongestInCsv", Padded(Longest) + "\r\nok\r\n", ';',
                   {{1, Padded(Longest), false}, {2, "ok", false}}},
    LongReaderCase{"CrLfLineOfTheLongestLast", Padded(Longest) + "\r\n", 0, {{1, Padded(Longest), false}}},
    LongReaderCase{"LoneCrLineOfTheLongest", Padded(Longest) + "\rok", 0,
                   {{1, Padded(Longest), false}, {2, "ok", false}}},
    LongReaderCase{"LfLineOfTheLongest", Padded(Longest) + "\nok", 0,
                   {{1, Padded(Longest), false}, {2, "ok", false}}},
    LongReaderCase{"CrLfLineOneLongerThanTheLongest", Padded(Longest + 1) + "\r\nok", 0,
                   {{1, Padded(Longest), true}, {2, "ok", false}}},
    LongReaderCase{"CrLfLineOneLongerThanTheLongestInCsv", Padded(Longest + 1) + "\r\nok", ';',
                   {{1, Padded(Longest), true}, {2, "ok", false}}},
    LongReaderCase{"CrLfLineOfTheLongestAtByte196607", LinesUpTo(196607) + Padded(Longest) + "\r\nok\r\n", 0,
                   LinesUpToRecords(196607, {{1, Padded(Longest), false}, {2, "ok", false}})},
    LongReaderCase{"CrLfLineOfTheLongestAtByte196607InCsv", LinesUpTo(196607) + Padded(Longest) + "\r\nok\r\n", ';',
                   LinesUpToRecords(196607, {{1, Padded(Longest), false}, {2, "ok", false}})},
    // A quoted field that closes as the record reaches the longest length.
    LongReaderCase{"QuotedFieldClosedAtTheLongest", "1;\"" + std::string(Longest - 4, 'q') + "\"\r\nok", ';',
                   {{1, "1;\"" + std::string(Longest - 4, 'q') + "\"", false}, {2, "ok", false}}},
    // Still open at the longest length with no line break in it yet: the
    // line break there ends the record, unclosed but whole.
    LongReaderCase{"QuoteOpenAtTheLongestCrLf", "\"" + std::string(Longest - 1, 'q') + "\r\n\";1\r\nnext", ';',
                   {{1, "\"" + std::string(Longest - 1, 'q'), false, true}, {2, "\";1", false, true},
                    {3, "next", false}}},
    // fuzz_reader's seed BVyDLQRycnIADQAAAA== (base64): the record of the
    // longest length ends with a lone "\r", read a byte at a time.
    LongReaderCase{"FuzzSeedLoneCrAtTheLongest",
                   std::string(Longest - 5, 'r') + std::string("\x04rrr\0\r\0\0\0", 9), ',',
                   {{1, std::string(Longest - 5, 'r') + std::string("\x04rrr\0", 5), false},
                    {2, std::string(3, '\0'), false}}},
    // A doubled quote whose halves lie either side of byte MaxRecord: the
    // field is still open there, and the second half is no quote of its own.
    // Without a line break in the field, the record is cut and its field
    // closes at the next quote; with one, the record stops before it.
    LongReaderCase{"DoubledQuoteAcrossTheLongest",
                   "1;\"" + std::string(Longest - 4, 'q') + "\"\"\";x\r\nok", ';',
                   {{1, "1;\"" + std::string(Longest - 4, 'q') + "\"", true}, {2, "ok", false}}},
    LongReaderCase{"DoubledQuoteAcrossTheLongestAfterABreak",
                   "1;\"a\r\n" + std::string(Longest - 7, 'q') + "\"\"\";x\r\nok", ';',
                   {{1, "1;\"a", false, true}, {2, std::string(Longest - 7, 'q') + "\"\"\";x", false},
                    {3, "ok", false}}},
    LongReaderCase{"DoubledQuoteAcrossTheLongestAtTheEnd", "1;\"a\r\n" + std::string(Longest - 7, 'q') + "\"\"", ';',
                   {{1, "1;\"a", false, true}, {2, std::string(Longest - 7, 'q') + "\"\"", false}}}
), CaseNames::ByName());
// clang-format on

// A CRLF export with a line break inside a quoted field on every record,
// read in pieces of 333 bytes (as through dd bs=333): no line number drifts.
TEST(Reader, QuotedCrLfAcrossReadsKeepsLineNumbers)
{
    std::string bytes;
    // Each record covers two lines, because of the break inside its quotes, and is 45 bytes long
    // with its line end, so reads of 333 bytes end at different places in the records.
    for (int i = 0; i < 2000; ++i)
        bytes += "\"Rossi\r\nMilano\";IT60X0542811101000000123456\r\n";
    const std::vector<Got> got = Records(bytes, ';', {333});
    ASSERT_EQ(got.size(), 2000u);
    for (std::size_t i = 0; i < got.size(); ++i)
        ASSERT_EQ(got[i].line, 1 + 2 * i) << "record " << i;
}

TEST(Reader, ManyBuffersOfLines)
{
    // 200,000 lines of 29 bytes are 5.8 million bytes, so the reader has to refill again and again
    // and carry the line it was in the middle of.
    std::string bytes;
    for (int i = 0; i < 200000; ++i)
        bytes += "IT60X0542811101000000123456\r\n";
    const std::vector<Got> got = FileRecords(bytes, 0);
    ASSERT_EQ(got.size(), 200000u);
    for (const Got& g : got)
        ASSERT_EQ(g.text, "IT60X0542811101000000123456") << g.line;
    EXPECT_EQ(got.back().line, 200000u);
}

TEST(Reader, CrAndLfInTwoWritesToAPipeAreOneLineEnd)
{
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    // The writer runs beside the reader, so that the reader meets an input that has stopped after
    // "\r". An ASSERT that returned between here and the join would destroy a thread still
    // joinable, and that ends the program.
    std::thread writer([&] {
        EXPECT_EQ(write(fds[1], "a\r", 2), 2);
        // The pause gives the reader time to take "a\r" by itself. It cannot know then whether a
        // "\n" belongs to that line end, and must not count a second, empty line when the "\n"
        // arrives.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        EXPECT_EQ(write(fds[1], "\nb\n", 3), 3);
        // Closing the write end is what gives the reader its end of input; left open, ReadAll
        // would wait on the pipe for ever.
        close(fds[1]);
    });
    FdSource source(fds[0]);
    RecordReader reader(source, 0);
    const std::vector<Got> got = ReadAll(reader);
    writer.join();
    close(fds[0]);
    // The parentheses around the vector keep the preprocessor from taking the commas between its
    // braces for commas between the macro's arguments.
    EXPECT_EQ(got, (std::vector<Got> {{1, "a", false}, {2, "b", false}}));
}

// The reader's clean flag, which lets a line skip its own byte scan, against
// the obvious test of each byte: lines of every length across the
// sixteen-byte steps, with one byte that needs an escape or a conversion at
// the start, in the middle or at the end, or none; whole, and in reads that
// split the lines. CSV records never have it.
TEST(Reader, TellsWhichLinesNeedNoScan)
{
    // A line is clean when its bytes all lie from 0x20 to 0x7e and none is a backslash. The byte
    // is taken as unsigned, since 0x80 and above would be negative in a signed char and pass for
    // control characters.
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
        // The bytes sit on the edges of that range: 0x1f and 0x7f just outside it, the blank and
        // '~' its first and last members, 0x80 and 0xff the ends of the upper half. The blank and
        // '~' must leave a line clean.
        for (const char odd : {'\\', '\x7f', '\x1f', '\t', '\x80', '\xff', '\xa0', ' ', '~'})
            for (const std::size_t at : {std::size_t {0}, length / 2, length - 1}) {
                // For length 0 the last place, length - 1, wraps to a huge number, and the other
                // two are 0: all three are left out here, so the empty line is there only once,
                // from the push above.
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
        // The whole input in one read, then seven bytes at a time, where most of the lines start
        // in one read and end in another.
        for (const std::size_t chunk : {bytes.size(), std::size_t {7}}) {
            MemorySource source(bytes, {chunk});
            RecordReader reader(source, delimiter);
            RecordReader::Record r;
            std::size_t i = 0;
            int cleanOnes = 0;
            while (reader.Next(r)) {
                ASSERT_LT(i, lines.size());
                ASSERT_EQ(r.text, lines[i]);
                // None of the lines holds a quote or a ';', so the records are the same under both
                // delimiters and only the flag may differ: as the lambda says for plain lines,
                // false throughout for CSV.
                ASSERT_EQ(r.clean, delimiter == '\0' && clean(lines[i])) << testing::PrintToString(lines[i]);
                cleanOnes += r.clean;
                ++i;
            }
            EXPECT_EQ(i, lines.size());
            if (delimiter == '\0') {
                // The list has 281 clean lines, 41 plain ones and 240 with a blank or a '~' put
                // in. The bound only makes sure that the flag was compared with true many times,
                // and not with false alone.
                EXPECT_GT(cleanOnes, 80);
            }
        }
    }
}

// Line numbers counted up by one, from where each row starts, and set
// outright, against std::to_string: every carry, the eight-digit limit of
// the digit word and what lies past it.
class LineNumbers : public testing::TestWithParam<std::uint64_t> { };

TEST_P(LineNumbers, AreTheirDecimalText)
{
    // The text as a string of its own, since the buffer ends with the lambda. It is filled with
    // '#' first, so that a digit left unwritten shows as '#' and does not pass by chance.
    const auto text = [](const LineNumber& number) {
        char buffer[LineNumber::Room];
        std::memset(buffer, '#', sizeof buffer);
        return std::string(number.Text(buffer));
    };
    LineNumber number;
    number.Set(GetParam());
    // 2000 steps from each start reach the carries meant: from 0 through 9, 99 and 999, from 9990
    // over 9999, from 999,990 over 999,999, and from 99,999,000 to 100,000,000, where the eighth
    // digit overflows into a ninth.
    for (std::uint64_t n = GetParam(); n < GetParam() + 2000; ++n) {
        ASSERT_EQ(number.Value(), n);
        ASSERT_EQ(text(number), std::to_string(n));
        ASSERT_EQ(number.Size(), std::to_string(n).size()) << n;
        // Set gives what counting up gives.
        LineNumber set;
        // A fresh number set to n stands beside the one that came to n by Next, so the two ways of
        // reaching a value are held to the same text at each step.
        set.Set(n);
        ASSERT_EQ(text(set), std::to_string(n));
        // Next comes last, so that number holds n when a pass begins; moved up, the checks would
        // compare n + 1 with n.
        number.Next();
    }
}

// The last start leaves room for its 2000 steps: it ends at 18,446,744,073,709,551,000, and the
// largest value of 64 bits ends in 551,615. A start any closer than 2000 to that value would wrap
// in the loop's condition.
INSTANTIATE_TEST_SUITE_P(From, LineNumbers,
    testing::Values(0, 9990, 999'990, 99'999'000, 123'456'789'012, std::uint64_t {18'446'744'073'709'549'000u}),
    [](const testing::TestParamInfo<std::uint64_t>& info) { return "n" + std::to_string(info.param); });

TEST(Reader, StartsWhereTheDescriptorStands)
{
    TempFile file("header\nb\nc\n");
    const int fd = open(file.Path().c_str(), O_RDONLY);
    ASSERT_EQ(lseek(fd, 7, SEEK_SET), 7);
    FdSource source(fd);
    RecordReader reader(source, 0);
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
    FdSource source(fd);
    RecordReader reader(source, 0);
    RecordReader::Record r;
    // One record is read before the file is cut, so that the reader has already begun on the
    // longer file. Cut before this, it would simply be a shorter file.
    ASSERT_TRUE(reader.Next(r));
    // 2,000,000 bytes are 71,428 whole lines and a part of one, so the new end falls inside a
    // line.
    ASSERT_EQ(truncate(file.Path().c_str(), 2000000), 0);
    std::size_t records = 1;
    while (reader.Next(r))
        ++records;
    // An end that comes too early must be told from an ordinary end, or half a list would pass for
    // the whole. Next gives false in both cases, so the difference shows only here.
    EXPECT_EQ(reader.Error(), StreamError::Shrunk);
    // The bounds are wide on purpose of the test's meaning: how many records come out depends on
    // how much had been read when the file was cut and on the size of a read. What counts is that
    // a good part was given and that the rest was not.
    EXPECT_GT(records, 30000u);
    EXPECT_LT(records, 150000u);
    close(fd);
}

// One field asked of one line. Columns count from 1; found is false when the line has fewer
// fields, and field is then not compared. An empty field is found all the same, and so is column 1
// of an empty line.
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
    // scratch stands beside the view and lives as long as it does. A field such as "M""K"" GmbH"
    // has no piece of the line equal to its value M"K" GmbH, so the value has to be put together
    // somewhere that outlasts the call.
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
), CaseNames::ByName());
// clang-format on

TEST(Escapes, KeepEveryOutputLineToItsFields)
{
    std::string out;
    // The tab has a short escape and the other control bytes are written by their number, the line
    // feed as \x0a, so an output line can neither break nor gain a field. The backslash is doubled
    // so that a tab in the input, written \t, stays different from a backslash and a "t" typed
    // there, written \\t. The two bytes of "à" pass through.
    AppendEscaped(out, std::string("a\tb\\c\nd\x7f\x01\xC3\xA0", 11));
    EXPECT_EQ(out, "a\\tb\\\\c\\x0ad\\x7f\\x01\xC3\xA0");
}

// Characters that a terminal obeys or that turn a line around, escaped as
// their bytes; the accented letters and guillemets beside them are not.
// Padded to every length, since the line test takes 8 and 16 bytes at a time.
TEST(Escapes, HiddenCharactersAreWrittenAsTheirBytes)
{
    const struct {
        // What goes in and what must come out, both as bytes. Rows with the two alike hold
        // characters that must be left as they are.
        std::string text, escaped;
    } cases[] = {
        {"\xC2\x85", "\\xc2\\x85"}, // next line, a C1 control
        {"\xC2\x9F", "\\xc2\\x9f"}, // the last C1 control
        {"\u202Eab", "\\xe2\\x80\\xaeab"}, // right-to-left override
        {"\xE2\x81\xA6", "\\xe2\\x81\\xa6"}, // left-to-right isolate
        {"\xE2\x80\x8F", "\\xe2\\x80\\x8f"}, // right-to-left mark
        {"\xD8\x9C", "\\xd8\\x9c"}, // Arabic letter mark
        {"\xE2\x80\xA8", "\\xe2\\x80\\xa8"}, // line separator
        {"\xC2\xA0\xC2\xAB\xC3\xA0\xE2\x82\xAC", "\xC2\xA0\xC2\xAB\xC3\xA0\xE2\x82\xAC"}, // kept
        {"\xE2\x80\x94\xD8\xA8", "\xE2\x80\x94\xD8\xA8"}, // a dash and an Arabic letter, kept
    };
    for (const auto& c : cases) {
        // 34 lengths in front move the character over each place of a step of 8 or 16 bytes, and
        // over the border between two steps. The tail of 0 to 4 bytes puts it at the very end of
        // the text as well, where a sequence must not be read past.
        for (std::size_t pad = 0; pad <= 33; ++pad) {
            const std::string before(pad, 'x'), after(pad % 5, 'y');
            const std::string text = before + c.text + after;
            std::string out;
            AppendEscaped(out, text);
            EXPECT_EQ(out, before + c.escaped + after);
            // The scan's flag has to agree with the escaping: true just when AppendEscaped changes
            // nothing. It is not a test for ASCII, since the kept rows with accents and a dash
            // expect true.
            EXPECT_EQ(Bytes::Scan(text).plain, c.escaped == c.text) << out;
        }
    }
}

TEST(Escapes, CsvFieldsAreQuotedWithQuotesDoubled)
{
    std::string out;
    // Two fields in a row come out with nothing between them: the function writes the quotes and
    // the value, and the separator is left to the caller. The digits are quoted like other text,
    // and the line feed stays as it is inside the quotes.
    AppendCsvField(out, "05428");
    AppendCsvField(out, "a;\"b\"\nc");
    EXPECT_EQ(out, "\"05428\"\"a;\"\"b\"\"\nc\"");
}

TEST(Escapes, JsonStringsStayValidWhateverTheBytes)
{
    std::string out;
    // The length is given so that the bytes can be counted: eleven, with one of each kind. 0x7f
    // stays, as JSON asks for escapes only below 0x20; "à" stays as valid UTF-8; the lone 0xFF
    // cannot stand in UTF-8 and becomes U+FFFD.
    AppendJsonString(out, std::string("\"\\\n\r\t\x01\x7f\xC3\xA0\xFFz", 11));
    EXPECT_EQ(out, "\"\\\"\\\\\\n\\r\\t\\u0001\x7f\xC3\xA0\xEF\xBF\xBDz\"");
}

// Each byte that a JSON string cannot hold as it is, at each place of texts
// of every length around the words the escaping reads, against the rule
// written out a byte at a time.
TEST(Escapes, JsonStringsEscapeEachByteWhereverItStands)
{
    // The expected text, made byte by byte, for the texts of this test only. It writes a control
    // byte with one hexadecimal digit, so it holds below 0x10, it gives a short form to the line
    // feed alone, and the one character beyond ASCII it knows is "è". A new entry in the list of
    // specials may need a new branch here.
    const auto rule = [](const std::string& text) {
        std::string json = "\"";
        for (std::size_t i = 0; i < text.size(); ++i) {
            const auto c = static_cast<unsigned char>(text[i]);
            if (c == '"' || c == '\\')
                json += std::string("\\") + static_cast<char>(c);
            else if (c == '\n')
                json += "\\n";
            else if (c < 0x20)
                json += "\\u000" + std::string(1, "0123456789abcdef"[c]);
            else if (c == 0xC3 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0xA8)
                json += text.substr(i++, 2);
            else if (c >= 0x80)
                json += "\xEF\xBF\xBD";
            else
                json += static_cast<char>(c);
        }
        return json + "\"";
    };
    for (std::size_t length = 1; length <= 40; ++length) {
        // With lengths to 40 and each place in them, the special byte comes to stand in each
        // position of a word, in the last whole word and in the bytes left over after it.
        for (std::size_t at = 0; at < length; ++at) {
            for (const std::string special : {"\"", "\\", "\n", "\x01", "\xC3\xA8", "\xFF"}) {
                std::string text(length, 'A');
                // One 'A' gives way to the special text, so the two bytes of "è" make the text one
                // byte longer than length.
                text.replace(at, 1, special);
                std::string json;
                AppendJsonString(json, text);
                ASSERT_EQ(json, rule(text)) << length << " " << at;
            }
        }
    }
}

TEST(Escapes, JsonObjectsKeyByKey)
{
    std::string out;
    const std::string longKey(70, 'k');
    // A false last argument writes null and ignores the value, which keeps "no value" apart from
    // an empty text or a zero: "b" and "m" come out as null. Named takes a key that needs escaping
    // itself, here with quotes in it. End writes the closing brace, so it has to be the last call
    // of the chain.
    JsonObject(out)
        .Text("a", "x\"y")
        .Text("b", "", false)
        .Number("n", 42)
        .Number("m", 0, false)
        .Bool("t", true)
        .Named("Città \"x\"", "1")
        .Text(longKey, "z")
        .End();
    EXPECT_EQ(out,
        "{\"a\":\"x\\\"y\",\"b\":null,\"n\":42,\"m\":null,\"t\":true,\"Città \\\"x\\\"\":\"1\",\"" + longKey
            + "\":\"z\"}");
}

// Bytes as the decoding source gives them, however it is asked and however
// its input arrives.
struct DecodingCase {
    const char* name;
    // std::string and not a plain literal, because the UTF-16 rows hold zero bytes; those rows
    // give their length, or the text would stop at the first zero.
    std::string bytes;
    Encoding encoding;
    std::string expected;
    bool switches; // Detect: the note is due
};

class Decoding : public testing::TestWithParam<DecodingCase> { };

// Decodes a row in reads of asked bytes, with the input arriving in the given chunks. The calls of
// the note's function are added to switches, which the caller sets to 0 before each run.
std::string Decoded(const DecodingCase& c, std::vector<std::size_t> chunks, std::size_t asked, int& switches)
{
    // raw is declared before the source that reads from it, and so goes after it.
    MemorySource raw(c.bytes, std::move(chunks));
    DecodingSource source(raw, c.encoding, [&switches] { ++switches; });
    std::string out, buffer(asked, '\0');
    int error = 0;
    // Read gives 0 at the end and when it fails, which is why error is looked at after the loop
    // and not inside it.
    while (const std::size_t n = source.Read(buffer.data(), asked, error))
        out.append(buffer, 0, n);
    EXPECT_EQ(error, 0);
    return out;
}

TEST_P(Decoding, GivesUtf8WhereverAReadEnds)
{
    const DecodingCase& c = GetParam();
    // Reads of 1, 2 and 3 bytes are shorter than some characters of the output. The euro sign is
    // three bytes of UTF-8 and has to come out over three reads of one, so the source must keep
    // what did not fit and go on from there.
    for (const std::size_t asked : {1, 2, 3, 64, 4096}) {
        int switches = 0;
        EXPECT_EQ(Decoded(c, {}, asked, switches), c.expected) << "asked " << asked;
        // The note is due once in a run, however many bytes that are not UTF-8 follow the first,
        // and not at all when the encoding was given: ForcedWindows1252 converts the same kind of
        // bytes without it.
        EXPECT_EQ(switches, c.switches ? 1 : 0) << "asked " << asked;
        for (std::size_t split = 1; split < c.bytes.size(); ++split) {
            // Set back before each run, since Decoded only adds to it.
            switches = 0;
            ASSERT_EQ(Decoded(c, {split, c.bytes.size()}, asked, switches), c.expected)
                << "split at " << split << ", asked " << asked;
            ASSERT_EQ(switches, c.switches ? 1 : 0);
        }
    }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Cases, Decoding, testing::Values(
    DecodingCase{"AsciiUnchanged", "IT60 X054\r\n", Encoding::Detect, "IT60 X054\r\n", false},
    DecodingCase{"Utf8Unchanged", "Societ\xC3\xA0 \xE2\x82\xAC \xF0\x9F\x98\x80", Encoding::Detect,
                 "Societ\xC3\xA0 \xE2\x82\xAC \xF0\x9F\x98\x80", false},
    DecodingCase{"AccentOfWindows1252", "Societ\xE0;1", Encoding::Detect, "Societ\xC3\xA0;1", true},
    DecodingCase{"NoBreakSpaceOfWindows1252", "IT60\xA0X", Encoding::Detect, "IT60\xC2\xA0X", true},
    DecodingCase{"Windows1252BeyondLatin1", "\x80\x92\x9F", Encoding::Detect,
                 "\xE2\x82\xAC\xE2\x80\x99\xC5\xB8", true},
    DecodingCase{"UnassignedAreC1Controls", "\x81\x8D\x8F\x90\x9D", Encoding::Windows1252,
                 "\xC2\x81\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D", false},
    DecodingCase{"Utf8BeforeTheFirstByteThatIsNot", "\xC3\xA8;\xE8;\xC3\xA8", Encoding::Detect,
                 "\xC3\xA8;\xC3\xA8;\xC3\x83\xC2\xA8", true},
    DecodingCase{"SequenceCutByTheEnd", "ab\xC3", Encoding::Detect, "ab\xC3\x83", true},
    DecodingCase{"OverlongIsNotUtf8", "\xC0\xAF", Encoding::Detect, "\xC3\x80\xC2\xAF", true},
    DecodingCase{"SurrogateRepaired", "\xED\xA0\x80", Encoding::Utf8, "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD", false},
    DecodingCase{"BadBytesRepaired", "a\xFF" "b\xC3\xA0\xE2\x82", Encoding::Utf8,
                 "a\xEF\xBF\xBD" "b\xC3\xA0\xEF\xBF\xBD\xEF\xBF\xBD", false},
    DecodingCase{"AccentAfterALongAsciiRun", std::string(114, 'a') + "\xE0" + std::string(70, 'b'), Encoding::Detect,
                 std::string(114, 'a') + "\xC3\xA0" + std::string(70, 'b'), true},
    DecodingCase{"ForcedWindows1252", "\xC3\xA0", Encoding::Windows1252, "\xC3\x83\xC2\xA0", false},
    DecodingCase{"Utf16LittleEndianByItsMark", std::string("\xFF\xFEI\0T\0;\0\xE0\0\r\0\n\0", 14), Encoding::Detect,
                 "IT;\xC3\xA0\r\n", false},
    DecodingCase{"Utf16BigEndianByItsMark", std::string("\xFE\xFF\0I\0T\x20\xAC", 8), Encoding::Detect,
                 "IT\xE2\x82\xAC", false},
    DecodingCase{"Utf16WhateverTheEncodingGiven", std::string("\xFF\xFEI\0\xE0\0", 6), Encoding::Windows1252,
                 "I\xC3\xA0", false},
    DecodingCase{"Utf16SurrogatePair", std::string("\xFF\xFE\x3D\xD8\x00\xDE", 6), Encoding::Detect, "\xF0\x9F\x98\x80", false},
    DecodingCase{"Utf16LoneSurrogatesAndOddByteRepaired", std::string("\xFF\xFE\x3D\xD8" "a\0" "\x00\xDE" "b", 9),
                 Encoding::Detect, "\xEF\xBF\xBD" "a\xEF\xBF\xBD\xEF\xBF\xBD", false},
    DecodingCase{"Utf16HighSurrogateAtTheEnd", "\xFF\xFE\x3D\xD8", Encoding::Detect, "\xEF\xBF\xBD", false},
    DecodingCase{"Utf16MarkAlone", "\xFF\xFE", Encoding::Detect, "", false},
    DecodingCase{"HalfAMarkIsWindows1252", "\xFF", Encoding::Detect, "\xC3\xBF", true},
    DecodingCase{"MarkPastTheStartIsWindows1252", "a\xFF\xFE", Encoding::Detect, "a\xC3\xBF\xC3\xBE", true}
), CaseNames::ByName());
// clang-format on

// Windows-1252 with more than a third of its bytes from 0x80 up, each of
// which "\x80" (the euro sign) makes three bytes of UTF-8: each read, of
// sizes around the reader's (a few bytes to a quarter of a megabyte), fills
// no more than it asks for. The buffer ends where an unreadable page begins,
// so a byte written past it ends the test.
TEST(Decoding, Windows1252ThatTriplesStaysWithinEachRead)
{
    std::string bytes, expected;
    for (int line = 0; line < 3000; ++line) {
        // A line is 121 bytes in and 281 out: 40 times two euro signs and an "x", then the line
        // feed. The 3000 lines make 363,000 bytes of input and 843,000 of output, more than the
        // largest read asked for.
        for (int i = 0; i < 40; ++i) {
            bytes += "\x80\x80x";
            expected += "\xE2\x82\xAC\xE2\x82\xAC"
                        "x";
        }
        bytes += '\n';
        expected += '\n';
    }
    const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    for (const Encoding encoding : {Encoding::Windows1252, Encoding::Detect}) {
        for (const std::size_t asked : {64, 65, 66, 4095, 4096, 65536, 262143, 262144, 262145, 300001}) {
            // The pages that hold asked bytes, rounded up, and one more for the guard. With pages
            // of 4096 bytes, 65 and 4096 bytes both need 1 + 1, and 262,145 need 65 + 1.
            const std::size_t pages = (asked + page - 1) / page + 1;
            void* mapped = mmap(nullptr, pages * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            ASSERT_NE(mapped, MAP_FAILED);
            char* const guard = static_cast<char*>(mapped) + (pages - 1) * page;
            // The last page can be neither read nor written from here on, so touching its first
            // byte stops the program at the very instruction that did it.
            ASSERT_EQ(mprotect(guard, page, PROT_NONE), 0);
            // The buffer is placed by its end and not by its start. Put at the start of the
            // mapping, a buffer of 65 bytes would have the rest of its page behind it, and a byte
            // too many would go unseen.
            char* const buffer = guard - asked;
            MemorySource raw(bytes, {});
            // No function for the note is given here, so the run with Detect also shows that the
            // switch to Windows-1252 works without one.
            DecodingSource source(raw, encoding);
            std::string out;
            int error = 0;
            while (const std::size_t n = source.Read(buffer, asked, error)) {
                // Checked before the append, which would otherwise read n bytes from a buffer that
                // holds fewer.
                ASSERT_LE(n, asked);
                out.append(buffer, n);
            }
            EXPECT_EQ(error, 0);
            // The comparison is made inside EXPECT_TRUE so that a failure prints the two lengths
            // and not two texts of 843,000 bytes.
            EXPECT_TRUE(out == expected) << "asked " << asked << ": " << out.size() << " bytes, not "
                                         << expected.size();
            munmap(mapped, pages * page);
        }
    }
}

// The first line of a list, taken for a header or for a code.
struct HeaderCase {
    const char* name;
    const char* field;
    Mode mode;
    bool header;
};

// The rows draw the line between the two. A field of letters without digits is a header, with
// blanks, accents and punctuation allowed; one with a digit is not, and neither is one without
// letters. For a BIC, 8 or 11 letters can be a code, so "DEUTDEFF" is none, while "BIC SWIFT" and
// "Codice SWIFT", also 8 and 11 letters, are known by their words.
class Header : public testing::TestWithParam<HeaderCase> { };

TEST_P(Header, IsToldFromACode)
{
    EXPECT_EQ(LooksLikeHeader(GetParam().field, GetParam().mode), GetParam().header);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Cases, Header, testing::Values(
    HeaderCase{"IbanWord", "IBAN", Mode::Iban, true},
    HeaderCase{"WordsWithSpaces", "Codice IBAN del fornitore", Mode::Iban, true},
    HeaderCase{"WordsWithAccents", "Città e Università", Mode::Iban, true},
    HeaderCase{"WordsWithPunctuation", "c/c (n.)", Mode::Bban, true},
    HeaderCase{"AnIban", "IT60X0542811101000000123456", Mode::Iban, false},
    HeaderCase{"AnIbanInGroups", "IT60 X054 2811 1010 0000 0123 456", Mode::Iban, false},
    HeaderCase{"Numbers", "05428", Mode::Cin, false},
    HeaderCase{"WordAndNumber", "Conto 2", Mode::Iban, false},
    HeaderCase{"Empty", "", Mode::Iban, false},
    HeaderCase{"OnlyPunctuation", "--", Mode::Iban, false},
    HeaderCase{"BicOfEightLetters", "DEUTDEFF", Mode::Bic, false},
    HeaderCase{"BicOfElevenLetters", "DEUTDEFFXXX", Mode::Bic, false},
    HeaderCase{"BicOfElevenInLowerCase", "deutdeffxxx", Mode::Bic, false},
    HeaderCase{"BicWordOfNineLetters", "CODICEBIC", Mode::Bic, true},
    HeaderCase{"EightLettersAsAnIbanHeader", "FORNITOR", Mode::Iban, true},
    HeaderCase{"NoBreakSpacesAreNoWords", "\xC2\xA0 \xA0", Mode::Iban, false},
    HeaderCase{"BicNamedInElevenLetters", "Codice SWIFT", Mode::Bic, true},
    HeaderCase{"BicNamedInEightLetters", "BIC SWIFT", Mode::Bic, true},
    HeaderCase{"BicNamedSwiftFirst", "swift bic", Mode::Bic, true}
), CaseNames::ByName());
// clang-format on

// An account is taken as typed but for blanks and case: what pasting
// leaves around an IBAN ("IBAN", a label, quotes) is part of an account,
// which a CIN of what is left would not be.
struct CinCase {
    const char* name;
    const char* account;
    const char* cin; // "" when refused
    // The place of the character refused, counted from 1 in the account as typed. It is 0 when the
    // account is accepted, and also when no one character is at fault, as in the row TooLong.
    std::size_t position;
    const char* note;
};

class CinAccount : public testing::TestWithParam<CinCase> { };

TEST_P(CinAccount, IsTheAccountAsTyped)
{
    const CinCase& c = GetParam();
    Judge judge;
    Verdict v;
    // ABI and CAB are the same in each row, so the CIN depends on the account alone: "123456"
    // gives the same X as "000000123456", which shows that the zeros in front are put back before
    // the CIN is worked out.
    judge.Cin("05428", "11101", c.account, true, v);
    EXPECT_EQ(v.cin, c.cin);
    EXPECT_EQ(v.correct, *c.cin != '\0');
    EXPECT_EQ(v.position, c.position);
    EXPECT_EQ(v.Note(), c.note);
    if (v.correct) {
        // substr(4) takes off the country and the check digits: IT60X0542811101000000123456 leaves
        // X0542811101000000123456. CheckBBAN then judges the CIN by a way of its own, so that a
        // wrong letter in the table and in the Judge would not confirm each other.
        EXPECT_TRUE(BkUtils::CheckBBAN(v.iban.substr(4))) << v.iban;
    }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Cases, CinAccount, testing::Values(
    CinCase{"Plain", "000000123456", "X", 0, ""},
    CinCase{"ZerosPutBack", "123456", "X", 0, ""},
    CinCase{"BlanksAndCase", " 0000 0012 345a ", "R", 0, ""},
    CinCase{"GroupsWithHyphens", "000000-123456", "X", 0, ""},
    CinCase{"IbanIsPartOfTheAccount", "IBAN00012345", "V", 0, ""},
    CinCase{"IbanInLowerCase", "iban00012345", "V", 0, ""},
    CinCase{"LabelColonRefused", "IBAN:12345", "", 5, "carattere non ammesso ':' alla posizione 5 del conto"},
    CinCase{"QuoteRefused", "'12345'", "", 1, "carattere non ammesso ''' alla posizione 1 del conto"},
    CinCase{"GuillemetRefused", "12345\xAB", "", 6, "carattere non ammesso '\xC2\xAB' alla posizione 6 del conto"},
    CinCase{"TooLong", "0000001234567", "", 0, "il conto deve avere 12 caratteri, ne ha 13"}
), CaseNames::ByName());
// clang-format on

// Every reason the list checker gives, from the fault the check found: the
// window's (--come-finestra) and the registry's, each pinned to its words.
struct ReasonCase {
    const char* name;
    std::string text;
    // Chooses the check: Judge::Iban, which takes the text as it stands, or Judge::RegistryIban,
    // which accepts it with blanks, a label or hyphens. The grouped IBAN is in the table for both,
    // a wrong one for the first (a blank at position 5) and a correct one for the second.
    bool asWindow;
    std::string note;
};

class Reason : public testing::TestWithParam<ReasonCase> { };

TEST_P(Reason, ComesFromTheCheck)
{
    const ReasonCase& c = GetParam();
    Judge judge;
    Verdict v;
    if (c.asWindow)
        judge.Iban(c.text, v);
    else
        judge.RegistryIban(c.text, v);
    EXPECT_EQ(v.Note(), c.note);
    // The verdict is compared with the routine called directly, so a row needs only its words.
    // Whether the text is correct is not written in the row but asked of BkUtils.
    EXPECT_EQ(v.correct, c.asWindow ? BkUtils::CheckIBAN(c.text, {}) : BkUtils::CheckIbanRegistry(c.text).Correct());
}

// The warning as it stands before a reason, with the "; " that joins the two. WindowCorrectWarned
// writes the sentence out without it, since nothing follows the warning there.
const std::string Warning = "Lunghezza errata o Stato non presente nel controllo!!!; ";

// clang-format off
INSTANTIATE_TEST_SUITE_P(Cases, Reason, testing::Values(
    ReasonCase{"WindowCorrect", "IT60X0542811101000000123456", true, ""},
    ReasonCase{"WindowCorrectWarned", "CH9300762011623852957", true, "Lunghezza errata o Stato non presente nel controllo!!!"},
    ReasonCase{"WindowEmpty", "", true, Warning + "campo vuoto"},
    ReasonCase{"WindowTooShort", "IT6", true, Warning + "troppo corto (3 caratteri)"},
    ReasonCase{"WindowOneCharacter", "I", true, Warning + "troppo corto (1 carattere)"},
    ReasonCase{"WindowNotACountry", "1T60X0542811101000000123456", true, Warning + "non comincia con la sigla di un paese"},
    ReasonCase{"WindowNotDigits", "IT6OX0542811101000000123456", true, "le cifre di controllo non sono cifre"},
    ReasonCase{"WindowSpace", "IT60 X054 2811 1010 0000 0123 456", true, Warning + "spazio alla posizione 5"},
    ReasonCase{"WindowCharacter", "IT60X054-811101000000123456", true, "carattere non ammesso alla posizione 9"},
    ReasonCase{"WindowRange00", "IT00X0542811101000000123456", true, "cifre di controllo impossibili (00, 01 o 99)"},
    ReasonCase{"WindowRange01", "IT01X0542811101000000123456", true, "cifre di controllo impossibili (00, 01 o 99)"},
    ReasonCase{"WindowRange99Warned", "CH9900762011623852957", true, Warning + "cifre di controllo impossibili (00, 01 o 99)"},
    ReasonCase{"WindowCheckDigits", "IT61X0542811101000000123456", true, "cifre di controllo errate"},
    ReasonCase{"WindowCheckDigitsWarned", "CH9400762011623852957", true, Warning + "cifre di controllo errate"},
    ReasonCase{"RegistryCorrect", "IT60 X054 2811 1010 0000 0123 456", false, "Italia, area SEPA"},
    ReasonCase{"RegistryCorrectOutsideSepa", "TR330006100519786457841326", false, "Turchia, fuori dall'area SEPA"},
    ReasonCase{"RegistryCorrectInTheEpcSepaOnly", "AL47212110090000000235698741", false, "Albania, area SEPA"},
    ReasonCase{"RegistryEmpty", " \t", false, "campo vuoto"},
    ReasonCase{"RegistryNoBreakSpaceIsEmpty", "\xA0 \xA0", false, "campo vuoto"},
    ReasonCase{"RegistryLabelAlone", "IBAN", false, "manca l'IBAN: il campo ha solo un'etichetta o dei segni"},
    ReasonCase{"RegistryLabelInQuotesAlone", "\"IBAN:\" ", false, "manca l'IBAN: il campo ha solo un'etichetta o dei segni"},
    ReasonCase{"RegistryHyphenAlone", "-", false, "manca l'IBAN: il campo ha solo un'etichetta o dei segni"},
    ReasonCase{"RegistryTooShort", "I", false, "troppo corto (1 carattere)"},
    ReasonCase{"RegistryControlInCountryEscaped", "\x85T60X0542811101000000123456", false, "paese sconosciuto: \\xc2\\x85T"},
    ReasonCase{"RegistryUnknownCountry", "US12345678", false, "paese sconosciuto: US"},
    ReasonCase{"RegistryUnknownCountryShownAsUtf8", "\xE0T60", false, "paese sconosciuto: \xC3\xA0T"},
    ReasonCase{"RegistryLength", "IT60X054281110100000012345", false, "lunghezza 26: per l'Italia servono 27"},
    ReasonCase{"RegistryCharacterBeforeTheLength", "IT60/X0542811101000000123456", false, "carattere non ammesso '/' alla posizione 5"},
    ReasonCase{"RegistryCharacterBeforeTheClass", "IT60X05428111010000001234_6", false, "carattere non ammesso '_' alla posizione 26"},
    ReasonCase{"RegistryCharacterShownAsUtf8", "IT60X0542811101000000123456\xE8", false, "carattere non ammesso '\xC3\xA8' alla posizione 28"},
    ReasonCase{"RegistryPastedWithLabel", "IBAN: IT60 X054 2811 1010 0000 0123 456", false, "Italia, area SEPA"},
    ReasonCase{"RegistryPastedWithHyphens", "IT60-X054-2811-1010-0000-0123-456", false, "Italia, area SEPA"},
    ReasonCase{"RegistryPastedWithQuotesAndFullStop", "\"IT60X0542811101000000123456.\"", false, "Italia, area SEPA"},
    ReasonCase{"RegistryClass", "DE89370400440532O13000", false, "posizione 17: serve una cifra"},
    ReasonCase{"RegistryClassLetter", "IT6010542811101000000123456", false, "posizione 5: serve una lettera"},
    ReasonCase{"RegistryRange", "IT00X0542811101000000123456", false, "cifre di controllo impossibili (00, 01 o 99)"},
    ReasonCase{"RegistryRange01", "IT01X0542811101000000123456", false, "cifre di controllo impossibili (00, 01 o 99)"},
    ReasonCase{"RegistryCheckDigits", "IT61X0542811101000000123456", false, "cifre di controllo errate"},
    ReasonCase{"RegistryCin", "IT64V1749734306ZEGBYIL1IXW4", false, "CIN errato: per questo conto è E"},
    ReasonCase{"RegistryNational", "BE41539007547035", false, "cifre di controllo nazionali errate"},
    ReasonCase{"RegistryNationalWarned", "FI3679823415324729", false, "le cifre di controllo nazionali non tornano: per questa banca possono non valere; verifica con il beneficiario; Finlandia, area SEPA"},
    ReasonCase{"RegistryOutsideRegistry", "AO06 0044 0000 6729 5030 1010 2", false, "paese fuori dal registro IBAN di SWIFT: controllate solo lunghezza e cifre di controllo; Angola, fuori dall'area SEPA"},
    ReasonCase{"RegistryOutsideRegistryLength", "AO0600440000672950301010", false, "lunghezza 24: per l'Angola servono 25"},
    ReasonCase{"RegistryOutsideRegistryCheckDigits", "AO07004400006729503010102", false, "cifre di controllo errate"},
    ReasonCase{"RegistryAccountNumber", "CZ0401000000000000000000", false, "numero di conto impossibile: per la Cechia deve avere almeno due cifre diverse da zero"}
), CaseNames::ByName());
// clang-format on

// A BBAN field with nothing left once blanks, a label and marks are taken
// off is empty only when it held blanks alone.
TEST(Reason, OfANothingBbanSaysWhatTheFieldHeld)
{
    Judge judge;
    Verdict v;
    // A no-break space counts as a blank like the ordinary one, so this field is empty. The texts
    // in the loop below hold something that is taken off, and the note must say so instead of
    // calling them empty.
    judge.Bban(" \xA0", v);
    EXPECT_EQ(v.Note(), "campo vuoto");
    for (const char* text : {"IBAN", "-", "\"\""}) {
        // The same Verdict is passed to each call, so a note or a flag left over from the call
        // before would show here.
        judge.Bban(text, v);
        EXPECT_FALSE(v.correct) << text;
        EXPECT_EQ(v.Note(), "manca il BBAN: il campo ha solo un'etichetta o dei segni") << text;
    }
}

// A warned verdict is correct, says its warning alone beside the note, and
// is counted with the warnings; the others carry none.
TEST(Checker, CountsTheRegistrysWarningsWithTheOthers)
{
    Judge judge;
    Verdict v;
    const std::string_view national = "le cifre di controllo nazionali non tornano: per questa banca possono non "
                                      "valere; verifica con il beneficiario";
    const std::string_view outside
        = "paese fuori dal registro IBAN di SWIFT: controllate solo lunghezza e cifre di controllo";
    // The order matters because v is used again: the Italian and the Finnish IBAN without a
    // warning come after two warned ones, and must not keep their warning. The last one is wrong
    // for its account number, and being wrong is not being warned.
    for (const auto& [text, warning] : std::vector<std::pair<std::string, std::string_view>> {
             {"FI6879826661004681", national}, {"TG53TG0090604310346500400070", outside},
             {"IT60X0542811101000000123456", {}}, {"FI2112345600000785", {}}, {"CZ0401000000000000000000", {}}}) {
        judge.RegistryIban(text, v);
        EXPECT_EQ(v.warned, !warning.empty()) << text;
        EXPECT_EQ(v.warning, warning) << text;
        if (v.warned) {
            EXPECT_TRUE(v.correct) << text;
        }
    }

    Options options;
    // JSON is used because it gives the warning a key of its own, "avviso", where the other
    // formats join it to the note.
    options.format = Format::Json;
    MemorySink sink;
    {
        Output out(sink);
        Checker checker(options, out);
        MemorySource source("FI3679823415324729\nAO06004400006729503010102\nIT60X0542811101000000123456\n"
                            "CZ0401000000000000000000\n");
        EXPECT_TRUE(checker.Run(source, "standard input", ""));
        EXPECT_TRUE(out.Flush());
        const Totals t = checker.Counted();
        // A warned IBAN is counted twice over, as correct and as warned: the Finnish, the Angolan
        // and the Italian one make 3 correct, 2 of them with a warning, and the Czech one is the 1
        // wrong.
        EXPECT_EQ(t.correct, 3u);
        EXPECT_EQ(t.wrong, 1u);
        EXPECT_EQ(t.warned, 2u);
        EXPECT_EQ(checker.Summary(), "4 righe, 3 corrette, 1 errata, 2 con avviso");
    }
    // The closing quote and brace in the text looked for pin two things: that the warning is there
    // alone, without the country's note behind it, and that it is the last key of the object.
    EXPECT_NE(sink.text.find("\"avviso\":\"" + std::string(national) + "\"}"), std::string::npos) << sink.text;
    EXPECT_NE(sink.text.find("\"avviso\":\"" + std::string(outside) + "\"}"), std::string::npos) << sink.text;
    // Looks only from the Italian IBAN on, so at the last two lines, where the key must hold null
    // and not a text.
    EXPECT_EQ(sink.text.find("\"avviso\":\"", sink.text.find("IT60X")), std::string::npos) << sink.text;
}

// The checker's one flow from a memory source into a memory sink, as the
// web page runs it: the same lines as the program writes.
TEST(Checker, RunsFromMemoryToMemory)
{
    Options options;
    MemorySink sink;
    {
        Output out(sink);
        Checker checker(options, out);
        // Reads of five bytes, which end inside the IBANs, and three lines with different ends:
        // "\r\n", "\n" and none. The last one must be judged all the same.
        MemorySource source(
            "IT60 X054 2811 1010 0000 0123 456\r\nDE93814973559177B08672\nIT64V1749734306ZEGBYIL1IXW4", {5});
        EXPECT_TRUE(checker.Run(source, "standard input", ""));
        EXPECT_TRUE(out.Flush());
        const Totals t = checker.Counted();
        EXPECT_EQ(t.lines, 3u);
        EXPECT_EQ(t.correct, 1u);
        EXPECT_EQ(t.wrong, 2u);
    }
    EXPECT_EQ(sink.text,
        "1\tIT60 X054 2811 1010 0000 0123 456\tcorretto\tItalia, area SEPA\n"
        "2\tDE93814973559177B08672\terrato\tposizione 17: serve una cifra\n"
        "3\tIT64V1749734306ZEGBYIL1IXW4\terrato\tCIN errato: per questo conto è E\n");
}

// What one run writes in each format, from a Windows-1252 export with a
// header, a quoted line break, a wrong IBAN and a quote that never closes.
std::string Written(Format format, Totals& totals)
{
    Options options;
    options.format = format;
    options.column = 2;
    options.header = true;
    // The first and third fields are shown beside the second, which is judged. They come out in
    // this order, under the names the header gives them.
    options.shown = {1, 3};
    MemorySink sink;
    Output out(sink);
    Checker checker(options, out);
    MemorySource source("Fornitore;IBAN;ABI\r\n"
                        "Societ\xE0 \"Rossi\";IT60X0542811101000000123456;05428\r\n"
                        "\"Bianchi\nsrl\";IT60 X054 2811 1010 0000 0123 457;03069\r\n"
                        "\"Verdi;IT60X0542811101000000123456;1\r\n"
                        "Neri;IT60X0542811101000000123456;2\r\n");
    EXPECT_TRUE(checker.Run(source, "f.csv", ""));
    checker.Finish();
    // Here the sink is read while out still lives, so what out holds has to be flushed first, and
    // after Finish, so that whatever Finish writes is in it too.
    EXPECT_TRUE(out.Flush());
    totals = checker.Counted();
    return sink.text;
}

TEST(Checker, WritesCsvForASpreadsheet)
{
    Totals t;
    // A quote that never closes takes the rest of its line into the first field. No second field
    // is left to judge, so the text shown is the whole line, with its quote doubled, and the ABI
    // is empty. The break inside "Bianchi\nsrl" stays as it is within the quotes, while the rows
    // end with "\r\n".
    EXPECT_EQ(Written(Format::Csv, t),
        "\xEF\xBB\xBF\"riga\";\"testo\";\"esito\";\"Fornitore\";\"ABI\";\"nota\"\r\n"
        "2;\"IT60X0542811101000000123456\";\"corretto\";\"Societ\xC3\xA0 \"\"Rossi\"\"\";\"05428\";\"Italia, area "
        "SEPA\"\r\n"
        "3;\"IT60 X054 2811 1010 0000 0123 457\";\"errato\";\"Bianchi\nsrl\";\"03069\";\"cifre di controllo "
        "errate\"\r\n"
        "4;\"\"\"Verdi;IT60X0542811101000000123456;1\";\"errato\";\"Verdi;IT60X0542811101000000123456;1\";\"\";"
        "\"virgolette aperte alla riga 5 e mai chiuse\"\r\n"
        "5;\"IT60X0542811101000000123456\";\"corretto\";\"Neri\";\"2\";\"Italia, area SEPA\"\r\n");
    EXPECT_EQ(t.unclosed, 1u);
    // The record with the open quote is counted as wrong as well as unclosed: it and the IBAN with
    // wrong check digits make the 2.
    EXPECT_EQ(t.wrong, 2u);
}

// A format the program adds (the .xlsx writer, which the core library
// cannot link) is made by the factory the Checker is given: it gets the
// lines, can stop the run, and Finish hands it the counts and the summary
// and gives back its problem. Without one, that format is refused.
TEST(Checker, AnAddedWriterTakesItsFormatStopsTheRunAndEndsIt)
{
    // What the writer saw is kept outside it, since the writer is handed over in a unique_ptr and
    // the test has no hold on it afterwards. The Spy keeps a reference, so seen is declared before
    // the checker and outlives it.
    struct Seen {
        std::vector<std::string> lines;
        std::string summary;
        unsigned long long judged = 0;
    } seen;
    class Spy final : public LineWriter {
    public:
        explicit Spy(Seen& seen)
            : m_seen(seen)
        {
        }
        void BeginInput(std::string_view) override { }
        void Write(const JudgedLine& line) override
        {
            m_seen.lines.emplace_back(line.text);
            // Asks for the stop from inside the second Write. That line is still recorded and
            // counted, and the two after it in the source must not arrive.
            if (m_seen.lines.size() == 2)
                Stop();
        }
        WriteProblem Finish(const Totals& totals, std::string_view summary) override
        {
            m_seen.judged = totals.lines;
            m_seen.summary = summary;
            // A problem made up for the test, to see that both its parts come back unchanged from
            // Checker::Finish.
            return {"pieno", true};
        }

    private:
        Seen& m_seen;
    };
    Options options;
    options.format = Format::Xlsx;
    MemorySink sink;
    Output out(sink);
    const LineWriterFactory added
        = [&seen](const Options& o, Output&, const ListHeader&) -> std::unique_ptr<LineWriter> {
        // nullptr means that the factory does not make this format. The checker then turns to the
        // core's own writers, as the run in TSV below shows, and refuses the format only when
        // there is none there either.
        if (o.format != Format::Xlsx)
            return nullptr;
        return std::make_unique<Spy>(seen);
    };
    Checker checker(options, out, StandardError(), added);
    MemorySource source("IT60X0542811101000000123456\nx\nIT60X0542811101000000123456\ny\n");
    // Run gives true although the writer stopped it: a stop that was asked for is no failure of
    // the input, and is told by Stopped() instead.
    EXPECT_TRUE(checker.Run(source, "f", ""));
    EXPECT_TRUE(checker.Stopped());
    const WriteProblem problem = checker.Finish();
    EXPECT_EQ(seen.lines, (std::vector<std::string> {"IT60X0542811101000000123456", "x"}));
    EXPECT_EQ(seen.judged, 2u); // the flow stopped reading
    EXPECT_EQ(seen.summary, "2 righe, 1 corretta, 1 errata, 0 con avviso");
    EXPECT_EQ(problem.why, "pieno");
    EXPECT_TRUE(problem.usage);
    // The added writer did all the writing, so the checker must have put nothing of its own into
    // the output.
    EXPECT_TRUE(sink.text.empty());

    // The factory leaves the other formats to the core's own writers.
    options.format = Format::Tsv;
    MemorySink tsvSink;
    Output tsvOut(tsvSink);
    Checker tsv(options, tsvOut, StandardError(), added);
    MemorySource one("x\n");
    EXPECT_TRUE(tsv.Run(one, "f", ""));
    EXPECT_FALSE(tsv.Stopped());
    // A WriteProblem counts as true when there is one, so this says that the run ended without.
    EXPECT_FALSE(tsv.Finish());
    EXPECT_TRUE(tsvOut.Flush());
    EXPECT_EQ(tsvSink.text, "1\tx\terrato\ttroppo corto (1 carattere)\n");

    options.format = Format::Xlsx;
    // Without a factory the format is refused in the constructor, before an input is opened or a
    // line written.
    EXPECT_THROW(Checker(options, out), std::invalid_argument);
}

// A spreadsheet's empty row is ";;" in its CSV: skipped and counted with the
// blank lines, as the row it is, wherever its fields are quoted or blank.
TEST(Checker, SkipsRecordsWhoseFieldsAreAllBlank)
{
    Options options;
    options.column = 2;
    options.header = true;
    MemorySink sink;
    Output out(sink);
    Checker checker(options, out);
    // Records 2, 3 and 4 are blank in three ways: separators alone, quoted fields that are empty
    // or a blank, and blanks with no separator. They still take their numbers, so the next record
    // is 5. The last one has an empty first field but an "x" to judge, and must not be skipped.
    MemorySource source("Nome;IBAN\n;;\n\"\";\" \"\n \t\nRossi;IT60X0542811101000000123456\n;x\n");
    EXPECT_TRUE(checker.Run(source, "f.csv", ""));
    EXPECT_TRUE(out.Flush());
    EXPECT_EQ(sink.text,
        "5\tIT60X0542811101000000123456\tcorretto\tItalia, area SEPA\n6\tx\terrato\ttroppo corto (1 "
        "carattere)\n");
    // The three blank records are counted here, and the output has no line for them.
    EXPECT_EQ(checker.Counted().blank, 3u);
}

// The delimiter is chosen from the whole first record, however the reads
// bring it: a pipe that gives its first bytes alone gets the file's output.
TEST(Checker, ChoosesTheDelimiterFromTheWholeFirstRecordWhereverAReadEnds)
{
    // The header has one ';' and three ',', so the comma is right, but a first read of "Nome;x"
    // shows the ';' alone. With that one the field named IBAN would not be found.
    const std::string text = "Nome;x,IBAN,Note,z\nRossi;y,IT60X0542811101000000123456,a,b\n";
    // Filled by the first row of the loop, the one without chunks, and the measure for the others:
    // that row has to stay first.
    std::string first;
    // The header is 18 bytes and its line feed the 19th, so the last two rows end the first read
    // just after the line end and just before it. {6, 1} ends it after "Nome;x", {4} before the
    // first separator.
    for (const std::vector<std::size_t>& chunks :
        std::vector<std::vector<std::size_t>> {{}, {1}, {4}, {6, 1}, {2, 3, 5}, {19}, {18}}) {
        Options options;
        options.columnName = "IBAN";
        options.header = true;
        MemorySink sink;
        Output out(sink);
        Checker checker(options, out);
        MemorySource source(text, chunks);
        EXPECT_TRUE(checker.Run(source, "f.csv", ""));
        EXPECT_TRUE(out.Flush());
        if (chunks.empty()) {
            first = sink.text;
            EXPECT_EQ(first, "2\tIT60X0542811101000000123456\tcorretto\tItalia, area SEPA\n");
        }
        EXPECT_EQ(sink.text, first) << "reads of " << (chunks.empty() ? 0 : chunks[0]);
    }
}

// A JSON reader keeps one value a key: a repeated name, an unnamed column
// and a column named by a number each get a key of their own.
TEST(Checker, GivesEveryJsonFieldItsOwnKey)
{
    Options options;
    options.format = Format::Json;
    options.column = 2;
    options.header = true;
    // Each entry makes a key: column 1 is "Nome", column 3 repeats that name and gets its number
    // added, column 4 has no name and becomes "campo 4", column 5 is really called "2" and keeps
    // that, and column 1 asked for again is "Nome (colonna 1)".
    options.shown = {1, 3, 4, 5, 1};
    MemorySink sink;
    Output out(sink);
    Checker checker(options, out);
    MemorySource source("Nome;IBAN;Nome;;2\nRossi;IT60X0542811101000000123456;Mario;x;y\n");
    EXPECT_TRUE(checker.Run(source, "f.csv", ""));
    EXPECT_TRUE(out.Flush());
    EXPECT_NE(sink.text.find("\"campi\":{\"Nome\":\"Rossi\",\"Nome (colonna 3)\":\"Mario\",\"campo 4\":\"x\","
                             "\"2\":\"y\",\"Nome (colonna 1)\":\"Rossi\"}"),
        std::string::npos)
        << sink.text;
}

TEST(Checker, WritesAJsonObjectALine)
{
    Totals t;
    // A wrong line has its reason in "motivo" and a correct one its note in "nota", the other
    // being null. For the record with the open quote "ABI" is null and not "", because the record
    // has no third field.
    EXPECT_EQ(Written(Format::Json, t),
        "{\"riga\":2,\"testo\":\"IT60X0542811101000000123456\",\"esito\":\"corretto\",\"motivo\":null,"
        "\"posizione\":null,\"paese\":\"IT\",\"nota\":\"Italia, area "
        "SEPA\",\"avviso\":null,\"campi\":{\"Fornitore\":\"Societ\xC3\xA0 "
        "\\\"Rossi\\\"\",\"ABI\":\"05428\"}}\n"
        "{\"riga\":3,\"testo\":\"IT60 X054 2811 1010 0000 0123 457\",\"esito\":\"errato\",\"motivo\":\"cifre di "
        "controllo "
        "errate\",\"posizione\":null,\"paese\":null,\"nota\":null,\"avviso\":null,\"campi\":{\"Fornitore\":"
        "\"Bianchi\\nsrl\","
        "\"ABI\":\"03069\"}}\n"
        "{\"riga\":4,\"testo\":\"\\\"Verdi;IT60X0542811101000000123456;1\",\"esito\":\"errato\",\"motivo\":"
        "\"virgolette aperte alla riga 5 e mai "
        "chiuse\",\"posizione\":null,\"paese\":null,\"nota\":null,\"avviso\":null,\"campi\":{"
        "\"Fornitore\":\"Verdi;IT60X0542811101000000123456;1\",\"ABI\":null}}\n"
        "{\"riga\":5,\"testo\":\"IT60X0542811101000000123456\",\"esito\":\"corretto\",\"motivo\":null,"
        "\"posizione\":null,\"paese\":\"IT\",\"nota\":\"Italia, area "
        "SEPA\",\"avviso\":null,\"campi\":{\"Fornitore\":\"Neri\",\"ABI\":"
        "\"2\"}}\n");
}

TEST(Checker, JsonGivesThePositionOfTheWrongCharacter)
{
    Options options;
    options.format = Format::Json;
    MemorySink sink;
    {
        // This block has no Flush: the text is compared after it, when out has gone and has handed
        // over what it still held.
        Output out(sink);
        Checker checker(options, out);
        MemorySource source("IT60X05428111010000001234#6\n");
        EXPECT_TRUE(checker.Run(source, "standard input", ""));
    }
    // The '#' is the 26th character: IT60X, 05428 and 11101 are 15, and 0000001234 brings them to
    // 25. The position is in the reason's words and again as a number, for a program that wants to
    // point at it.
    EXPECT_EQ(sink.text,
        "{\"riga\":1,\"testo\":\"IT60X05428111010000001234#6\",\"esito\":\"errato\",\"motivo\":\"carattere non "
        "ammesso '#' alla posizione 26\",\"posizione\":26,\"paese\":null,\"nota\":null,\"avviso\":null}\n");
}

// What every writer makes of the same judged lines: several inputs (their
// names in the file field, as typed), cin --iban, unnamed --mostra fields,
// suggestions, a 4-byte UTF-8 character, a column found by a name with
// blanks around it. Each row gives the whole output of each format.
struct WriterCase {
    const char* name;
    // The words go through ParseCommandLine like typed ones, so a row tests the options and the
    // writers together. The format is not among them, since WrittenBy adds it.
    std::vector<std::string> arguments; // the command line after "rarerada-check"
    // Each input: its name (as the file field shows it) and its bytes.
    std::vector<std::pair<std::string, std::string>> inputs;
    const char* tsv;
    const char* csv;
    const char* json;
    // The size of each read of an input: the delimiter is chosen from the
    // first one.
    std::size_t read = 7;
};

class Writers : public testing::TestWithParam<WriterCase> { };

// The output of one run in format over the inputs of c.
std::string WrittenBy(const WriterCase& c, const char* format)
{
    Options options;
    std::vector<std::string> words = c.arguments;
    // Put in before the pointers are taken below, since growing the vector would move the strings
    // and leave argv pointing at their old places.
    words.insert(words.end(), {"--formato", format});
    std::vector<char*> argv = {const_cast<char*>("rarerada-check")};
    for (std::string& w : words)
        argv.push_back(w.data());
    // The names of the inputs follow the options as operands. Nothing is opened by them: the bytes
    // come from the row, and the name is handed to Run as a label.
    for (const auto& input : c.inputs)
        argv.push_back(const_cast<char*>(input.first.c_str()));
    // -1 is the parser's word for going on with the run; the command lines it refuses give 2, as
    // the test at the end of the file shows.
    EXPECT_EQ(ParseCommandLine(static_cast<int>(argv.size()), argv.data(), options), -1);
    MemorySink sink;
    {
        Output out(sink);
        Checker checker(options, out);
        // One checker takes the inputs in turn, as the program does with several files. The line
        // numbers start again at 1 for each, and the header of the CSV is written once.
        for (const auto& [name, bytes] : c.inputs) {
            MemorySource source(bytes, {c.read});
            // The last argument is what the output shows as the file. With a single input it is
            // empty, and the output then has no file field.
            checker.Run(source, name, c.inputs.size() > 1 ? name : "");
        }
        checker.Finish();
    }
    return sink.text;
}

TEST_P(Writers, WriteTheSameLinesInEachFormat)
{
    const WriterCase& c = GetParam();
    // Each format is a run of its own from the same row, with its own options and checker, so that
    // nothing carries over from one writer to the next.
    EXPECT_EQ(WrittenBy(c, "tsv"), c.tsv);
    EXPECT_EQ(WrittenBy(c, "csv"), c.csv);
    EXPECT_EQ(WrittenBy(c, "json"), c.json);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Cases, Writers, testing::Values(
    WriterCase{"SeveralInputs", {"iban"},
        {{"uno.txt", "IT60X0542811101000000123456\nIT60X0542811101000000123457\n"},
         {"dir\\due\t=1.txt", "GB29NWBK60161331926819\r\n"}},
        
            "uno.txt:1\tIT60X0542811101000000123456\tcorretto\tItalia, area SEPA\n"
            "uno.txt:2\tIT60X0542811101000000123457\terrato\tcifre di controllo errate\n"
            "dir\\\\due\\t=1.txt:1\tGB29NWBK60161331926819\tcorretto\tRegno Unito, area SEPA\n", 
            "\xEF""\xBB""\xBF""\"file\";\"riga\";\"testo\";\"esito\";\"nota\"\r\n"
            "\"uno.txt\";1;\"IT60X0542811101000000123456\";\"corretto\";\"Italia, area SEPA\"\r\n"
            "\"uno.txt\";2;\"IT60X0542811101000000123457\";\"errato\";\"cifre di controllo errate\"\r\n"
            "\"dir\\due\t=1.txt\";1;\"GB29NWBK60161331926819\";\"corretto\";\"Regno Unito, area SEPA\"\r\n", 
            "{\"file\":\"uno.txt\",\"riga\":1,\"testo\":\"IT60X0542811101000000123456\",\"esito\":\"corretto\",\"motivo\":null,\"posizione\":null,\"paese\":\"IT\",\"nota\":\"Italia, area SEPA\",\"avviso\":null}\n"
            "{\"file\":\"uno.txt\",\"riga\":2,\"testo\":\"IT60X0542811101000000123457\",\"esito\":\"errato\",\"motivo\":\"cifre di controllo errate\",\"posizione\":null,\"paese\":null,\"nota\":null,\"avviso\":null}\n"
            "{\"file\":\"dir\\\\due\\t=1.txt\",\"riga\":1,\"testo\":\"GB29NWBK60161331926819\",\"esito\":\"corretto\",\"motivo\":null,\"posizione\":null,\"paese\":\"GB\",\"nota\":\"Regno Unito, area SEPA\",\"avviso\":null}\n"},
    WriterCase{"CinComposesTheIban", {"cin", "--iban"},
        {{"c.txt", "05428 11101 123456\n03069 1234567 ABC\n"}},
        
            "1\t05428 11101 123456\tcorretto\tX\tIT60X0542811101000000123456\n"
            "2\t03069 1234567 ABC\terrato\til CAB ha 7 cifre (al massimo 5)\t\n", 
            "\xEF""\xBB""\xBF""\"riga\";\"testo\";\"esito\";\"CIN o motivo\";\"iban\"\r\n"
            "1;\"05428 11101 123456\";\"corretto\";\"X\";\"IT60X0542811101000000123456\"\r\n"
            "2;\"03069 1234567 ABC\";\"errato\";\"il CAB ha 7 cifre (al massimo 5)\";\"\"\r\n", 
            "{\"riga\":1,\"testo\":\"05428 11101 123456\",\"esito\":\"corretto\",\"motivo\":null,\"posizione\":null,\"paese\":null,\"nota\":null,\"avviso\":null,\"cin\":\"X\",\"iban\":\"IT60X0542811101000000123456\"}\n"
            "{\"riga\":2,\"testo\":\"03069 1234567 ABC\",\"esito\":\"errato\",\"motivo\":\"il CAB ha 7 cifre (al massimo 5)\",\"posizione\":null,\"paese\":null,\"nota\":null,\"avviso\":null,\"cin\":null,\"iban\":null}\n"},
    WriterCase{"UnnamedShownFields", {"iban", "--colonna", "2", "--mostra", "1", "--mostra", "3", "--intestazione",
        "--separatore", ";"},
        {{"f.csv", "Nome;IBAN;\nRossi;IT60X0542811101000000123456;x\nBianchi;IT60X0542811101000000123457\n"}},
        
            "2\tIT60X0542811101000000123456\tcorretto\tRossi\tx\tItalia, area SEPA\n"
            "3\tIT60X0542811101000000123457\terrato\tBianchi\t\tcifre di controllo errate\n", 
            "\xEF""\xBB""\xBF""\"riga\";\"testo\";\"esito\";\"Nome\";\"campo 3\";\"nota\"\r\n"
            "2;\"IT60X0542811101000000123456\";\"corretto\";\"Rossi\";\"x\";\"Italia, area SEPA\"\r\n"
            "3;\"IT60X0542811101000000123457\";\"errato\";\"Bianchi\";\"\";\"cifre di controllo errate\"\r\n", 
            "{\"riga\":2,\"testo\":\"IT60X0542811101000000123456\",\"esito\":\"corretto\",\"motivo\":null,\"posizione\":null,\"paese\":\"IT\",\"nota\":\"Italia, area SEPA\",\"avviso\":null,\"campi\":{\"Nome\":\"Rossi\",\"campo 3\":\"x\"}}\n"
            "{\"riga\":3,\"testo\":\"IT60X0542811101000000123457\",\"esito\":\"errato\",\"motivo\":\"cifre di controllo errate\",\"posizione\":null,\"paese\":null,\"nota\":null,\"avviso\":null,\"campi\":{\"Nome\":\"Bianchi\",\"campo 3\":null}}\n"},
    WriterCase{"Suggestions", {"iban", "--suggerisci"},
        {{"s.txt", "IT60X0542811101000000124356\nDE88370400440532013000\nIT60X0542811101000999123457\n"}},
        
            "1\tIT60X0542811101000000124356\terrato\tcifre di controllo errate; forse intendevi: IT60X0542811101000000123456 (scambio 24-25)\n"
            "2\tDE88370400440532013000\terrato\tcifre di controllo errate; forse intendevi, tra 4 possibili: DE88370800440532013000 (posizione 8: 8 invece di 4), DE88370400440532033000 (posizione 18: 3 invece di 1), DE88370400440532013600 (posizione 20: 6 invece di 0), DE89370400440532013000 (posizione 4: 9 invece di 8; cambia solo le cifre di controllo: ricontrolla il conto)\n"
            "3\tIT60X0542811101000999123457\terrato\tcifre di controllo errate; nessun IBAN corretto a un solo errore di distanza\n", 
            "\xEF""\xBB""\xBF""\"riga\";\"testo\";\"esito\";\"nota\"\r\n"
            "1;\"IT60X0542811101000000124356\";\"errato\";\"cifre di controllo errate; forse intendevi: IT60X0542811101000000123456 (scambio 24-25)\"\r\n"
            "2;\"DE88370400440532013000\";\"errato\";\"cifre di controllo errate; forse intendevi, tra 4 possibili: DE88370800440532013000 (posizione 8: 8 invece di 4), DE88370400440532033000 (posizione 18: 3 invece di 1), DE88370400440532013600 (posizione 20: 6 invece di 0), DE89370400440532013000 (posizione 4: 9 invece di 8; cambia solo le cifre di controllo: ricontrolla il conto)\"\r\n"
            "3;\"IT60X0542811101000999123457\";\"errato\";\"cifre di controllo errate; nessun IBAN corretto a un solo errore di distanza\"\r\n", 
            "{\"riga\":1,\"testo\":\"IT60X0542811101000000124356\",\"esito\":\"errato\",\"motivo\":\"cifre di controllo errate\",\"posizione\":null,\"paese\":null,\"nota\":null,\"avviso\":null,\"possibili\":1,\"suggerimenti\":[{\"testo\":\"IT60X0542811101000000123456\",\"modifica\":\"scambio 24-25\",\"posizione\":24,\"solo_cifre_di_controllo\":false}]}\n"
            "{\"riga\":2,\"testo\":\"DE88370400440532013000\",\"esito\":\"errato\",\"motivo\":\"cifre di controllo errate\",\"posizione\":null,\"paese\":null,\"nota\":null,\"avviso\":null,\"possibili\":4,\"suggerimenti\":[{\"testo\":\"DE88370800440532013000\",\"modifica\":\"posizione 8: 8 invece di 4\",\"posizione\":8,\"solo_cifre_di_controllo\":false},{\"testo\":\"DE88370400440532033000\",\"modifica\":\"posizione 18: 3 invece di 1\",\"posizione\":18,\"solo_cifre_di_controllo\":false},{\"testo\":\"DE88370400440532013600\",\"modifica\":\"posizione 20: 6 invece di 0\",\"posizione\":20,\"solo_cifre_di_controllo\":false},{\"testo\":\"DE89370400440532013000\",\"modifica\":\"posizione 4: 9 invece di 8; cambia solo le cifre di controllo: ricontrolla il conto\",\"posizione\":4,\"solo_cifre_di_controllo\":true}]}\n"
            "{\"riga\":3,\"testo\":\"IT60X0542811101000999123457\",\"esito\":\"errato\",\"motivo\":\"cifre di controllo errate\",\"posizione\":null,\"paese\":null,\"nota\":null,\"avviso\":null,\"possibili\":0,\"suggerimenti\":[]}\n"},
    WriterCase{"FourByteCharacters", {"iban", "--colonna", "2", "--mostra", "1", "--separatore", ";"},
        {{"u.csv", "Caff\xC3\xA8 \xF0\x9F\x98\x80 \xE2\x98\x95;IT60X0542811101000000123456\n"
                   "\xF0\x9F\x8F\xA6;IT60\xF0\x9F\x98\x80X0542811101000000123456\n"}},
        
            "1\tIT60X0542811101000000123456\tcorretto\tCaff\xC3""\xA8"" \xF0""\x9F""\x98""\x80"" \xE2""\x98""\x95""\tItalia, area SEPA\n"
            "2\tIT60\xF0""\x9F""\x98""\x80""X0542811101000000123456\terrato\t\xF0""\x9F""\x8F""\xA6""\tcarattere non ammesso '?' alla posizione 5\n", 
            "\xEF""\xBB""\xBF""\"riga\";\"testo\";\"esito\";\"campo 1\";\"nota\"\r\n"
            "1;\"IT60X0542811101000000123456\";\"corretto\";\"Caff\xC3""\xA8"" \xF0""\x9F""\x98""\x80"" \xE2""\x98""\x95""\";\"Italia, area SEPA\"\r\n"
            "2;\"IT60\xF0""\x9F""\x98""\x80""X0542811101000000123456\";\"errato\";\"\xF0""\x9F""\x8F""\xA6""\";\"carattere non ammesso '?' alla posizione 5\"\r\n", 
            "{\"riga\":1,\"testo\":\"IT60X0542811101000000123456\",\"esito\":\"corretto\",\"motivo\":null,\"posizione\":null,\"paese\":\"IT\",\"nota\":\"Italia, area SEPA\",\"avviso\":null,\"campi\":{\"1\":\"Caff\xC3""\xA8"" \xF0""\x9F""\x98""\x80"" \xE2""\x98""\x95""\"}}\n"
            "{\"riga\":2,\"testo\":\"IT60\xF0""\x9F""\x98""\x80""X0542811101000000123456\",\"esito\":\"errato\",\"motivo\":\"carattere non ammesso '?' alla posizione 5\",\"posizione\":5,\"paese\":null,\"nota\":null,\"avviso\":null,\"campi\":{\"1\":\"\xF0""\x9F""\x8F""\xA6""\"}}\n"},
    WriterCase{"ColumnNamedWithBlanksAround", {"iban", "--colonna", " iban ", "--mostra", "2", "--separatore", ";"},
        {{"n.csv", "  IBAN  ;Nome\nIT60X0542811101000000123456;Rossi\n"}},
        
            "2\tIT60X0542811101000000123456\tcorretto\tRossi\tItalia, area SEPA\n", 
            "\xEF""\xBB""\xBF""\"riga\";\"testo\";\"esito\";\"Nome\";\"nota\"\r\n"
            "2;\"IT60X0542811101000000123456\";\"corretto\";\"Rossi\";\"Italia, area SEPA\"\r\n", 
            "{\"riga\":2,\"testo\":\"IT60X0542811101000000123456\",\"esito\":\"corretto\",\"motivo\":null,\"posizione\":null,\"paese\":\"IT\",\"nota\":\"Italia, area SEPA\",\"avviso\":null,\"campi\":{\"Nome\":\"Rossi\"}}\n"},
    // A quote inside a field is text to the delimiter's choice as to the
    // reader: ";" splits the header in four, "," in three.
    WriterCase{"DelimiterChosenPastAQuoteInAField", {"iban", "--colonna", "IBAN"},
        {{"q.csv", "Nome, cognome, titolo;Schermo 24\";IBAN;Note\nRossi, Mario, dott.;no;IT60X0542811101000000123456;x\n"}},
        "2\tIT60X0542811101000000123456\tcorretto\tItalia, area SEPA\n",
        "\xEF\xBB\xBF\"riga\";\"testo\";\"esito\";\"nota\"\r\n"
        "2;\"IT60X0542811101000000123456\";\"corretto\";\"Italia, area SEPA\"\r\n",
        "{\"riga\":2,\"testo\":\"IT60X0542811101000000123456\",\"esito\":\"corretto\",\"motivo\":null,"
        "\"posizione\":null,\"paese\":\"IT\",\"nota\":\"Italia, area SEPA\",\"avviso\":null}\n", 4096}
), CaseNames::ByName());
// clang-format on

// The text of "key":"..." in a JSON line, empty when its value is null.
std::string JsonValue(const std::string& line, const std::string& key)
{
    // The start includes the quote that opens the value, so a null, which has none, is not found
    // and gives an empty text.
    const std::string start = "\"" + key + "\":\"";
    const std::size_t at = line.find(start);
    if (at == std::string::npos)
        return {};
    const std::size_t from = at + start.size();
    // The value ends at the next quote, which holds for the notes read here. A value with an
    // escaped quote in it would be cut short at that quote.
    return line.substr(from, line.find('"', from) - from);
}

// Each JSON line's note is its own, as the TSV line says it, over a list
// whose notes take turns: every registry country's example (its country's
// note), each with its check digits broken (two reasons), and each again.
TEST(Writers, GiveEachJsonLineItsOwnNote)
{
    std::string list;
    // The first and last rounds take the examples as they are, the middle one with a wrong check
    // digit. A note kept from the line before, or from the same country two rounds earlier under
    // another verdict, would not match its TSV line.
    for (int round = 0; round < 3; ++round) {
        for (const BkUtils::IbanCountry& country : BkUtils::IbanRegistryTable) {
            std::string iban(country.example);
            // Character 3 is the second check digit: 60 becomes 61, and 89 becomes 80. The check
            // digits move by 1 or by 9, which can never make up the 97 of the check, so each IBAN
            // is sure to turn wrong.
            if (round == 1)
                iban[3] = iban[3] == '9' ? '0' : static_cast<char>(iban[3] + 1);
            list += iban + '\n';
        }
    }
    const WriterCase c {"Notes", {"iban"}, {{"", list}}, "", "", "", 4096};
    std::istringstream tsv(WrittenBy(c, "tsv")), json(WrittenBy(c, "json"));
    std::size_t lines = 0, notes = 0;
    // The two outputs are read in step, and the loop ends with the shorter one. The count of lines
    // after it shows that neither stopped early.
    for (std::string t, j; std::getline(tsv, t) && std::getline(json, j); ++lines) {
        // The note is the last field of a TSV line, so what follows the last tab is the whole of
        // it.
        const std::string note = t.substr(t.rfind('\t') + 1);
        // The verdict in the TSV line says under which key the JSON has its words: "nota" for a
        // correct line, "motivo" for a wrong one.
        const std::string said = JsonValue(j, t.find("\tcorretto\t") != std::string::npos ? "nota" : "motivo");
        EXPECT_EQ(said, note) << j;
        notes += !note.empty();
    }
    EXPECT_EQ(lines, 3 * BkUtils::IbanRegistryTable.size());
    // No note may be empty. JsonValue gives an empty text for a null, so two empty ones would have
    // agreed above without proving anything.
    EXPECT_EQ(notes, lines);
}

// What --suggerisci adds to a reason, for each kind of edit and count.
TEST(Suggestions, SayTheEditInItalian)
{
    const auto words = [](const char* text) { return SuggestionWords(BkUtils::SuggestIbans(text)); };
    EXPECT_EQ(words("IT60X0542811101000000124356"), "; forse intendevi: IT60X0542811101000000123456 (scambio 24-25)");
    EXPECT_EQ(words("IT60X054281110100000O123456"),
        "; forse intendevi: IT60X0542811101000000123456 (posizione 21: 0 invece di O)");
    // The missing 0 could go at several places in the run of zeros; the position told is the
    // first, 16, where the account begins after the 15 characters of IT60X, 05428 and 11101.
    EXPECT_EQ(
        words("IT60X054281110100000123456"), "; forse intendevi: IT60X0542811101000000123456 (posizione 16: manca 0)");
    EXPECT_EQ(words("DE893704004405320130000"), "; forse intendevi: DE89370400440532013000 (posizione 20: 0 in più)");
    // The candidate that changes only the check digits comes last and carries its own advice: it
    // would make an IBAN out of whatever account was typed, so it says nothing about the account
    // being right.
    EXPECT_EQ(words("DE88370400440532013000"),
        "; forse intendevi, tra 4 possibili: DE88370800440532013000 (posizione 8: 8 invece di 4), "
        "DE88370400440532033000 (posizione 18: 3 invece di 1), DE88370400440532013600 (posizione 20: 6 invece di "
        "0), DE89370400440532013000 (posizione 4: 9 invece di 8; cambia solo le cifre di controllo: ricontrolla il "
        "conto)");
    EXPECT_EQ(words("IT60X0542811101000999123457"), "; nessun IBAN corretto a un solo errore di distanza");
    // Check digits that agree with a wrong CIN: the CIN made anew for the
    // account as written, said to be no correction.
    EXPECT_EQ(words("IT64Y0542811101000000123456"),
        "; forse intendevi: IT60X0542811101000000123456 (posizione 5: X invece di Y e cifre di controllo 60 "
        "ricalcolate; cambia il CIN, la lettera di controllo del conto: ricontrolla ABI, CAB e conto)");

    // Past five, the five most likely; past twenty, none.
    BkUtils::IbanSuggestions many = BkUtils::SuggestIbans("DE88370400440532013000");
    // The count is set by hand while the list keeps its four candidates, which shows that the
    // words go by total. 7 is past five, so the sentence says that these are the most likely.
    many.total = 7;
    // rfind with the position 0 can only find the text at the very start, so a result of 0 means
    // that the sentence begins with it. The rest of the list is not pinned here.
    EXPECT_EQ(
        SuggestionWords(many).rfind("; forse intendevi, tra 7 possibili, i più probabili: DE88370800440532013000", 0),
        0u);
    // 21 is the first count past the limit of twenty. The candidates still in the list must not be
    // shown then.
    many.total = 21;
    EXPECT_EQ(SuggestionWords(many), "; troppi IBAN possibili: ricontrolla tutto il codice");
}

// A CIN made anew carries its own key in JSON, true; every other candidate
// is written as before, without it.
TEST(Suggestions, MarkACinMadeAnewInJson)
{
    const auto json = [](const char* text) {
        const BkUtils::IbanSuggestions s = BkUtils::SuggestIbans(text);
        std::string out;
        AppendSuggestionsJson(out, &s);
        return out;
    };
    // Two ways to mend the same IBAN: the digit 0 for a letter E inside the account, or a new CIN
    // and new check digits that keep the E. Only the second has "cambia_cin", and its
    // "solo_cifre_di_controllo" is false, since the letter changes along with them.
    EXPECT_EQ(json("IT60X05428111010E0000123456"),
        "[{\"testo\":\"IT60X0542811101000000123456\",\"modifica\":\"posizione 17: 0 invece di E\",\"posizione\":17,"
        "\"solo_cifre_di_controllo\":false},{\"testo\":\"IT53B05428111010E0000123456\",\"modifica\":\"posizione 5: B "
        "invece di X e cifre di controllo 53 ricalcolate; cambia il CIN, la lettera di controllo del conto: "
        "ricontrolla ABI, CAB e conto\",\"posizione\":5,\"solo_cifre_di_controllo\":false,\"cambia_cin\":true}]");
    // The opposite case: only the check digits change, so that key is true and "cambia_cin" is
    // missing, not false.
    EXPECT_EQ(json("IT61X0542811101000000123456"),
        "[{\"testo\":\"IT60X0542811101000000123456\",\"modifica\":\"posizione 4: 0 invece di 1; cambia solo le cifre "
        "di controllo: ricontrolla il conto\",\"posizione\":4,\"solo_cifre_di_controllo\":true}]");
}

// The column found when none is given: by the header's names (Italian and
// English, accents and case aside), else by what the first records hold;
// the message says which, how, and any other that could be it.
struct ColumnsCase {
    const char* name;
    std::vector<std::string> records; // fields split at ";"
    Mode mode;
    HeaderRule rule;
    ColumnChoice::How how;
    bool header;
    // Counted from 1. For a CIN there are three, in the order ABI, CAB, account, and they need not
    // stand side by side: CinNumeroContoApart has 1, 3 and 4. The list is empty when no column was
    // chosen and when the input has only one.
    std::vector<int> columns;
    // Another column that could have been the one, or 0. With the names "IBAN fornitore" and
    // "IBAN" the exact name wins as column 3 and 2 is told here; with "IBAN 1" and "IBAN 2" the
    // first wins and 3 is told.
    int other;
    const char* message; // "" when left to the test of the words below
};

class Columns : public testing::TestWithParam<ColumnsCase> { };

TEST_P(Columns, AreFoundByNameOrContent)
{
    const ColumnsCase& c = GetParam();
    std::vector<std::vector<std::string>> records;
    for (const std::string& line : c.records) {
        records.emplace_back();
        // A plain split at ";", without quotes, which is enough for these rows. It keeps empty
        // fields: "a;" gives "a" and an empty one, and an empty line gives a single empty field.
        for (std::size_t from = 0;;) {
            const std::size_t end = line.find(';', from);
            // On the last field end is npos, and npos - from is still more than what is left, so
            // substr takes the rest of the line.
            records.back().push_back(line.substr(from, end - from));
            if (end == std::string::npos)
                break;
            from = end + 1;
        }
    }
    const ColumnChoice choice = ChooseColumns(records, c.mode, c.rule);
    EXPECT_EQ(choice.how, c.how);
    EXPECT_EQ(choice.header, c.header);
    EXPECT_EQ(choice.columns, c.columns);
    EXPECT_EQ(choice.other, c.other);
    if (*c.message != '\0') {
        EXPECT_EQ(choice.message, c.message);
    }
    // The message is missing just when there is a single column, where nothing was chosen and
    // there is nothing to tell. A search that found no column does have one.
    EXPECT_EQ(choice.message.empty(), c.how == ColumnChoice::How::Single);
}

const std::string Iban = "IT60X0542811101000000123456";
const char* const Another = "; per sceglierne un'altra: --colonna N o --colonna NOME";
const char* const AnotherCin
    = "; per sceglierne altre: --colonna N o --colonna NOME, quella dell'ABI, seguita da CAB e "
      "conto";

// clang-format off
INSTANTIATE_TEST_SUITE_P(Cases, Columns, testing::Values(
    ColumnsCase{"ItalianHeader", {"Ragione sociale;P.IVA;IBAN;Importo", "Rossi;01234567890;" + Iban + ";100"},
                Mode::Iban, HeaderRule::Detect, ColumnChoice::How::Header, true, {3}, 0, ""},
    ColumnsCase{"EnglishWords", {"Supplier;IBAN code;Amount", "Smith;" + Iban + ";1"},
                Mode::Iban, HeaderRule::Detect, ColumnChoice::How::Header, true, {2}, 0, ""},
    ColumnsCase{"AccentsAndCase", {"Società;Codice Iban;Città", "Rossi;" + Iban + ";Roma"},
                Mode::Iban, HeaderRule::Detect, ColumnChoice::How::Header, true, {2}, 0, ""},
    ColumnsCase{"TwoIbanColumnsTheExactName", {"Nome;IBAN fornitore;IBAN", "Rossi;" + Iban + ";" + Iban},
                Mode::Iban, HeaderRule::Detect, ColumnChoice::How::Header, true, {3}, 2, ""},
    ColumnsCase{"TwoEqualNamesTheFirst", {"Nome;IBAN 1;IBAN 2", "Rossi;" + Iban + ";" + Iban},
                Mode::Iban, HeaderRule::Detect, ColumnChoice::How::Header, true, {2}, 3, ""},
    ColumnsCase{"NoNameSoTheContent", {"Nome;Coordinate;Note", "Rossi;" + Iban + ";x", "Bianchi;DE89370400440532013000;y"},
                Mode::Iban, HeaderRule::Detect, ColumnChoice::How::Content, true, {2}, 0, ""},
    ColumnsCase{"HeaderlessByContent", {"Rossi;IT60 X054 2811 1010 0000 0123 457;x", "Bianchi;" + Iban + ";y"},
                Mode::Iban, HeaderRule::Detect, ColumnChoice::How::Content, false, {2}, 0, ""},
    ColumnsCase{"NoCandidate", {"Nome;Città", "Rossi;Roma"},
                Mode::Iban, HeaderRule::Detect, ColumnChoice::How::None, true, {}, 0,
                "nessuna colonna sembra di IBAN, né per il nome né per ciò che contiene: sceglila con --colonna N o "
                "--colonna NOME"},
    ColumnsCase{"OneColumn", {Iban, "DE89370400440532013000"},
                Mode::Iban, HeaderRule::Detect, ColumnChoice::How::Single, false, {}, 0, ""},
    ColumnsCase{"OneColumnHeaderLeftToTheChecker", {"IBAN", Iban},
                Mode::Iban, HeaderRule::Detect, ColumnChoice::How::Single, false, {}, 0, ""},
    ColumnsCase{"BicBySwift", {"Banca;BIC/SWIFT", "Intesa;BCITITMM"},
                Mode::Bic, HeaderRule::Detect, ColumnChoice::How::Header, true, {2}, 0, ""},
    ColumnsCase{"BicByCodiceSwift", {"Banca;Codice SWIFT", "Intesa;BCITITMM"},
                Mode::Bic, HeaderRule::Detect, ColumnChoice::How::Header, true, {2}, 0, ""},
    ColumnsCase{"BicBySwiftBic", {"Banca;BIC SWIFT;Paese", "Intesa;BCITITMM;Italia", "UniCredit;UNCRITMMXXX;Italia"},
                Mode::Bic, HeaderRule::Detect, ColumnChoice::How::Header, true, {2}, 0, ""},
    ColumnsCase{"CinByNames", {"Nome;ABI;CAB;C/C", "Rossi;05428;11101;123456"},
                Mode::Cin, HeaderRule::Detect, ColumnChoice::How::Header, true, {2, 3, 4}, 0, ""},
    ColumnsCase{"CinNumeroContoApart", {"ABI;Ragione sociale;CAB;Numero conto", "05428;Rossi;11101;123456"},
                Mode::Cin, HeaderRule::Detect, ColumnChoice::How::Header, true, {1, 3, 4}, 0, ""},
    ColumnsCase{"CinByContent", {"Rossi;5428;11101;000000123456", "Bianchi;3069;1600;1000X0"},
                Mode::Cin, HeaderRule::Detect, ColumnChoice::How::Content, false, {2, 3, 4}, 0, ""},
    ColumnsCase{"HeaderForced", {"a1;b2", "Rossi;" + Iban},
                Mode::Iban, HeaderRule::Present, ColumnChoice::How::Content, true, {2}, 0, ""},
    ColumnsCase{"HeaderRefused", {"Nome;IBAN", "Rossi;" + Iban},
                Mode::Iban, HeaderRule::Absent, ColumnChoice::How::Content, false, {2}, 0, ""}
), CaseNames::ByName());
// clang-format on

// The words that say the choice, for the cases that name it.
TEST(Columns, SayTheChoiceAndHowToPickAnother)
{
    // Two columns fit, and the message names the one taken, how it was found, and the other one,
    // each with its name from the header.
    const std::vector<std::vector<std::string>> two = {{"Nome", "IBAN fornitore", "IBAN"}, {"Rossi", Iban, Iban}};
    EXPECT_EQ(ChooseColumns(two, Mode::Iban, HeaderRule::Detect).message,
        "colonna 3 «IBAN», dall'intestazione; anche la colonna 2 «IBAN fornitore» potrebbe esserlo"
            + std::string(Another));
    const std::vector<std::vector<std::string>> cin = {{"Nome", "ABI", "CAB", "C/C"}, {"Rossi", "05428", "11101", "1"}};
    EXPECT_EQ(ChooseColumns(cin, Mode::Cin, HeaderRule::Detect).message,
        "colonne 2 «ABI», 3 «CAB» e 4 «C/C», dall'intestazione" + std::string(AnotherCin));
    // --colonna gives cin the ABI's column and the two after it: a hint
    // that left that out would, for columns apart, judge other fields.
    const std::vector<std::vector<std::string>> apart
        = {{"Nome", "ABI", "Città", "CAB", "C/C"}, {"Rossi", "05428", "Milano", "11101", "1"}};
    EXPECT_EQ(ChooseColumns(apart, Mode::Cin, HeaderRule::Detect).message,
        "colonne 2 «ABI», 4 «CAB» e 5 «C/C», dall'intestazione" + std::string(AnotherCin));
    // ABI and CAB are there but no account. A part of the three is not taken: the message says
    // that none was found and how to give them.
    const std::vector<std::vector<std::string>> none = {{"Nome", "ABI", "CAB"}, {"Rossi", "05428", "11101"}};
    EXPECT_EQ(ChooseColumns(none, Mode::Cin, HeaderRule::Detect).message,
        "nessuna colonna sembra di ABI, CAB e conto, né per il nome né per ciò che contiene: sceglile con "
        "--colonna N o --colonna NOME, quella dell'ABI, seguita da CAB e conto");
    // The first record holds an IBAN, so it is data and there is no header: the message gives the
    // column by its number alone, without a name in quotes.
    const std::vector<std::vector<std::string>> data = {{"Rossi", Iban}, {"Bianchi", Iban}};
    EXPECT_EQ(ChooseColumns(data, Mode::Iban, HeaderRule::Detect).message,
        "colonna 2, da ciò che contengono le prime righe" + std::string(Another));
}

TEST(Messages, SingularAndPluralAgree)
{
    // Zero takes the plural, and only 1 the singular.
    EXPECT_EQ(Messages::Count(0, "riga", "righe"), "0 righe");
    EXPECT_EQ(Messages::Count(1, "riga", "righe"), "1 riga");
    EXPECT_EQ(Messages::Count(2, "corretta", "corrette"), "2 corrette");
}

TEST(Messages, QuantitiesHaveTheirThousandsApart)
{
    // The values stand on both sides of each new point, 999 and 1000, 999,999 and 1,000,000. The
    // last is the largest number of 64 bits, the longest text there can be: 20 digits and 6
    // points.
    const std::pair<unsigned long long, const char*> cases[]
        = {{0, "0"}, {999, "999"}, {1000, "1.000"}, {65536, "65.536"}, {999999, "999.999"}, {1000000, "1.000.000"},
            {18446744073709551615ull, "18.446.744.073.709.551.615"}};
    for (const auto& [n, text] : cases)
        EXPECT_EQ(Messages::Number(n), text);
    EXPECT_EQ(Messages::Count(1000000, "riga", "righe"), "1.000.000 righe");
}

// Runs the parser on a list of words and gives back its answer: -1 to go on, 2 for a command line
// it refuses. The words are taken by value because the parser wants pointers to characters that
// can be changed.
int Parse(std::vector<std::string> words, Options& options)
{
    // The program's name goes in first, as argv[0], and before the pointers are collected, since
    // inserting moves the strings.
    words.insert(words.begin(), "rarerada-check");
    std::vector<char*> argv;
    for (std::string& w : words)
        argv.push_back(w.data());
    return ParseCommandLine(static_cast<int>(argv.size()), argv.data(), options);
}

TEST(CommandLine, ReadsEveryOption)
{
    Options o;
    // Values come after a blank and after "=", --mostra adds a field each time it is given, "tab"
    // stands for the character, and "XLSX" is read in capitals. A "-" alone is an operand, and
    // after "--" even "--x" is one.
    ASSERT_EQ(Parse({"iban", "--column", "3", "--mostra=1", "--mostra", "2", "--intestazione", "--delimiter", "tab",
                        "--only-errors", "--formato", "XLSX", "a.csv", "-", "--", "--x"},
                  o),
        -1);
    EXPECT_EQ(o.format, Format::Xlsx);
    // No --uscita was given, so this is the value the output has from the start. The "-" among the
    // words above is an input and has no part in it.
    EXPECT_EQ(o.output, "-");
    EXPECT_EQ(o.mode, Mode::Iban);
    EXPECT_EQ(o.column, 3);
    EXPECT_EQ(o.shown, (std::vector<int> {1, 2}));
    EXPECT_TRUE(o.header);
    EXPECT_EQ(o.delimiter, '\t');
    EXPECT_TRUE(o.onlyErrors);
    EXPECT_EQ(o.operands, (std::vector<std::string> {"a.csv", "-", "--x"}));
    EXPECT_TRUE(o.Csv());
}

// Each option by its Italian name reads as by its English alias.
TEST(CommandLine, ItalianNamesAndEnglishAliasesAgree)
{
    Options italian, english;
    ASSERT_EQ(Parse({"iban", "--colonna", "3", "--mostra=1", "--intestazione", "--separatore", ",", "--solo-errori",
                        "--codifica", "windows-1252", "--formato=json", "--suggerisci", "--uscita", "esito.json"},
                  italian),
        -1);
    ASSERT_EQ(Parse({"iban", "--column=3", "--show", "1", "--header", "--delimiter", ",", "--only-errors",
                        "--encoding=CP1252", "--format", "JSON", "--suggest", "--output=esito.json"},
                  english),
        -1);
    // Both option sets are checked against the same written values and not against each other, so
    // that a name ignored in both languages would not pass as agreement.
    for (const Options* o : {&italian, &english}) {
        EXPECT_EQ(o->column, 3);
        EXPECT_EQ(o->encoding, Encoding::Windows1252);
        EXPECT_EQ(o->format, Format::Json);
        EXPECT_TRUE(o->suggest);
        EXPECT_EQ(o->shown, (std::vector<int> {1}));
        EXPECT_TRUE(o->header);
        EXPECT_EQ(o->delimiter, ',');
        EXPECT_TRUE(o->onlyErrors);
        EXPECT_EQ(o->output, "esito.json");
    }
}

TEST(CommandLine, AColumnByItsNameImpliesTheHeader)
{
    Options o;
    ASSERT_EQ(Parse({"iban", "--colonna", "Codice IBAN", "f.csv"}, o), -1);
    EXPECT_EQ(o.columnName, "Codice IBAN");
    // The column's number stays 0, since which one bears the name can be known only from the
    // header of the input. This is why a name turns header on without --intestazione.
    EXPECT_EQ(o.column, 0);
    EXPECT_TRUE(o.header);
    EXPECT_TRUE(o.Csv());
}

TEST(CommandLine, CinSplitsWordsUnlessAColumnOrDelimiterIsGiven)
{
    Options words;
    // For cin, --mostra by itself leaves the lines split into words; it takes --column, as below,
    // to have them read as CSV, with ';' when no delimiter is given.
    ASSERT_EQ(Parse({"cin", "--mostra", "4", "f.txt"}, words), -1);
    EXPECT_FALSE(words.Csv());
    Options column;
    ASSERT_EQ(Parse({"cin", "--column", "4", "f.csv"}, column), -1);
    EXPECT_TRUE(column.Csv());
    EXPECT_EQ(column.Delimiter(), ';');
}

TEST(CommandLine, RefusesWhatItDoesNotKnow)
{
    // The rows are of a few kinds: a value that is missing, empty or out of range, a value given
    // to an option that takes none, an unknown option, mode, encoding or format, and options that
    // do not go with their mode or with each other, such as --suggerisci with --come-finestra.
    for (const std::vector<std::string>& words : std::vector<std::vector<std::string>> {
             {"iban", "--column", "0"},
             {"iban", "--column", "-1"},
             {"iban", "--mostra"},
             {"iban", "--delimiter", "\""},
             {"bban", "--iban"},
             {"cin", "--come-finestra"},
             {"iban", "-x"},
             {"iban", "--only-errors=1"},
             {"iban", "--codifica", "utf-16"},
             {"iban", "--formato", "ods"},
             {"stampa", "--formato", "xlsx"},
             {"iban", "--uscita"},
             {"iban", "--output="},
             {"bban", "--suggerisci"},
             {"iban", "--suggerisci", "--come-finestra"},
             {"stampa", "--formato", "csv"},
             {"conta"},
         }) {
        // New options for each row, so that what the parser set before it refused one command line
        // cannot bear on the next.
        Options o;
        EXPECT_EQ(Parse(words, o), 2) << testing::PrintToString(words);
    }
}

} // namespace
