#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

// Records of a file descriptor, read with read() from where it stands, in
// memory that does not grow with the input: a block buffer and nothing else.
//
// A record ends at "\n", "\r\n" or a lone "\r"; the last one need not end
// with one. With a CSV delimiter, a line break inside a field that opens
// with a double quote belongs to the field (RFC 4180), so a record may span
// lines. A UTF-8 byte-order mark at the very start is dropped.
class RecordReader {
public:
    // Longer records are cut: Next gives their first MaxRecord bytes and
    // skips the rest without keeping it.
    static constexpr std::size_t MaxRecord = 64 * 1024;

    // Errors of our own beside errno values: a regular file that ended
    // before the size it had when reading began.
    static constexpr int Shrunk = -1;

    // How NextPlainLines finds lines: 64 bytes at a time, by SSE2 (every
    // x86-64 processor), AVX2 or AVX-512BW, or one line after another as
    // Next does (every processor).
    enum class Scan { Lines, Sse2, Avx2, Avx512 };
    // Whether this build and this processor have scan.
    static bool Runs(Scan scan);
    // The fastest of them that runs.
    static Scan Fastest();

    // delimiter: the CSV delimiter, or 0 when fields are not quoted CSV.
    RecordReader(int fd, char delimiter, Scan scan = Fastest());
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
    };

    // The next record. False at the end of the input or on a read error
    // (see Error); the records before it stay valid results.
    bool Next(Record& record);

    // Up to max of the next records into records, as Next would give them,
    // as long as each is a plain line (no CSV delimiter, not the first
    // record) that lies whole in what was read: no read and no move of the
    // buffer, so that all of them stay valid until the next call of either.
    // 0 when the next record needs Next.
    std::size_t NextPlainLines(Record* records, std::size_t max);

    // The errno of a failed read, Shrunk, or 0.
    int Error() const { return m_error; }
    std::uint64_t BytesRead() const { return m_bytesRead; }

private:
    bool NextPlain(Record& record);
    // The lines that NextPlainLines finds in windows of 64 bytes, which Read
    // tests; a function for each kind of scan.
    template <auto Read> std::size_t WindowLines(Record* records, std::size_t max);
    std::size_t Sse2Lines(Record* records, std::size_t max);
    std::size_t Avx2Lines(Record* records, std::size_t max);
    std::size_t Avx512Lines(Record* records, std::size_t max);
    // Moves the current record to the buffer's start.
    void Compact();
    // Reads more into the buffer's free end; false at the end of the input or
    // on an error (a regular file that ends short is Shrunk).
    bool ReadMore();
    // Where the record starting at m_begin ends, scanning from m_scan;
    // nullptr when the buffer ends first. lineEnd receives its length.
    const char* FindEnd();

    int m_fd;
    char m_delimiter;
    Scan m_wide;
    std::unique_ptr<char[]> m_buffer;
    std::size_t m_begin = 0; // start of the current record
    std::size_t m_scan = 0; // how far the current record has been scanned
    std::size_t m_end = 0; // end of the bytes read
    // Scan state across refills: inside a quoted field; at a field's start.
    bool m_quoted = false;
    bool m_fieldStart = true;
    bool m_clean = true; // every byte of the record scanned so far is clean
    std::uint64_t m_breaksInRecord = 0; // line breaks inside quoted fields
    bool m_eof = false;
    bool m_first = true;
    int m_error = 0;
    std::uint64_t m_line = 0; // lines before the current record
    std::uint64_t m_bytesRead = 0;
    std::uint64_t m_expected = 0; // a regular file's size from where reading began
    bool m_regular = false;
};
