// The list checker's reader against the plain splitter of reference/: the
// same records, line numbers and cuts whatever the input, however it is
// handed over in pieces (as a pipe hands over what its writer wrote).
#include "Encoding.h"
#include "RecordReader.h"
#include "RecordSplitter.h"
#include "Require.h"
#include "Streams.h"
#include "TextDecoding.h"

#include <cstdint>
#include <string>
#include <vector>

namespace {

bool Clean(const std::string& text)
{
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x20 || c >= 0x7f || c == '\\')
            return false;
    }
    return true;
}

} // namespace

// The input's first four bytes choose: the delimiter (none, ";", ",") and
// the decoding (none, or each of the three, compared with iconv's), how
// reads are sized (all at once, 1-3 bytes, random sizes, 64 KiB as a pipe
// gives them, or each read ending right after a "\r" or a quote: the bytes
// a reader holds back to see what follows), whether a first record near
// the longest length leads the text (its length then about 64 KiB), and a
// seed for read sizes; the rest is the text.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 4)
        return 0;
    const char delimiter = "\0;,"[data[0] % 3];
    const unsigned decoding = data[0] / 3 % 4;
    const unsigned sizing = data[1] % 7;
    std::uint32_t seed = data[3] + 1u;
    std::string input;
    if ((data[2] & 0xF0) == 0x80)
        input.assign(RecordReader::MaxRecord - 8 + (data[2] & 15), 'r');
    input.append(reinterpret_cast<const char*>(data) + 4, size - 4);

    std::vector<std::size_t> chunks;
    const auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
    switch (sizing) {
    case 0:
        break; // all at once
    case 1:
    case 2:
    case 3:
        chunks.push_back(sizing);
        break;
    case 4:
        for (int i = 0; i < 64; ++i)
            chunks.push_back(1 + next() % 17);
        break;
    case 5:
        for (int i = 0; i < 16; ++i)
            chunks.push_back(1 + next() % 70000);
        break;
    default:
        if (seed % 2 == 0) {
            chunks.push_back(65536);
            break;
        }
        for (std::size_t i = 0, last = 0; i < input.size(); ++i)
            if (input[i] == '\r' || input[i] == '"') {
                chunks.push_back(i + 1 - last);
                last = i + 1;
            }
        chunks.push_back(input.size() + 1); // the rest at once
        break;
    }

    std::string decoded = input;
    // A UTF-16 byte-order mark makes any decoding UTF-16, then UTF-8.
    const bool utf16 = decoding != 0 && Textbook::HasUtf16Mark(input);
    if (utf16)
        decoded = Textbook::RepairedUtf8(Textbook::FromUtf16(input));
    else if (decoding == 1)
        decoded = Textbook::DetectedText(input);
    else if (decoding == 2)
        decoded = Textbook::RepairedUtf8(input);
    else if (decoding == 3)
        decoded = Textbook::FromWindows1252(input);
    const std::vector<Textbook::SplitRecord> expected
        = Textbook::SplitRecords(decoded, delimiter, RecordReader::MaxRecord);
    MemorySource raw(input, chunks);
    int switches = 0;
    DecodingSource decoder(raw,
        decoding == 1       ? Encoding::Detect
            : decoding == 2 ? Encoding::Utf8
                            : Encoding::Windows1252,
        [&] { ++switches; });
    Source& source = decoding == 0 ? static_cast<Source&>(raw) : decoder;
    RecordReader reader(source, delimiter);
    RecordReader::Record r;
    std::size_t n = 0;
    while (reader.Next(r)) {
        Require(n < expected.size(), "no record past the splitter's", input);
        const Textbook::SplitRecord& e = expected[n];
        Require(std::string(r.text) == e.text, "the record's text", input);
        Require(r.line == e.line, "the record's line", input);
        Require(r.cut == e.cut, "the record cut or not", input);
        Require(r.unclosed == e.unclosed, "the record's quote closed or not", input);
        const bool clean = delimiter == 0 && !e.cut && Clean(e.text);
        Require(r.clean == clean, "the record's clean flag", input);
        ++n;
    }
    Require(reader.Error() == 0, "no error from memory", input);
    Require(n == expected.size(), "every record of the splitter's", input);
    if (decoding == 1)
        Require(
            switches == (!utf16 && Textbook::Utf8Prefix(input) < input.size() ? 1 : 0), "one switch, if any", input);
    return 0;
}
