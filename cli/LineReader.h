#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

// Lines of a file descriptor. A regular file is mapped and read in place;
// anything else (a pipe, a terminal) is read in large blocks, so memory grows
// with the longest line, never with the number of lines.
class LineReader {
public:
    explicit LineReader(int fd);
    ~LineReader();
    LineReader(const LineReader&) = delete;
    LineReader& operator=(const LineReader&) = delete;

    // The next line without its "\n" or "\r\n"; the last line need not end
    // with one. The view lasts until the next call. False at the end of the
    // input or on a read error (see Error).
    bool Next(std::string_view& line);

    // The errno of a failed read, 0 when there was none.
    int Error() const { return m_error; }
    std::uint64_t BytesRead() const { return m_bytesRead; }

private:
    bool Fill();

    int m_fd;
    const char* m_mapped = nullptr;
    std::size_t m_mappedSize = 0;
    std::size_t m_released = 0;
    std::vector<char> m_buffer;
    std::size_t m_begin = 0;
    std::size_t m_end = 0;
    bool m_eof = false;
    int m_error = 0;
    std::uint64_t m_bytesRead = 0;
};
