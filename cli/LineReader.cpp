#include "LineReader.h"

#include <cerrno>
#include <cstring>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
constexpr std::size_t BlockSize = 1 << 20;
// Mapped pages already read are given back every this many bytes, so that a
// large file does not stay resident as it is read.
constexpr std::size_t ReleaseEvery = 2 << 20;
} // namespace

LineReader::LineReader(int fd)
    : m_fd(fd)
{
    // Mapped pages are read straight from the page cache, without the copy
    // that read() makes; and only the pages in use stay resident.
    struct stat info;
    if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0) {
        void* map = mmap(nullptr, static_cast<std::size_t>(info.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
        if (map != MAP_FAILED) {
            madvise(map, static_cast<std::size_t>(info.st_size), MADV_SEQUENTIAL);
            m_mapped = static_cast<const char*>(map);
            m_mappedSize = static_cast<std::size_t>(info.st_size);
            return;
        }
    }
    m_buffer.resize(BlockSize);
}

LineReader::~LineReader()
{
    if (m_mapped)
        munmap(const_cast<char*>(m_mapped), m_mappedSize);
}

bool LineReader::Fill()
{
    if (m_begin > 0) {
        std::memmove(m_buffer.data(), m_buffer.data() + m_begin, m_end - m_begin);
        m_end -= m_begin;
        m_begin = 0;
    }
    // A line longer than the buffer: make room for one more block of it.
    if (m_buffer.size() - m_end < BlockSize / 2)
        m_buffer.resize(m_buffer.size() * 2);
    for (;;) {
        const ssize_t n = read(m_fd, m_buffer.data() + m_end, m_buffer.size() - m_end);
        if (n > 0) {
            m_end += static_cast<std::size_t>(n);
            m_bytesRead += static_cast<std::uint64_t>(n);
            return true;
        }
        if (n == 0) {
            m_eof = true;
            return false;
        }
        if (errno != EINTR) {
            m_error = errno;
            m_eof = true;
            return false;
        }
    }
}

bool LineReader::Next(std::string_view& line)
{
    if (m_mapped) {
        if (m_begin >= m_mappedSize)
            return false;
        const char* start = m_mapped + m_begin;
        const void* newline = std::memchr(start, '\n', m_mappedSize - m_begin);
        std::size_t length
            = newline ? static_cast<std::size_t>(static_cast<const char*>(newline) - start) : m_mappedSize - m_begin;
        m_begin += length + (newline ? 1 : 0);
        m_bytesRead = m_begin;
        if (m_begin - m_released >= ReleaseEvery) {
            // Only whole pages before the current line: its text must stay.
            const std::size_t upTo = (static_cast<std::size_t>(start - m_mapped) / ReleaseEvery) * ReleaseEvery;
            if (upTo > m_released) {
                madvise(const_cast<char*>(m_mapped) + m_released, upTo - m_released, MADV_DONTNEED);
                m_released = upTo;
            }
        }
        if (length > 0 && start[length - 1] == '\r')
            --length;
        line = std::string_view(start, length);
        return true;
    }
    std::size_t searched = m_begin;
    for (;;) {
        const char* start = m_buffer.data() + m_begin;
        const void* newline = std::memchr(m_buffer.data() + searched, '\n', m_end - searched);
        if (newline || m_eof) {
            const char* stop = newline ? static_cast<const char*>(newline) : m_buffer.data() + m_end;
            if (!newline && stop == start)
                return false;
            std::size_t length = static_cast<std::size_t>(stop - start);
            m_begin += length + (newline ? 1 : 0);
            if (length > 0 && start[length - 1] == '\r')
                --length;
            line = std::string_view(start, length);
            return true;
        }
        const std::size_t scannedFromBegin = m_end - m_begin;
        Fill();
        searched = m_begin + scannedFromBegin;
    }
}
