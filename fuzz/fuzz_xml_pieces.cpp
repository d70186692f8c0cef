// A part's XML parsed in pieces against libxml2's parse of the whole text
// (reference/WholeXml.h): the same events in the same order and the same
// verdict, wherever the pieces are cut, however many threads parse them and
// however the bytes are read; and the cuts themselves against the
// byte-by-byte following's (reference/XmlCuts.h).
#include "Require.h"
#include "WholeXml.h"
#include "XmlCuts.h"
#include "XmlCutter.h"
#include "XmlPieces.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// The first two bytes choose the sizes: of a piece (1 to 64 bytes, also
// tried at 1 and 3), of the reads (1 to 9 bytes, or all at once), where the
// parse goes on in one when no place to cut comes (8 to 71 bytes, or 1 MiB),
// the number of threads that parse (1 to 3), and whether the events come in
// a shorthand; the rest is the document.

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    const std::string xml(reinterpret_cast<const char*>(data) + 2, size - 2);
    const std::size_t read = data[1] % 10 == 0 ? xml.size() + 1 : data[1] % 10;
    const unsigned parsers = 1 + (data[1] / 10) % 3;
    const std::size_t stream = data[0] & 0x80 ? 8 + data[1] % 64 : std::size_t(1) << 20;
    const Reference::WholeXml whole = Reference::ParseWhole(xml);
    using Reference::XmlVerdict;
    const Sheet::Fault expected = whole.verdict == XmlVerdict::Entities ? Sheet::Fault::Entities
        : whole.verdict == XmlVerdict::Broken                           ? Sheet::Fault::BadXml
                                                                        : Sheet::Fault::None;
    // Bit 6 of the first byte: the events written in a shorthand by the
    // threads that parse.
    const bool shorthand = data[0] & 0x40;
    for (const std::size_t pieceBytes : {std::size_t(1), std::size_t(3), std::size_t(1 + data[0] % 64)}) {
        std::size_t at = 0;
        Reference::XmlLinesOf<Sheet::Events, Sheet::Attributes> itself;
        Reference::XmlLinesInShorthandOf<Sheet::Events, Sheet::Shorthand, Sheet::Attributes> written;
        Sheet::XmlPieces pieces(
            [&](char* to, std::size_t room) -> std::int64_t {
                const std::size_t n = std::min({room, read, xml.size() - at});
                std::memcpy(to, xml.data() + at, n);
                at += n;
                return static_cast<std::int64_t>(n);
            },
            0, {pieceBytes, parsers, stream, shorthand ? written.Writes() : nullptr});
        Reference::XmlLinesOf<Sheet::Events, Sheet::Attributes>& events = shorthand ? written : itself;
        while (pieces.More(events)) { }
        Require(pieces.Failed() == expected, "the same verdict as one parse", xml);
        Require(events.lines.lines == whole.events.lines, "the same events as one parse", xml);
        const std::vector<Reference::XmlCut> cuts = Reference::XmlCuts(xml, pieceBytes);
        for (const std::size_t cutterRead : {read, std::size_t(63)})
            Require(Reference::CutsOf<Sheet::XmlCutter>(xml, pieceBytes, cutterRead) == cuts,
                "the cuts of the byte-by-byte following", xml);
    }
    return 0;
}
