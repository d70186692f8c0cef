#include "XmlCutter.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace Sheet {

namespace {

// The high bit of each byte of hits as one bit each, byte k's at bit k:
// the multiply moves byte k's bit to bit 56 + k, no two products meeting.
constexpr std::uint64_t Gather(std::uint64_t hits)
{
    return ((hits >> 7) * 0x0102040810204080ull) >> 56;
}

// The high bit of each byte of x that is not 0, exactly: no carry crosses
// into the next byte (as one may in Bytes::AnyBelow).
constexpr std::uint64_t NonZero(std::uint64_t x)
{
    return (((x & ~Bytes::Highs) + ~Bytes::Highs) | x) & Bytes::Highs;
}

// Whether a processing instruction before the root leaves the document in
// UTF-8: any but the XML declaration does, and that one unless it names
// another encoding.
bool Utf8Declared(std::string_view pi)
{
    if (pi.substr(0, 6) != "<?xml " && pi.substr(0, 6) != "<?xml\t" && pi.substr(0, 6) != "<?xml\r"
        && pi.substr(0, 6) != "<?xml\n")
        return true;
    const std::size_t key = pi.find("encoding");
    if (key == std::string_view::npos)
        return true;
    const std::size_t quote = pi.find_first_of("\"'", key);
    if (quote == std::string_view::npos)
        return false;
    const std::size_t close = pi.find(pi[quote], quote + 1);
    if (close == std::string_view::npos)
        return false;
    std::string name(pi.substr(quote + 1, close - quote - 1));
    for (char& c : name)
        c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    return name == "UTF-8" || name == "UTF8";
}

} // namespace

std::uint64_t XmlMarks::Portable(const char* p)
{
    std::uint64_t marks = 0;
    for (unsigned k = 0; k < 64; k += 8) {
        std::uint64_t w;
        std::memcpy(&w, p + k, 8);
        if constexpr (std::endian::native == std::endian::big)
            w = __builtin_bswap64(w);
        // A byte is nonzero in each of these unless it is one of the marks:
        // '<' and '>' differ in one bit alone.
        const std::uint64_t angle = NonZero((w ^ (Bytes::Ones * '<')) & ~(Bytes::Ones * 2));
        const std::uint64_t dq = NonZero(w ^ (Bytes::Ones * '"'));
        const std::uint64_t sq = NonZero(w ^ (Bytes::Ones * '\''));
        marks |= Gather(~(angle & dq & sq) & Bytes::Highs) << k;
    }
    return marks;
}

#ifdef RARERADA_CLI_SSE2
std::uint64_t XmlMarks::Sse2(const char* p)
{
    std::uint64_t marks = 0;
    for (unsigned k = 0; k < 64; k += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + k));
        const __m128i angle = _mm_cmpeq_epi8(_mm_or_si128(v, _mm_set1_epi8(2)), _mm_set1_epi8('>'));
        const __m128i quote
            = _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('"')), _mm_cmpeq_epi8(v, _mm_set1_epi8('\'')));
        marks |= static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(angle, quote)))) << k;
    }
    return marks;
}
#endif

// SSE2 where the build has it: a sheet of 100,000 rows (13.5 MB of XML)
// followed by the cutter alone in 104.0 M instructions, against 154.0 M
// with the portable form (the same build otherwise, callgrind) and about
// 221 M for the byte-by-byte following that this replaced.
std::uint64_t XmlMarks::Of(const char* p)
{
#ifdef RARERADA_CLI_SSE2
    return Sse2(p);
#else
    return Portable(p);
#endif
}

XmlCutter::XmlCutter(std::size_t pieceBytes)
    : m_pieceBytes(std::max<std::size_t>(pieceBytes, 1))
{
}

void XmlCutter::Close()
{
    if (m_open.empty())
        m_uncut = true;
    else
        m_open.pop_back();
    m_kept = std::min(m_kept, m_open.size());
}

// Content, start tags, their values and end tags (most of a document) from
// i on, followed from mark to mark, 64 bytes of marks at a time (the last
// ones of the text from a copy padded with bytes that are none of them):
// the place of a cut, else None with i where the following stopped (at n,
// or past the "<" of markup that the byte-by-byte following takes). p is a
// string's text: its "\0" stands at p[n].
std::size_t XmlCutter::Walk(const char* p, std::size_t& i, std::size_t n, std::size_t start)
{
    State state = m_state;
    const std::size_t cutFrom = start + std::min(m_pieceBytes, ~start);
    std::size_t base = i, size = 0;
    std::uint64_t marks = 0;
    for (;;) {
        while (marks == 0) {
            base += size;
            if (base >= n) {
                m_state = state;
                i = n;
                return None;
            }
            size = std::min<std::size_t>(64, n - base);
            if (size == 64) {
                marks = XmlMarks::Of(p + base);
            } else {
                char padded[64] = {};
                std::memcpy(padded, p + base, size);
                marks = XmlMarks::Of(padded);
            }
        }
        const std::size_t j = base + static_cast<std::size_t>(std::countr_zero(marks));
        marks &= marks - 1;
        const char c = p[j];
        switch (state) {
        case State::Content:
            if (c != '<')
                break;
            if (j >= cutFrom && !m_open.empty()) {
                m_state = state;
                i = j;
                return j;
            }
            m_tagAt = j;
            // The text's own "\0" stands past its end.
            if (const char next = p[j + 1]; next == '/') {
                state = State::EndTag;
            } else if (next == '!' || next == '?' || next == '\0') {
                m_state = State::Open;
                i = j + 1;
                return None;
            } else {
                state = State::StartTag;
            }
            break;
        case State::StartTag:
            if (c == '>') {
                // "/>" ends an empty element; the tag is in the text whole,
                // as nothing is cut inside one.
                if (p[j - 1] != '/')
                    m_open.push_back({m_tagAt, j + 1 - m_tagAt});
                m_rooted = true;
                state = State::Content;
            } else if (c == '"') {
                state = State::DoubleQuoted;
            } else if (c == '\'') {
                state = State::SingleQuoted;
            }
            break;
        case State::DoubleQuoted:
            if (c == '"')
                state = State::StartTag;
            break;
        case State::SingleQuoted:
            if (c == '\'')
                state = State::StartTag;
            break;
        case State::EndTag:
            if (c != '>')
                break;
            Close();
            if (m_uncut) {
                m_state = State::Content;
                i = j + 1;
                return None;
            }
            state = State::Content;
            break;
        default:
            break;
        }
    }
}

std::size_t XmlCutter::Scan(const std::string& text, std::size_t& at, std::size_t start)
{
    const char* p = text.data();
    const std::size_t n = text.size();
    std::size_t i = at;
    while (i < n && !m_uncut) {
        const char c = p[i];
        switch (m_state) {
        case State::Begin:
            // UTF-8, with or without its byte-order mark: another encoding's
            // bytes would not be cut where they mean "<".
            if (m_bom < 3 && c == "\xEF\xBB\xBF"[m_bom])
                ++m_bom, ++i;
            else if (c == '<' && (m_bom == 0 || m_bom == 3))
                m_state = State::Content;
            else
                m_uncut = true;
            break;
        case State::Content:
        case State::StartTag:
        case State::DoubleQuoted:
        case State::SingleQuoted:
        case State::EndTag:
            if (const std::size_t cut = Walk(p, i, n, start); cut != None) {
                at = cut;
                return cut;
            }
            break;
        case State::Open:
            if (c == '/')
                m_state = State::EndTag, ++i;
            else if (c == '!')
                m_state = State::Bang, m_seen = 0, ++i;
            else if (c == '?')
                m_state = State::Pi, m_last = 0, ++i;
            else if (c == '\0')
                m_uncut = true;
            else
                m_state = State::StartTag;
            break;
        case State::Bang: {
            // "<!--" a comment, "<![CDATA[" a section; anything else a
            // document type (or no markup at all), after which nothing is
            // cut: its defaults and entities hold for every piece.
            // The byte after "<!" tells which, and the rest must be that
            // one's ("<![-" is neither).
            static constexpr std::string_view comment = "--", cdata = "[CDATA[";
            const bool isComment = (m_seen == 0 ? c : p[m_tagAt + 2]) == '-';
            const std::string_view prefix = isComment ? comment : cdata;
            if (c != prefix[m_seen]) {
                m_uncut = true;
                break;
            }
            ++m_seen, ++i;
            if (m_seen == prefix.size())
                m_state = isComment ? State::Comment : State::Cdata, m_run = 0;
            break;
        }
        case State::Comment:
        case State::Cdata: {
            const char mark = m_state == State::Comment ? '-' : ']';
            if (c == mark)
                ++m_run;
            else if (c == '>' && m_run >= 2)
                m_state = State::Content;
            else
                m_run = 0;
            ++i;
            break;
        }
        case State::Pi:
            if (c == '>' && m_last == '?') {
                if (!m_rooted && !Utf8Declared(std::string_view(p + m_tagAt, i + 1 - m_tagAt)))
                    m_uncut = true;
                m_state = State::Content;
            } else {
                m_last = c;
            }
            ++i;
            break;
        }
    }
    at = n;
    return None;
}

XmlCutter::Cut XmlCutter::CutAt(const std::string& text)
{
    Cut cut;
    cut.open = static_cast<unsigned>(m_open.size());
    m_tags.resize(m_open.size());
    for (; m_kept < m_open.size(); ++m_kept)
        m_tags[m_kept].assign(text, m_open[m_kept].at, m_open[m_kept].size);
    for (std::size_t i = 0; i < m_open.size(); ++i)
        cut.starts += m_tags[i];
    for (std::size_t i = m_open.size(); i-- > 0;) {
        const std::string& tag = m_tags[i];
        cut.ends.append("</").append(tag, 1, tag.find_first_of(" \t\r\n/>", 1) - 1).append(">");
    }
    return cut;
}

} // namespace Sheet
