#pragma once

#include "Bytes.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Sheet {

// Where the bytes that a document's markup turns on ('<', '>', '"' and
// '\'') stand in the 64 bytes from p: bit k for the byte p[k]. Of is the
// form this build uses (the one place that chooses); Portable, eight bytes at
// a time, is the one of a build without vector paths, and is in every build.
struct XmlMarks {
    static std::uint64_t Of(const char* p);
    static std::uint64_t Portable(const char* p);
#ifdef RARERADA_CLI_SSE2
    static std::uint64_t Sse2(const char* p);
#endif
};

// Where a document may be cut, found by following its markup: in content
// (between two pieces of markup, so never in a tag, an attribute's value, a
// comment, a CDATA section or a processing instruction) with at least one
// element open, just before a "<". A document that is not UTF-8 (its first
// bytes, its XML declaration) or that has a document type is not cut from
// there on. What it follows it does not check: a document it misreads is
// broken, and libxml2 says so of the piece that holds the fault.
//
// The text it follows grows at its end between calls (the reads), and at a
// cut the caller goes on with another: the start tags of the cut (Cut's
// starts), then the bytes from the cut on. Where it cuts depends on the
// document's bytes alone, however the reads bring them.
class XmlCutter {
public:
    static constexpr std::size_t None = std::string::npos;

    // Cuts once a piece holds at least pieceBytes bytes (at least 1).
    explicit XmlCutter(std::size_t pieceBytes);

    // Follows text from at on, the content of the piece being gathered
    // beginning at start: the place of the first cut (at is left there),
    // else None (at is text's end).
    std::size_t Scan(const std::string& text, std::size_t& at, std::size_t start);

    // What a cut at at, in the text that Scan followed, needs: the end tags
    // that close the piece before and the start tags that open the next,
    // and how many elements are open there.
    struct Cut {
        std::string ends, starts;
        unsigned open = 0;
    };
    Cut CutAt(const std::string& text);

private:
    enum class State { Begin, Content, Open, StartTag, DoubleQuoted, SingleQuoted, EndTag, Bang, Comment, Cdata, Pi };

    std::size_t Walk(const char* p, std::size_t& i, std::size_t n, std::size_t start);
    void Close();

    // Where a start tag stands in the text being followed; once a cut has
    // passed it, its bytes are kept in m_tags.
    struct Open {
        std::size_t at, size;
    };

    std::size_t m_pieceBytes;
    State m_state = State::Begin;
    std::vector<Open> m_open;
    std::vector<std::string> m_tags; // of m_open's first m_kept
    std::size_t m_kept = 0;
    std::size_t m_tagAt = 0, m_seen = 0;
    unsigned m_bom = 0, m_run = 0;
    char m_last = 0;
    bool m_rooted = false, m_uncut = false;
};

} // namespace Sheet
