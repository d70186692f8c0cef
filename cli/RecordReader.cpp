#include "RecordReader.h"

#include "Bytes.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// The first "\n" or "\r" in [p, end), or end: one pass for both, sixteen
// bytes at a time, since it runs once for every line of a list. The same
// pass finds whether every byte before it is Bytes::Clean, which spares the line
// a second pass (Bytes::Scan) later; clean is cleared if one is not.
[[gnu::always_inline]] inline const char* FindLineBreak(const char* p, const char* end, bool& clean)
{
#if defined(__SSE2__)
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i cr = _mm_set1_epi8('\r');
    unsigned unclean = 0;
    for (; end - p >= 16; p += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const auto hits
            = static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, lf), _mm_cmpeq_epi8(v, cr))));
        const auto odds = static_cast<unsigned>(_mm_movemask_epi8(Bytes::Unclean(v)));
        if (hits) {
            // Only the bytes before the line break count.
            unclean |= odds & ((hits & -hits) - 1);
            clean = clean && unclean == 0;
            return p + __builtin_ctz(hits);
        }
        unclean |= odds;
    }
    clean = clean && unclean == 0;
#endif
    for (; p != end; ++p) {
        if (*p == '\n' || *p == '\r')
            return p;
        clean = clean && Bytes::Clean(*p);
    }
    return end;
}

// Room for a whole record of the longest length beside a block, and no
// more: every page of the buffer costs a fault when it is first touched
// (256 KiB instead of 1 MiB: 4 % of the window mode's time on 1 M lines).
constexpr std::size_t Capacity = 1 << 18;
static_assert(Capacity >= 4 * RecordReader::MaxRecord);
} // namespace

RecordReader::RecordReader(Source& source, char delimiter)
    : m_source(source)
    , m_delimiter(delimiter)
    , m_buffer(new char[Capacity])
{
}

void RecordReader::Compact()
{
    if (m_begin > 0) {
        std::memmove(m_buffer.get(), m_buffer.get() + m_begin, m_end - m_begin);
        m_scan -= m_begin;
        m_end -= m_begin;
        m_begin = 0;
    }
}

bool RecordReader::ReadMore()
{
    if (m_eof)
        return false;
    const std::size_t n = m_source.Read(m_buffer.get() + m_end, Capacity - m_end, m_error);
    if (n == 0) {
        m_eof = true;
        return false;
    }
    m_end += n;
    m_bytesRead += n;
    return true;
}

const char* RecordReader::FindEnd()
{
    char* const base = m_buffer.get();
    if (!m_delimiter) {
        // Plain lines: the first "\n" or "\r"; a "\r" as the buffer's last
        // byte may be the first half of "\r\n", so it waits for the next read.
        const char* found = FindLineBreak(base + m_scan, base + m_end, m_clean);
        if (found == base + m_end) {
            m_scan = m_end;
            return nullptr;
        }
        if (*found == '\r' && found + 1 == base + m_end && !m_eof) {
            m_scan = static_cast<std::size_t>(found - base);
            return nullptr;
        }
        return found;
    }
    // CSV: a line break ends the record only outside quotes, and a quote
    // opens a quoted field only at the field's start.
    for (std::size_t i = m_scan; i < m_end; ++i) {
        const char c = base[i];
        if (m_quoted) {
            if (c == '"') {
                if (i + 1 == m_end && !m_eof) {
                    m_scan = i; // is it "" or the closing quote? Wait for the next byte.
                    return nullptr;
                }
                if (i + 1 < m_end && base[i + 1] == '"')
                    ++i;
                else
                    m_quoted = false;
            } else if (c == '\r' && i + 1 == m_end && !m_eof) {
                m_scan = i; // "\r\n" or a lone "\r"? Wait for the next byte.
                return nullptr;
            } else if (c == '\n' || (c == '\r' && (i + 1 == m_end || base[i + 1] != '\n'))) {
                ++m_breaksInRecord;
            }
            continue;
        }
        if (c == '\n' || c == '\r') {
            if (c == '\r' && i + 1 == m_end && !m_eof) {
                m_scan = i;
                return nullptr;
            }
            return base + i;
        }
        if (c == m_delimiter) {
            m_fieldStart = true;
        } else if (c == '"' && m_fieldStart) {
            m_quoted = true;
            m_fieldStart = false;
        } else {
            m_fieldStart = false;
        }
    }
    m_scan = m_end;
    return nullptr;
}

// Almost every record of a list: a plain line whose end lies in what was
// read, with a byte after it to tell "\r\n" from a lone "\r". The rest, and
// the first record (which may start with a byte-order mark), take the
// general way of Next.
[[gnu::always_inline]] inline bool RecordReader::NextPlain(Record& record)
{
    if (m_delimiter || m_first)
        return false;
    char* const base = m_buffer.get();
    const char* const start = base + m_begin;
    bool clean = true;
    const char* const end = FindLineBreak(start, base + m_end, clean);
    if (end + 1 >= base + m_end || static_cast<std::size_t>(end - start) > MaxRecord)
        return false;
    Give(record, std::string_view(start, static_cast<std::size_t>(end - start)), false, clean, 0,
        static_cast<std::size_t>(end - base) + (end[0] == '\r' && end[1] == '\n' ? 2 : 1));
    return true;
}

// Both ways of Next end here: the record handed over, its lines counted
// and the next record's start set.
[[gnu::always_inline]] inline void RecordReader::Give(
    Record& record, std::string_view text, bool cut, bool clean, std::uint64_t breaks, std::size_t next)
{
    record.text = text;
    record.cut = cut;
    record.clean = clean;
    record.line = m_line + 1;
    m_line += 1 + breaks;
    m_begin = next;
    m_scan = next;
}

bool RecordReader::Next(Record& record)
{
    if (NextPlain(record))
        return true;
    if (m_first) {
        m_first = false;
        while (m_end - m_begin < 3 && ReadMore()) { }
        if (m_end - m_begin >= 3 && std::memcmp(m_buffer.get() + m_begin, "\xEF\xBB\xBF", 3) == 0) {
            m_begin += 3;
            m_scan = m_begin;
        }
    }
    m_clean = true;
    m_quoted = false;
    m_fieldStart = true;
    m_breaksInRecord = 0;
    m_scan = m_begin;
    bool cut = false; // then its first MaxRecord bytes are kept at the buffer's start
    for (;;) {
        const char* end = FindEnd();
        char* const base = m_buffer.get();
        if (end || (m_eof && m_begin < m_end && m_error == 0)) {
            const char* stop = end ? end : base + m_end;
            std::size_t terminator = 0;
            if (end)
                terminator = (*end == '\r' && end + 1 < base + m_end && end[1] == '\n') ? 2 : 1;
            std::string_view text(base, MaxRecord);
            if (!cut) {
                text = std::string_view(base + m_begin, static_cast<std::size_t>(stop - (base + m_begin)));
                // Found whole within one buffer, but longer than a record may be.
                if (text.size() > MaxRecord) {
                    text = text.substr(0, MaxRecord);
                    cut = true;
                }
            }
            // CSV records are not scanned for clean bytes.
            Give(record, text, cut, !cut && !m_delimiter && m_clean, m_breaksInRecord,
                static_cast<std::size_t>(stop - base) + terminator);
            return true;
        }
        if (m_eof)
            return false;
        // Cut once more than a record may hold has come without its end: a
        // record of exactly MaxRecord bytes whose line end is still to be
        // read is whole.
        if (!cut && m_end - m_begin > MaxRecord) {
            // Keep the beginning at the buffer's start; the rest of the
            // buffer is read into and scanned, and then forgotten.
            Compact();
            cut = true;
        }
        if (cut) {
            // Forget what was scanned beyond the kept beginning, and read on
            // there: compacting would move the kept beginning away.
            const std::size_t pending = m_end - m_scan;
            std::memmove(base + MaxRecord, base + m_scan, pending);
            m_scan = MaxRecord;
            m_end = MaxRecord + pending;
            ReadMore();
            continue;
        }
        Compact();
        ReadMore();
    }
}
