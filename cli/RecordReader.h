#pragma once

#include "Bytes.h"
#include "Fields.h"
#include "Streams.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

// Records of a Source, in memory that does not grow with the input: a block
// buffer and nothing else.
//
// A record ends at "\n", "\r\n" or a lone "\r"; the last one need not end
// with one. With a CSV delimiter, a line break inside a field that opens
// with a double quote belongs to the field (RFC 4180), so a record may span
// lines. A UTF-8 byte-order mark at the very start is dropped.
//
// A quoted field that never closes would take the rest of the input: one
// still open at the record's byte MaxRecord, or at the end of the input,
// ends the record as unclosed. When the field spans lines, the record is
// its first line up to the field's first line break, and reading starts
// again at the line after it; past MaxRecord, a line break inside quotes
// ends a record that is cut anyway.
class RecordReader {
public:
    // Longer records are cut: Next gives their first MaxRecord bytes and
    // skips the rest without keeping it. A record's length is that of its
    // text, without its line end, whatever the reads that brought it: one of
    // exactly MaxRecord bytes is whole, with "\r\n" after it too.
    static constexpr std::size_t MaxRecord = 64 * 1024;

    // delimiter: the CSV delimiter, or 0 when fields are not quoted CSV.
    RecordReader(Source& source, char delimiter);
    RecordReader(const RecordReader&) = delete;
    RecordReader& operator=(const RecordReader&) = delete;

    struct Record {
        std::string_view text; // without its line end; valid until the next call
        std::uint64_t line = 0; // its first line, counted from 1
        bool cut = false; // longer than MaxRecord: text is its beginning
        // Known to hold only ASCII from 32 to 126 but the backslash: nothing
        // to escape or convert. False says nothing (CSV records are not
        // scanned for it).
        bool clean = false;
        bool unclosed = false; // a quoted field of it never closed (see above)
    };

    // The next record. False at the end of the input or on a read error
    // (see Error); the records before it stay valid results. A record that
    // the error or an interruption left unfinished is not given.
    // Inline in its caller's loop, the plain way too: called, it cost 33
    // instructions a line more (200,000 lines: 6.6 M, callgrind,
    // rarerada-check iban).
    [[gnu::always_inline]] bool Next(Record& record) { return NextPlain(record) || NextGeneral(record); }

    // What the source said went wrong (an errno value or a StreamError), or 0.
    int Error() const { return m_error; }
    std::uint64_t BytesRead() const { return m_bytesRead; }

private:
    bool NextPlain(Record& record);
    bool NextGeneral(Record& record);
    // Hands text over as the next record, which spans breaks line breaks
    // beside its own end; the record after it starts at next.
    void Give(Record& record, std::string_view text, bool cut, bool clean, std::uint64_t breaks, std::size_t next);
    // Moves the current record to the buffer's start.
    void Compact();
    // Reads more into the buffer's free end; false at the end of the input or
    // on an error.
    bool ReadMore();
    // Where the record starting at m_begin ends, scanning from m_scan;
    // nullptr when the buffer ends first.
    const char* FindEnd();
    // FindEnd's CSV scan from m_scan to stop: the end found, or nullptr
    // with m_scan where the scan stopped (stop, or a byte that waits for the
    // next read).
    const char* ScanCsv(std::size_t stop);

    Source& m_source;
    char m_delimiter;
    std::unique_ptr<char[]> m_buffer;
    std::size_t m_begin = 0; // start of the current record
    std::size_t m_scan = 0; // how far the current record has been scanned
    std::size_t m_end = 0; // end of the bytes read
    // Scan state across refills: where the record stands by the quote rule
    // that the field splitter and the delimiter's choice follow too.
    CsvQuotes m_quotes;
    bool m_clean = true; // every byte of the record scanned so far is clean
    std::uint64_t m_breaksInRecord = 0; // line breaks inside quoted fields
    // The open field's first line break (from m_begin), and the breaks
    // before it; whether the scan has passed MaxRecord; whether the record
    // is being cut; whether it ends unclosed, and at m_openBreak.
    static constexpr std::size_t NoBreak = static_cast<std::size_t>(-1);
    std::size_t m_openBreak = NoBreak;
    std::uint64_t m_breaksBeforeOpen = 0;
    bool m_pastLimit = false;
    bool m_cutting = false;
    bool m_unclosed = false;
    bool m_restart = false;
    bool m_eof = false;
    bool m_first = true;
    int m_error = 0;
    std::uint64_t m_line = 0; // lines before the current record
    std::uint64_t m_bytesRead = 0;
};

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
    const char* const end = Bytes::FindLineBreak(start, base + m_end, clean);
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
    record.unclosed = false;
    record.line = m_line + 1;
    m_line += 1 + breaks;
    m_begin = next;
    m_scan = next;
}
