// A part's XML parsed in pieces on several threads gives what libxml2 gives
// for the whole document in one parse: the same events in the same order,
// and the same verdict on a broken one. The one parse here is libxml2's own
// over the whole text (reference/WholeXml.h), which cuts nothing. Where
// they are cut is the byte-by-byte following's (reference/XmlCuts.h).

#include "WholeXml.h"
#include "XmlCuts.h"
#include "XmlCutter.h"
#include "XmlPieces.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <random>
#include <string>
#include <vector>

namespace {

using Sheet::Fault;

using Recorder = Reference::XmlLinesOf<Sheet::Events, Sheet::Attributes>;

struct Parsed {
    std::vector<std::string> lines;
    Fault fault = Fault::None;
};

// The whole document by libxml2 alone.
Parsed Whole(const std::string& xml)
{
    const Reference::WholeXml whole = Reference::ParseWhole(xml);
    using Reference::XmlVerdict;
    return {whole.events.lines,
        whole.verdict == XmlVerdict::Entities     ? Fault::Entities
            : whole.verdict == XmlVerdict::Broken ? Fault::BadXml
                                                  : Fault::None};
}

using ShorthandRecorder = Reference::XmlLinesInShorthandOf<Sheet::Events, Sheet::Shorthand, Sheet::Attributes>;

// The document in pieces, its bytes given read bytes at a time; in
// shorthand, its events written down by the threads that parse.
Parsed InPieces(const std::string& xml, std::size_t pieceBytes, unsigned parsers, std::size_t read,
    std::size_t streamBytes = std::size_t(1) << 20, bool shorthand = false)
{
    std::size_t at = 0;
    Recorder itself;
    ShorthandRecorder written;
    Sheet::XmlPieces pieces(
        [&](char* to, std::size_t size) -> std::int64_t {
            const std::size_t n = std::min({size, read, xml.size() - at});
            std::memcpy(to, xml.data() + at, n);
            at += n;
            return static_cast<std::int64_t>(n);
        },
        0, {pieceBytes, parsers, streamBytes, shorthand ? written.Writes() : nullptr});
    Recorder& recorder = shorthand ? written : itself;
    while (pieces.More(recorder)) { }
    return {recorder.lines.lines, pieces.Failed()};
}

// ASCII as UTF-16, little-endian.
std::string Utf16(const std::string& ascii)
{
    std::string text;
    for (const char c : ascii)
        text += std::string {c, '\0'};
    return text;
}

const std::string Main = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";

// What a cut must not fall into, each in a sheet whose rows are short, so
// that a small piece size cuts around and inside every one of them.
struct Document {
    const char* name;
    std::string xml;
};
const std::vector<Document> Documents = {
    {"sheet",
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n<worksheet xmlns=\"" + Main
            + "\"><sheetData><row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>IT60X0542811101000000123456</t></is></c>"
              "<c r=\"B1\"/></row>\n<row r=\"2\"><c r=\"A2\"><v>7</v></c></row></sheetData></worksheet>"},
    {"values that hold markup",
        "<worksheet xmlns=\"" + Main
            + "\"><sheetData><row r=\"1\" x=\"a>b\" y='c\"d/' z=\"/\"><c r=\"A1\" t='s' w=\"/>x>\"><v>0</v></c>"
              "</row><row r=\"2\" q=\"&lt;&amp;&gt;&#65;\"/></sheetData></worksheet>"},
    {"prefixed names",
        "<x:worksheet xmlns:x=\"" + Main
            + "\"><x:sheetData><x:row r=\"1\"><x:c><x:v>1</x:v></x:c></x:row><x:row r=\"2\">"
              "<x:c><x:v>2</x:v></x:c></x:row></x:sheetData></x:worksheet>"},
    {"a namespace declared below the root",
        "<worksheet xmlns=\"" + Main
            + "\"><sheetData xmlns:n=\"urn:n\"><row><n:c n:r=\"A1\">1</n:c></row><row><n:c>2</n:c></row>"
              "</sheetData></worksheet>"},
    {"comments, sections, instructions",
        "<?xml version=\"1.0\"?><!-- <row> --><worksheet><sheetData><row><c><is><t><![CDATA[<row r=\"9\"> ]] ]> <row>"
        " -->]]></t></is></c></row><!-- a > b - -><row>--> --><?pi <row> ?><row><c>x</c></row>"
        "<?pi ?? > ?></sheetData></worksheet><!-- after -->"},
    {"text with references and accents",
        "\xEF\xBB\xBF<worksheet><sheetData><row><c><v>Citt\xC3\xA0 &amp; "
        "&#x20AC; &lt;row&gt; \xF0\x9F\x98\x80</v></c></row>\n\t <row><c><v>"
        "p\xC3\xB9</v></c></row></sheetData></worksheet>"},
    {"a cell longer than a piece",
        "<worksheet><sheetData><row><c><v>1</v></c></row><row><c><v>" + std::string(300, 'x')
            + "</v></c></row><row><c><v>2</v></c></row><row><c><v>3</v></c></row></sheetData></worksheet>"},
    {"deep", "<a><b><c><d><e><f><g>1</g><g>2</g></f><f><g>3</g></f></e></d></c></b></a>"},
    {"declared another encoding",
        "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><worksheet><sheetData><row><c>"
        "<v>Citt\xE0</v></c></row><row><c><v>p\xF9</v></c></row></sheetData></worksheet>"},
    {"a document type with a default",
        "<!DOCTYPE worksheet [<!ATTLIST c t CDATA \"s\">]><worksheet><sheetData><row><c><v>1</v></c></row>"
        "<row><c><v>2</v></c></row></sheetData></worksheet>"},
    {"a document type with an entity",
        "<!DOCTYPE worksheet [<!ENTITY e \"eee\">]><worksheet><sheetData><row><c><v>&e;</v></c></row>"
        "<row><c><v>&e;&e;</v></c></row></sheetData></worksheet>"},
    {"an entity declared in a document type never closed", "<!DOCTYPE worksheet [<!ENTITY e \"eee\">9F<"},
    {"UTF-16 without its mark", Utf16("<?xml version=\"1.0\" encoding=\"UTF-16\"?><a><b>x</b><b/><b>y</b></a>")},
    {"UTF-16", std::string("\xFF\xFE<\0a\0>\0<\0b\0>\0x\0<\0/\0b\0>\0<\0b\0/\0>\0<\0/\0a\0>\0", 32)},
    {"empty", ""},
    {"an end tag that closes another",
        "<worksheet><sheetData><row><c>1</c></row><row><c>2</x></row><row><c>3</c></row></sheetData></worksheet>"},
    {"left open at the end", "<worksheet><sheetData><row><c>1</c></row><row><c>2</c></row>"},
    {"a second root", "<worksheet><row>1</row><row>2</row></worksheet><worksheet><row>3</row></worksheet>"},
    {"an end tag too many", "<worksheet><row>1</row></worksheet></row><row>2</row>"},
    {"an unknown entity", "<worksheet><row>1</row><row>&nope;</row><row>3</row></worksheet>"},
    {"markup that is none", "<worksheet><row>1</row><!FOO bar><row>2</row></worksheet>"},
    {"a NUL byte after the root", std::string("<worksheet><row>1</row><row>2</row></worksheet>\0<x>", 51)},
    {"a tag cut short", "<worksheet><row>1</row><row r=\"2"},
};

// Documents in which each byte that the cutter goes by ('<', '>', '"',
// '\'') and the markup that it follows byte by byte stand at each place of a
// block of 64 (and so of 16) bytes, shift after shift: values that hold the
// other quote and ">", quotes and ">" in text, a comment with "-" and "->"
// inside, a CDATA section with "]]" inside and "]]]]>" its end, an instruction with
// ">" and "?" inside, an end tag with a blank.
std::vector<std::string> ShiftedDocuments()
{
    std::vector<std::string> documents;
    for (std::size_t shift = 0; shift < 80; ++shift) {
        std::string xml = "<?xml version='1.0' encoding='utf-8'?>\n<worksheet><sheetData><row>"
            + std::string(shift, 'x') + "<c" + std::string(1 + (shift * 7) % 64, ' ')
            + "r=\"A>1\" v='x>y\"' w=\"p'q\"/>";
        for (int row = 0; row < 3; ++row)
            xml += "<c t='s'>a\"b'c>d</c ><!-- a - b -> <c> - --><c><![CDATA[ ]] ]]]]></c><?pi a > b ? c ?>"
                   "<c r=\"B"
                + std::string(shift % 5, '9') + "\"><v>" + std::string(shift % 17, 'y') + "</v></c>";
        xml += "</row></sheetData></worksheet>";
        documents.push_back(xml);
    }
    return documents;
}

// The cuts of the cutter of the pieces, each scan followed to the text's end.
std::vector<Reference::XmlCut> CutterCuts(const std::string& xml, std::size_t pieceBytes, std::size_t read)
{
    bool followedAll = true;
    std::vector<Reference::XmlCut> cuts = Reference::CutsOf<Sheet::XmlCutter>(xml, pieceBytes, read, &followedAll);
    EXPECT_TRUE(followedAll);
    return cuts;
}

TEST(XmlPieces, GiveWhatOneParseGivesWhereverTheyAreCut)
{
    for (const Document& document : Documents) {
        const Parsed whole = Whole(document.xml);
        for (const std::size_t pieceBytes :
            {std::size_t(1), std::size_t(2), std::size_t(3), std::size_t(7), std::size_t(40), std::size_t(1) << 20})
            for (const unsigned parsers : {1u, 3u})
                for (const std::size_t read : {std::size_t(1), std::size_t(5), std::size_t(1) << 20})
                    for (const std::size_t stream : {std::size_t(1) << 20, std::size_t(30)})
                        for (const bool shorthand : {false, true}) {
                            SCOPED_TRACE(std::string(document.name) + ", pieces of " + std::to_string(pieceBytes) + ", "
                                + std::to_string(parsers) + " parsers, reads of " + std::to_string(read)
                                + ", in one past " + std::to_string(stream) + (shorthand ? ", in shorthand" : ""));
                            const Parsed pieces = InPieces(document.xml, pieceBytes, parsers, read, stream, shorthand);
                            EXPECT_EQ(pieces.fault, whole.fault);
                            EXPECT_EQ(pieces.lines, whole.lines);
                        }
    }
}

TEST(XmlPieces, GiveWhatOneParseGivesWhateverBlockTheirMarkupFallsIn)
{
    for (const std::string& xml : ShiftedDocuments()) {
        const Parsed whole = Whole(xml);
        ASSERT_EQ(whole.fault, Fault::None) << xml;
        for (const std::size_t pieceBytes : {std::size_t(1), std::size_t(5), std::size_t(64)})
            for (const std::size_t read : {std::size_t(7), std::size_t(64), std::size_t(1) << 20}) {
                const Parsed pieces = InPieces(xml, pieceBytes, 2, read);
                EXPECT_EQ(pieces.fault, Fault::None) << xml;
                EXPECT_EQ(pieces.lines, whole.lines) << xml << ", pieces of " << pieceBytes << ", reads of " << read;
            }
    }
}

// Cut where following byte by byte cuts, however the reads bring the bytes:
// not only at places that are right, but at the same ones, so that a place
// missed or a piece cut late shows too.
TEST(XmlCutter, CutsWhereFollowingByteByByteCuts)
{
    std::vector<std::string> documents = ShiftedDocuments();
    for (const Document& document : Documents)
        documents.push_back(document.xml);
    std::mt19937 random(11);
    for (int i = 0; i < 200; ++i) {
        // Markup's bytes at random, most of them whole tags.
        static const char* const bits[]
            = {"<a>", "</a>", "<b x='1'>", "</b>", "<c/>", "\"", "'", ">", "<", "x", "<!--", "-->", "-", "<![CDATA[",
                "]]>", "]", "<?p", "?>", "?", " y=\"", "\n", "<!D", "\xEF\xBB\xBF", "<!", "<![", "<!-", "[", "C"};
        std::string xml = "<r>";
        for (int k = random() % 120; k-- > 0;)
            xml += bits[random() % std::size(bits)];
        documents.push_back(xml);
    }
    std::size_t cut = 0;
    for (const std::string& xml : documents)
        for (const std::size_t pieceBytes : {std::size_t(1), std::size_t(3), std::size_t(17), std::size_t(64)}) {
            const std::vector<Reference::XmlCut> expected = Reference::XmlCuts(xml, pieceBytes);
            cut += expected.size();
            for (const std::size_t read :
                {std::size_t(1), std::size_t(5), std::size_t(63), std::size_t(64), std::size_t(65), xml.size() + 1})
                EXPECT_EQ(CutterCuts(xml, pieceBytes, read), expected)
                    << xml << ", pieces of " << pieceBytes << ", reads of " << read;
        }
    // Not a test that two empty lists agree.
    EXPECT_GT(cut, 5000u);
}

// Each form of the marks against their definition, byte by byte: each of
// the four at each place of 64 bytes, among bytes that differ from one of
// them in a bit (as '<' and '>' do), with the high bit, and at random.
TEST(XmlMarks, MarkTheFourBytesWhereverTheyStand)
{
    const auto marked = [](const char* p) {
        std::uint64_t marks = 0;
        for (unsigned k = 0; k < 64; ++k)
            if (p[k] == '<' || p[k] == '>' || p[k] == '"' || p[k] == '\'')
                marks |= std::uint64_t(1) << k;
        return marks;
    };
    std::vector<std::string> blocks;
    for (const char fill : {'x', '=', '?', ';', '#', '&', '!', '\0', '\xBC', '\xBE', '\xA2', '\xFF', '\x3D'})
        for (const char mark : {'<', '>', '"', '\''})
            for (std::size_t at = 0; at < 64; ++at) {
                std::string block(64, fill);
                block[at] = mark;
                blocks.push_back(block);
                block.assign(64, mark);
                block[at] = fill;
                blocks.push_back(block);
            }
    std::mt19937 random(5);
    for (int i = 0; i < 2000; ++i) {
        std::string block(64, ' ');
        for (char& c : block)
            c = random() % 3 ? static_cast<char>(random()) : "<>\"'=;?\0"[random() % 8];
        blocks.push_back(block);
    }
    for (const std::string& block : blocks) {
        EXPECT_EQ(Sheet::XmlMarks::Of(block.data()), marked(block.data()));
        EXPECT_EQ(Sheet::XmlMarks::Portable(block.data()), marked(block.data()));
#ifdef RARERADA_CLI_SSE2
        EXPECT_EQ(Sheet::XmlMarks::Sse2(block.data()), marked(block.data()));
#endif
    }
}

TEST(XmlPieces, ASheetOfManyRowsComesBackInItsOrder)
{
    std::mt19937 random(7);
    std::string xml = "<worksheet xmlns=\"" + Main + "\"><sheetData>";
    for (int row = 1; row <= 3000; ++row) {
        xml += "<row r=\"" + std::to_string(row) + "\">";
        for (int cell = 0; cell < 3; ++cell) {
            switch (random() % 5) {
            case 0:
                xml += "<c r=\"A" + std::to_string(row) + "\" t=\"inlineStr\"><is><t>Ditta " + std::to_string(random())
                    + " &amp; figli</t></is></c>";
                break;
            case 1:
                xml += "<c t=\"s\"><v>" + std::to_string(random() % 100) + "</v></c>";
                break;
            case 2:
                xml += "<c/>";
                break;
            case 3:
                xml += "<c><is><t><![CDATA[</row>]]></t></is></c><!-- </c> -->";
                break;
            default:
                xml += "<c v='a&gt;b'>\n</c>";
            }
        }
        xml += "</row>";
    }
    xml += "</sheetData></worksheet>";
    const Parsed whole = Whole(xml);
    ASSERT_EQ(whole.fault, Fault::None);
    for (const std::size_t pieceBytes : {std::size_t(100), std::size_t(4096)}) {
        for (const bool shorthand : {false, true}) {
            const Parsed pieces = InPieces(xml, pieceBytes, 4, 1000, std::size_t(1) << 20, shorthand);
            EXPECT_EQ(pieces.fault, Fault::None);
            EXPECT_EQ(pieces.lines, whole.lines) << "pieces of " << pieceBytes << (shorthand ? ", in shorthand" : "");
        }
    }
}

TEST(XmlPieces, DamagedDataStopsThemAfterWhatCameBefore)
{
    const std::string xml = "<worksheet><row>1</row><row>2</row><row>3</row></worksheet>";
    std::size_t at = 0;
    Recorder itself;
    ShorthandRecorder written;
    Sheet::XmlPieces pieces(
        [&](char* to, std::size_t size) -> std::int64_t {
            if (at >= 30)
                return -1;
            const std::size_t n = std::min<std::size_t>(size, 10);
            std::memcpy(to, xml.data() + at, n);
            at += n;
            return static_cast<std::int64_t>(n);
        },
        0, {5, 2});
    Recorder recorder;
    while (pieces.More(recorder)) { }
    EXPECT_EQ(pieces.Failed(), Fault::Damaged);
    EXPECT_FALSE(pieces.More(recorder));
    // Only what the damage left whole.
    const std::vector<std::string> before = {"S worksheet", "S row", "T 1", "E row", "S row", "T 2", "E row"};
    const std::vector<std::string>& lines = recorder.lines.lines;
    ASSERT_LE(lines.size(), before.size());
    EXPECT_TRUE(std::equal(lines.begin(), lines.end(), before.begin()));
}

TEST(XmlPieces, ACellOfMegabytesIsParsedAsItComesNotHeldWhole)
{
    // 48 MiB of one text, where no piece can end, made as it is read.
    const std::string head = "<worksheet><row><c><v>", tail = "</v></c></row></worksheet>";
    const std::uint64_t size = head.size() + (std::uint64_t(48) << 20) + tail.size();
    std::uint64_t at = 0;
    auto pieces = std::make_unique<Sheet::XmlPieces>(
        [&](char* to, std::size_t room) -> std::int64_t {
            const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(room, size - at));
            for (std::size_t i = 0; i < n; ++i, ++at)
                to[i] = at < head.size() ? head[at] : at >= size - tail.size() ? tail[at - (size - tail.size())] : 'x';
            return static_cast<std::int64_t>(n);
        },
        0, Sheet::XmlPieces::Options {});
    Recorder recorder;
    ASSERT_TRUE(pieces->More(recorder));
    EXPECT_LT(at, size / 2);
    while (pieces->More(recorder)) { }
    EXPECT_EQ(pieces->Failed(), Fault::None);
    EXPECT_EQ(at, size);
    EXPECT_EQ(recorder.lines.lines.back(), "E worksheet");
}

TEST(XmlPieces, WhatTheReadingThrowsIsThrownToTheirReader)
{
    int reads = 0;
    Sheet::XmlPieces pieces(
        [&](char* to, std::size_t) -> std::int64_t {
            if (++reads > 1)
                throw std::bad_alloc();
            std::memcpy(to, "<a><b>1</b>", 11);
            return 11;
        },
        0, Sheet::XmlPieces::Options {2, 2});
    Recorder recorder;
    EXPECT_THROW(while (pieces.More(recorder)) {}, std::bad_alloc);
}

TEST(XmlPieces, LeftHalfReadTheyStopAtOnce)
{
    std::string xml = "<worksheet>";
    for (int row = 0; row < 100000; ++row)
        xml += "<row>" + std::to_string(row) + "</row>";
    xml += "</worksheet>";
    std::size_t at = 0;
    auto pieces = std::make_unique<Sheet::XmlPieces>(
        [&](char* to, std::size_t size) -> std::int64_t {
            const std::size_t n = std::min(size, xml.size() - at);
            std::memcpy(to, xml.data() + at, n);
            at += n;
            return static_cast<std::int64_t>(n);
        },
        0, Sheet::XmlPieces::Options {64, 3});
    Recorder recorder;
    ASSERT_TRUE(pieces->More(recorder));
    pieces.reset(); // joins its threads with pieces still on their way
    EXPECT_LT(at, xml.size());
    EXPECT_EQ(recorder.lines.lines.front(), "S worksheet");
}

} // namespace
