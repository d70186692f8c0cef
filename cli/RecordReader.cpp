#include "RecordReader.h"

#include "Bytes.h"
#include "Interrupt.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// The first "\n" or "\r" in [p, end), or end: one pass for both, sixteen
// bytes at a time, since it runs once for every line of a list. The same
// pass finds whether every byte before it is Bytes::Clean, which spares the line
// a second pass (Bytes::Scan) later; clean is cleared if one is not.
// Inline: a call would cost a fifth of the search.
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
// more: every page of the buffer costs a fault when it is first touched, and
// a block small enough to stay in the processor's cache is read back from
// there after read() has copied it in.
constexpr std::size_t Capacity = 1 << 18;
static_assert(Capacity >= 4 * RecordReader::MaxRecord);
} // namespace

RecordReader::RecordReader(int fd, char delimiter, Scan scan)
    : m_fd(fd)
    , m_delimiter(delimiter)
    , m_wide(Runs(scan) ? scan : Scan::Lines)
    , m_buffer(new char[Capacity])
{
    // A regular file should give all it holds from where it stands; if it
    // gives less, it was cut short while it was read.
    struct stat info;
    if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        const off_t at = lseek(fd, 0, SEEK_CUR);
        if (at >= 0 && at <= info.st_size) {
            m_regular = true;
            m_expected = static_cast<std::uint64_t>(info.st_size - at);
        }
    }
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
    for (;;) {
        const ssize_t n = read(m_fd, m_buffer.get() + m_end, Capacity - m_end);
        if (n > 0) {
            m_end += static_cast<std::size_t>(n);
            m_bytesRead += static_cast<std::uint64_t>(n);
            return true;
        }
        if (n == 0) {
            m_eof = true;
            if (m_regular && m_bytesRead < m_expected)
                m_error = Shrunk;
            return false;
        }
        if (errno != EINTR) {
            m_error = errno;
            m_eof = true;
            return false;
        }
        // Interrupted by a signal the run stops for: the end of this input,
        // and no error of it.
        if (Interrupt::Pending() != 0) {
            m_eof = true;
            return false;
        }
    }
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
            } else if (c == '\n' || (c == '\r' && (i + 1 >= m_end || base[i + 1] != '\n'))) {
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
    record.text = std::string_view(start, static_cast<std::size_t>(end - start));
    record.cut = false;
    record.clean = clean;
    record.line = ++m_line;
    m_begin = static_cast<std::size_t>(end - base) + (end[0] == '\r' && end[1] == '\n' ? 2 : 1);
    return true;
}

#if defined(__x86_64__) && !defined(RARERADA_NO_SIMD)
#define RARERADA_WIDE_SCAN
#include <immintrin.h>
#endif

#if defined(RARERADA_WIDE_SCAN)
namespace {

// Of the 64 bytes at a window's start, a bit each: line breaks ("\n" or
// "\r"), the "\r" that begins a "\r\n", and bytes that are not
// Bytes::Clean, line breaks among them.
struct Window {
    std::uint64_t breaks, pairs, unclean;
};

// Inline, but not forced: each is taken into the one function of its own
// kind of scan (flatten), whose target allows its instructions.
inline std::uint64_t Bits(__m128i m0, __m128i m1, __m128i m2, __m128i m3)
{
    const auto bits = [](__m128i m) { return static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(m))); };
    return bits(m0) | bits(m1) << 16 | bits(m2) << 32 | bits(m3) << 48;
}

inline __m128i Feeds(__m128i v)
{
    return _mm_cmpeq_epi8(v, _mm_set1_epi8('\n'));
}

inline __m128i Returns(__m128i v)
{
    return _mm_cmpeq_epi8(v, _mm_set1_epi8('\r'));
}

inline Window ReadSse2(const char* p)
{
    const __m128i v0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i v1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
    const __m128i v2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 32));
    const __m128i v3 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 48));
    const std::uint64_t feeds = Bits(Feeds(v0), Feeds(v1), Feeds(v2), Feeds(v3));
    const std::uint64_t returns = Bits(Returns(v0), Returns(v1), Returns(v2), Returns(v3));
    return {feeds | returns, returns & (feeds >> 1),
        Bits(Bytes::Unclean(v0), Bytes::Unclean(v1), Bytes::Unclean(v2), Bytes::Unclean(v3))};
}

__attribute__((target("avx2"))) inline std::uint64_t Bits(__m256i low, __m256i high)
{
    return static_cast<std::uint64_t>(static_cast<unsigned>(_mm256_movemask_epi8(low)))
        | static_cast<std::uint64_t>(static_cast<unsigned>(_mm256_movemask_epi8(high))) << 32;
}

__attribute__((target("avx2"))) inline __m256i Unclean(__m256i v)
{
    // Signed: 128 and up are below 32 too.
    return _mm256_or_si256(_mm256_cmpgt_epi8(_mm256_set1_epi8(0x20), v),
        _mm256_or_si256(_mm256_cmpeq_epi8(v, _mm256_set1_epi8('\\')), _mm256_cmpeq_epi8(v, _mm256_set1_epi8(0x7f))));
}

__attribute__((target("avx2"))) inline Window ReadAvx2(const char* p)
{
    const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
    const __m256i lf = _mm256_set1_epi8('\n'), cr = _mm256_set1_epi8('\r');
    const std::uint64_t feeds = Bits(_mm256_cmpeq_epi8(low, lf), _mm256_cmpeq_epi8(high, lf));
    const std::uint64_t returns = Bits(_mm256_cmpeq_epi8(low, cr), _mm256_cmpeq_epi8(high, cr));
    return {feeds | returns, returns & (feeds >> 1), Bits(Unclean(low), Unclean(high))};
}

__attribute__((target("avx512bw"))) inline Window ReadAvx512(const char* p)
{
    const __m512i v = _mm512_loadu_si512(p);
    const std::uint64_t feeds = _mm512_cmpeq_epi8_mask(v, _mm512_set1_epi8('\n'));
    const std::uint64_t returns = _mm512_cmpeq_epi8_mask(v, _mm512_set1_epi8('\r'));
    // Signed: 128 and up are below 32 too.
    const std::uint64_t unclean = _mm512_cmplt_epi8_mask(v, _mm512_set1_epi8(0x20))
        | _mm512_cmpeq_epi8_mask(v, _mm512_set1_epi8('\\')) | _mm512_cmpeq_epi8_mask(v, _mm512_set1_epi8(0x7f));
    return {feeds | returns, returns & (feeds >> 1), unclean};
}

} // namespace

// One line after another, each search for a line end is a loop of its own,
// and its exit mispredicts whenever the lengths vary. Here 64 bytes are
// tested at once, and the lines in them come from the bits.
template <auto Read> inline std::size_t RecordReader::WindowLines(Record* records, std::size_t max)
{
    std::size_t n = 0;
    const char* const base = m_buffer.get();
    while (n < max && m_begin + 64 <= m_end) {
        const Window w = Read(base + m_begin);
        unsigned at = 0; // where the next line starts, in the window
        while (n < max) {
            const std::uint64_t ahead = w.breaks & (~std::uint64_t {0} << at);
            // The byte after a line end must be in the window too, to tell
            // "\r\n" from a lone "\r".
            if (ahead == 0 || ahead == std::uint64_t {1} << 63)
                break;
            const auto end = static_cast<unsigned>(__builtin_ctzll(ahead));
            Record& record = records[n++];
            record.text = std::string_view(base + m_begin + at, end - at);
            record.cut = false;
            // The line end is not Clean: the line is when nothing before it is.
            record.clean = static_cast<unsigned>(__builtin_ctzll(w.unclean & (~std::uint64_t {0} << at))) == end;
            record.line = ++m_line;
            at = end + 1 + static_cast<unsigned>((w.pairs >> end) & 1);
            if (at == 64)
                break;
        }
        if (at == 0)
            break; // a line of 63 bytes or more: the general way
        m_begin += at;
    }
    return n;
}

[[gnu::flatten]] std::size_t RecordReader::Sse2Lines(Record* records, std::size_t max)
{
    return WindowLines<ReadSse2>(records, max);
}

__attribute__((target("avx2"), flatten)) std::size_t RecordReader::Avx2Lines(Record* records, std::size_t max)
{
    return WindowLines<ReadAvx2>(records, max);
}

__attribute__((target("avx512bw"), flatten)) std::size_t RecordReader::Avx512Lines(Record* records, std::size_t max)
{
    return WindowLines<ReadAvx512>(records, max);
}
#endif

bool RecordReader::Runs(Scan scan)
{
#if defined(RARERADA_WIDE_SCAN)
    __builtin_cpu_init();
    switch (scan) {
    case Scan::Lines:
    case Scan::Sse2:
        return true;
    case Scan::Avx2:
        return __builtin_cpu_supports("avx2");
    case Scan::Avx512:
        return __builtin_cpu_supports("avx512bw");
    }
    return false;
#else
    return scan == Scan::Lines;
#endif
}

RecordReader::Scan RecordReader::Fastest()
{
    static const Scan fastest = [] {
        for (const Scan s : {Scan::Avx512, Scan::Avx2, Scan::Sse2})
            if (Runs(s))
                return s;
        return Scan::Lines;
    }();
    return fastest;
}

std::size_t RecordReader::NextPlainLines(Record* records, std::size_t max)
{
    if (m_delimiter || m_first)
        return 0;
    std::size_t n = 0;
#if defined(RARERADA_WIDE_SCAN)
    switch (m_wide) {
    case Scan::Avx512:
        n = Avx512Lines(records, max);
        break;
    case Scan::Avx2:
        n = Avx2Lines(records, max);
        break;
    case Scan::Sse2:
        n = Sse2Lines(records, max);
        break;
    case Scan::Lines:
        break;
    }
#endif
    while (n < max && NextPlain(records[n]))
        ++n;
    return n;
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
            if (cut) {
                record.text = std::string_view(base, MaxRecord);
            } else {
                record.text = std::string_view(base + m_begin, static_cast<std::size_t>(stop - (base + m_begin)));
                // Found whole within one buffer, but longer than a record may be.
                if (record.text.size() > MaxRecord) {
                    record.text = record.text.substr(0, MaxRecord);
                    cut = true;
                }
            }
            record.cut = cut;
            // CSV records are not scanned for it.
            record.clean = !cut && !m_delimiter && m_clean;
            record.line = m_line + 1;
            m_line += 1 + m_breaksInRecord;
            m_begin = static_cast<std::size_t>(stop - base) + terminator;
            m_scan = m_begin;
            return true;
        }
        if (m_eof)
            return false;
        if (!cut && m_end - m_begin >= MaxRecord) {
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
