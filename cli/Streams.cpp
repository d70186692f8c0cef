#include "Streams.h"

#include "Interrupt.h"
#include "Messages.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

FdSource::FdSource(int fd)
    : m_fd(fd)
{
    struct stat info;
    if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        const off_t at = lseek(fd, 0, SEEK_CUR);
        if (at >= 0 && at <= info.st_size) {
            m_regular = true;
            m_whole = at == 0;
            m_expected = static_cast<std::uint64_t>(info.st_size - at);
        }
    }
}

std::size_t FdSource::Read(char* to, std::size_t size, int& error)
{
    for (;;) {
        // Asked before each read too: an input that never ends (/dev/zero,
        // a line without end) must not keep the run going.
        if (Interrupt::Pending() != 0) {
            error = StreamError::Interrupted;
            return 0;
        }
        const ssize_t n = read(m_fd, to, size);
        if (n > 0) {
            m_read += static_cast<std::uint64_t>(n);
            return static_cast<std::size_t>(n);
        }
        if (n == 0) {
            if (m_regular && m_read < m_expected)
                error = StreamError::Shrunk;
            return 0;
        }
        if (errno != EINTR) {
            error = errno;
            return 0;
        }
    }
}

namespace {

long long NowMs()
{
    timespec t {};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<long long>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

// How long a write may wait once a signal asked the run to end.
constexpr long long GraceMs = 250;

// The pauses while a pipe is watched until it empties, in microseconds:
// short at first, as a reader that keeps up empties it at once, then longer.
constexpr long long FirstPauseUs = 50;
constexpr long long LongestPauseUs = 16000;

// What the pipe fd can hold (grown to size where it holds less and the
// system lets it be), or -1 where that is not known (a socket).
long long PipeCapacity(int fd, std::size_t size)
{
#ifdef F_GETPIPE_SZ
    long long capacity = fcntl(fd, F_GETPIPE_SZ);
    if (capacity >= 0 && static_cast<std::size_t>(capacity) < size && size <= INT_MAX)
        capacity = std::max(capacity, static_cast<long long>(fcntl(fd, F_SETPIPE_SZ, static_cast<int>(size))));
    return capacity;
#else
    (void)fd;
    (void)size;
    return -1;
#endif
}

} // namespace

FdSink::FdSink(int fd)
    : m_fd(fd)
{
    struct stat info;
    if (fstat(fd, &info) == 0) {
        m_regular = S_ISREG(info.st_mode);
        m_pipe = S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode);
    }
}

bool FdSink::WritableSoon()
{
    if (m_deadline < 0)
        m_deadline = NowMs() + GraceMs;
    pollfd p {m_fd, POLLOUT, 0};
    const long long left = std::max(0LL, m_deadline - NowMs());
    return poll(&p, 1, static_cast<int>(left)) == 1 && (p.revents & POLLOUT) != 0;
}

bool FdSink::EmptySoon()
{
    for (long long pause = FirstPauseUs;; pause = std::min(2 * pause, LongestPauseUs)) {
        // A pipe whose reader has gone keeps what it did not read: the
        // write is made, and fails (EPIPE).
        pollfd p {m_fd, POLLOUT, 0};
        int unread = 0;
        if (poll(&p, 1, 0) < 0 || (p.revents & (POLLERR | POLLHUP)) != 0 || ioctl(m_fd, FIONREAD, &unread) != 0
            || unread <= 0)
            return true;
        long long wait = pause;
        if (Interrupt::Pending() != 0) {
            if (m_deadline < 0)
                m_deadline = NowMs() + GraceMs;
            const long long left = m_deadline - NowMs();
            if (left <= 0)
                return false;
            wait = std::min(wait, left * 1000);
        }
        // A pause that a signal ends early. POLLOUT would not do: it says
        // there is room for PIPE_BUF bytes, not for the line.
        const timespec t {static_cast<time_t>(wait / 1000000), static_cast<long>(wait % 1000000) * 1000};
        nanosleep(&t, nullptr);
    }
}

int FdSink::WriteLong(std::string_view bytes, std::size_t& written)
{
    const std::size_t end = bytes.find('\n');
    const std::size_t first = end == std::string_view::npos ? bytes.size() : end + 1;
    std::size_t size = first;
    const long long capacity = PipeCapacity(m_fd, first);
    if (capacity >= 0 && first <= static_cast<std::size_t>(capacity)) {
        // An empty pipe takes the line in one write that never waits, and
        // the whole lines after it that fit too: one wait for them all
        // (40,000 lines of 6 KB into | cat: 1.46 s, 1.47 s before lines
        // longer than PIPE_BUF were held back; a wait for each line alone
        // took two to three times as long).
        if (!EmptySoon())
            return StreamError::Interrupted;
        const std::size_t last = bytes.substr(0, static_cast<std::size_t>(capacity)).rfind('\n');
        size = std::max(first, last + 1);
    } else if (Interrupt::Pending() != 0 && !WritableSoon()) {
        return StreamError::Interrupted;
    }
    // The write is not to be cut by a signal, where it waits after all (a
    // socket, a pipe that cannot grow to the line, another writer).
    const Interrupt::Hold hold;
    while (written < size) {
        const ssize_t n = write(m_fd, bytes.data() + written, size - written);
        if (n > 0)
            written += static_cast<std::size_t>(n);
        else if (n == 0 || errno != EINTR)
            return n < 0 ? errno : EIO;
    }
    return 0;
}

void FdSink::CutBack(std::size_t written, std::string_view bytes)
{
    const off_t end = lseek(m_fd, 0, SEEK_CUR);
    if (end < 0)
        return;
    const std::size_t last = bytes.substr(0, written).rfind('\n');
    const std::size_t whole = last == std::string_view::npos ? 0 : last + 1;
    const off_t keep = end - static_cast<off_t>(written - whole);
    if (keep >= 0 && ftruncate(m_fd, keep) == 0)
        lseek(m_fd, keep, SEEK_SET);
}

int FdSink::Write(std::string_view bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        std::size_t size = bytes.size() - done;
        if (m_pipe && size > PIPE_BUF) {
            // The whole lines that fit in PIPE_BUF, or the first line alone
            // when it is longer.
            const std::string_view head = bytes.substr(done, PIPE_BUF);
            const std::size_t last = head.rfind('\n');
            if (last != std::string_view::npos) {
                size = last + 1;
            } else {
                // The kernel may split a write this long: in one piece or
                // not at all.
                std::size_t written = 0;
                const int error = WriteLong(bytes.substr(done), written);
                done += written;
                if (error != 0)
                    return error;
                continue;
            }
        }
        if (Interrupt::Pending() != 0 && !WritableSoon())
            return StreamError::Interrupted;
        const ssize_t n = write(m_fd, bytes.data() + done, size);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue; // the loop asks whether the signal ends the run
        const int error = n < 0 ? errno : EIO;
        if (m_regular)
            CutBack(done, bytes);
        return error;
    }
    return 0;
}

MemorySource::MemorySource(std::string_view text, std::vector<std::size_t> chunks)
    : m_text(text)
    , m_chunks(std::move(chunks))
{
    m_chunks.erase(std::remove(m_chunks.begin(), m_chunks.end(), std::size_t {0}), m_chunks.end());
}

std::size_t MemorySource::Read(char* to, std::size_t size, int&)
{
    std::size_t n = std::min(size, m_text.size());
    if (!m_chunks.empty()) {
        n = std::min(n, m_chunks[m_next]);
        m_next = (m_next + 1) % m_chunks.size();
    }
    if (n > 0)
        std::memcpy(to, m_text.data(), n);
    m_text.remove_prefix(n);
    return n;
}

PeekingSource::PeekingSource(Source& source, const std::function<bool(std::string_view)>& enough)
    : m_source(source)
{
    char chunk[1 << 12];
    while (m_start.size() < Peek && !enough(m_start)) {
        const std::size_t n = m_source.Read(chunk, std::min(sizeof chunk, Peek - m_start.size()), m_error);
        if (n == 0) {
            m_ended = true;
            break;
        }
        m_start.append(chunk, n);
    }
}

std::size_t PeekingSource::Read(char* to, std::size_t size, int& error)
{
    if (m_given < m_start.size()) {
        const std::size_t n = std::min(size, m_start.size() - m_given);
        std::memcpy(to, m_start.data() + m_given, n);
        m_given += n;
        return n;
    }
    // A read that said the input was over (or failed) is not made again: on
    // a terminal it would wait for a second end of input.
    if (m_ended) {
        if (m_error != 0)
            error = m_error;
        return 0;
    }
    return m_source.Read(to, size, error);
}

std::string OutputFile::Open(const std::string& path)
{
    m_path = path;
    if (path == "-") {
        m_fd = STDOUT_FILENO;
        return {};
    }
    struct stat info;
    const bool exists = stat(path.c_str(), &info) == 0;
    if (exists && S_ISDIR(info.st_mode))
        return "impossibile scrivere " + Name() + ": è una cartella";
    if (exists && !S_ISREG(info.st_mode)) {
        m_fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
        if (m_fd < 0)
            return "impossibile scrivere " + Name() + ": " + Messages::Describe(errno);
        m_owned = true;
        return {};
    }
    // In the same folder, so that the rename is one step of the file
    // system and never a copy.
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1);
    std::string pattern = (slash == std::string::npos ? std::string() : folder) + ".rarerada-XXXXXX";
    m_fd = mkostemp(pattern.data(), O_CLOEXEC);
    if (m_fd < 0) {
        const int error = errno;
        return "impossibile creare un file nella cartella '" + folder
            + "': " + (error == ENOENT ? std::string("la cartella non esiste") : Messages::Describe(error));
    }
    m_owned = true;
    m_temporary = pattern;
    // A file replaced keeps its permissions; a new one gets those the umask
    // gives, not mkstemp's 0600.
    mode_t mode = info.st_mode & 07777;
    if (!exists) {
        const mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
    }
    fchmod(m_fd, mode);
    return {};
}

std::string OutputFile::Name() const
{
    return m_path == "-" ? std::string("lo standard output") : "'" + m_path + "'";
}

std::string OutputFile::Commit()
{
    if (m_temporary.empty())
        return {};
    // Synced before the rename: a crash after it must not leave an empty
    // file in the place of the old one.
    if (fsync(m_fd) != 0 || std::rename(m_temporary.c_str(), m_path.c_str()) != 0) {
        const int error = errno;
        Abandon();
        return "impossibile scrivere " + Name() + ": " + Messages::Describe(error);
    }
    m_temporary.clear();
    close(m_fd);
    m_fd = -1;
    m_owned = false;
    return {};
}

void OutputFile::Abandon()
{
    if (!m_temporary.empty())
        unlink(m_temporary.c_str());
    m_temporary.clear();
    if (m_owned)
        close(m_fd);
    m_owned = false;
    m_fd = -1;
}
