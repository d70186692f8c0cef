#include "RecordReader.h"

#include "Bytes.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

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
    , m_quotes(delimiter)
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
        const char* found = Bytes::FindLineBreak(base + m_scan, base + m_end, m_clean);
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
    // opens a quoted field only at the field's start. The byte at the
    // record's offset MaxRecord is where a field still open is given up:
    // the scan stops there once to look.
    for (;;) {
        std::size_t stop = m_end;
        if (!m_pastLimit && !m_cutting && m_begin + MaxRecord < m_end)
            stop = m_begin + MaxRecord;
        if (const char* found = ScanCsv(stop))
            return found;
        if (m_scan < stop || stop == m_end)
            return nullptr; // waiting for a byte, or all scanned
        m_pastLimit = true;
        if (m_quotes.Quoted() && m_openBreak != NoBreak) {
            // Open at MaxRecord, across lines: the field never closes.
            m_unclosed = true;
            m_restart = true;
            return base + m_begin + m_openBreak;
        }
    }
}

const char* RecordReader::ScanCsv(std::size_t stop)
{
    char* const base = m_buffer.get();
    // Past the limit a line break inside quotes ends the record.
    const bool limit = m_pastLimit || m_cutting;
    std::size_t i = m_scan;
    for (; i < stop; ++i) {
        const char c = base[i];
        if (m_quotes.Quoted()) {
            // Inside quotes only a quote and a line break matter: the bytes
            // between are passed in a loop of their own.
            if (c != '"' && c != '\r' && c != '\n') {
                while (i + 1 < stop && base[i + 1] != '"' && base[i + 1] != '\r' && base[i + 1] != '\n')
                    ++i;
                continue;
            }
            if (c == '"') {
                if (i + 1 == m_end && !m_eof) {
                    m_scan = i; // is it "" or the closing quote? Wait for the next byte.
                    return nullptr;
                }
                // The quote, and a second one at once when they are "": the
                // field stays open, across stop too.
                m_quotes.Step(c);
                if (i + 1 < m_end && base[i + 1] == '"')
                    m_quotes.Step(base[++i]);
            } else if (c == '\r' && i + 1 == m_end && !m_eof) {
                m_scan = i; // "\r\n" or a lone "\r"? Wait for the next byte.
                return nullptr;
            } else if (limit && (c == '\n' || c == '\r')) {
                m_unclosed = true;
                return base + i;
            } else if (c == '\n' || (c == '\r' && (i + 1 == m_end || base[i + 1] != '\n'))) {
                if (m_openBreak == NoBreak) {
                    // Where reading starts again if this field never closes.
                    m_openBreak = (c == '\n' && base[i - 1] == '\r' ? i - 1 : i) - m_begin;
                    m_breaksBeforeOpen = m_breaksInRecord;
                }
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
        if (m_quotes.Step(c) == CsvQuotes::Role::Opening)
            m_openBreak = NoBreak;
        // In a field that opened with no quote only the delimiter and a
        // line break matter: the bytes between, in a loop of their own.
        if (m_quotes.Unquoted())
            while (i + 1 < stop && base[i + 1] != m_delimiter && base[i + 1] != '\r' && base[i + 1] != '\n')
                ++i;
    }
    // Past stop by one when a doubled quote's second half was stop's byte:
    // that byte is no quote of its own, so it is not scanned again.
    m_scan = i;
    return nullptr;
}

bool RecordReader::NextGeneral(Record& record)
{
    if (m_first) {
        m_first = false;
        while (m_end - m_begin < 3 && ReadMore()) { }
        if (m_end - m_begin >= 3 && std::memcmp(m_buffer.get() + m_begin, "\xEF\xBB\xBF", 3) == 0) {
            m_begin += 3;
            m_scan = m_begin;
        }
    }
    m_clean = true;
    m_quotes.Reset();
    m_breaksInRecord = 0;
    m_openBreak = NoBreak;
    m_breaksBeforeOpen = 0;
    m_pastLimit = false;
    m_cutting = false; // then the record's first MaxRecord bytes are kept at the buffer's start
    m_unclosed = false;
    m_restart = false;
    m_scan = m_begin;
    for (;;) {
        const char* end = FindEnd();
        char* const base = m_buffer.get();
        const bool atEnd = !end && m_eof && m_begin < m_end && m_error == 0;
        if (atEnd && m_delimiter && m_quotes.Quoted()) {
            // The input ended inside a quoted field: read again from the
            // line after the one where the field began to span lines.
            m_unclosed = true;
            if (!m_cutting && m_openBreak != NoBreak) {
                m_restart = true;
                end = base + m_begin + m_openBreak;
            }
        }
        if (end || atEnd) {
            const char* stop = end ? end : base + m_end;
            std::size_t terminator = 0;
            if (end)
                terminator = (*end == '\r' && end + 1 < base + m_end && end[1] == '\n') ? 2 : 1;
            bool cut = m_cutting;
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
            Give(record, text, cut, !cut && !m_delimiter && m_clean, m_restart ? m_breaksBeforeOpen : m_breaksInRecord,
                static_cast<std::size_t>(stop - base) + terminator);
            record.unclosed = m_unclosed;
            return true;
        }
        if (m_eof)
            return false;
        // Cut once more than a record may hold has been scanned without its
        // end. The byte held back for the next read (a "\r" that may begin
        // "\r\n", a quote that may be doubled) is not counted yet: a record
        // of exactly MaxRecord bytes is whole wherever a read ended after it.
        if (!m_cutting && m_scan - m_begin > MaxRecord) {
            // Keep the beginning at the buffer's start; the rest of the
            // buffer is read into and scanned, and then forgotten.
            Compact();
            m_cutting = true;
        }
        if (m_cutting) {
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
