#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// Where the list checker's bytes come from and where its lines go: file
// descriptors in the program, memory in tests and in the web page. The
// reader, the checker and the output know only these two interfaces.

// Errors of our own beside errno values.
namespace StreamError {
// A regular file ended before the size it had when reading began.
inline constexpr int Shrunk = -1;
// A signal the run stops for arrived (Interrupt): not a failure of the input.
inline constexpr int Interrupted = -2;
// A fault of the source's own, which its Why says.
inline constexpr int Own = -3;
// The writer takes no more lines (Output::Stop): no fault of the sink's.
inline constexpr int Stopped = -4;
} // namespace StreamError

class Source {
public:
    virtual ~Source() = default;
    // Reads up to size (> 0) bytes into to and gives how many: 0 at the end
    // of the input, or on an error, which it puts in error (an errno value
    // or a StreamError); error is left alone otherwise.
    virtual std::size_t Read(char* to, std::size_t size, int& error) = 0;
    // How many bytes the input holds from where it stands, when that is
    // known before reading (a regular file); 0 otherwise.
    virtual std::uint64_t Size() const { return 0; }
    // After StreamError::Own: why, in Italian.
    virtual std::string_view Why() const { return {}; }
    // The descriptor of the regular file that this source reads from its
    // first byte, for a reader that would rather read it where it lies (a
    // workbook's zip); -1 when there is none. It stays this source's.
    virtual int File() const { return -1; }
};

class Sink {
public:
    virtual ~Sink() = default;
    // Writes all of bytes, which start and end at a line end: 0 when done,
    // else the errno value or StreamError that stopped it. After an error,
    // what reached the destination ends with a whole line wherever the
    // destination lets it be cut back (a regular file) or takes writes that
    // cannot be split (a pipe).
    virtual int Write(std::string_view bytes) = 0;
};

// A file descriptor, from where it stands. A regular file that gives less
// than its size had when the source was made was cut short while read:
// StreamError::Shrunk. A read is not retried once a signal the run stops for
// has arrived (StreamError::Interrupted).
class FdSource : public Source {
public:
    explicit FdSource(int fd);
    std::size_t Read(char* to, std::size_t size, int& error) override;
    std::uint64_t Size() const override { return m_regular ? m_expected : 0; }
    int File() const override { return m_whole ? m_fd : -1; }

private:
    int m_fd;
    bool m_regular = false;
    bool m_whole = false; // a regular file read from its first byte
    std::uint64_t m_expected = 0;
    std::uint64_t m_read = 0;
};

// A file descriptor. A regular file is cut back to its last whole line when a
// write fails (a full disk or a file size limit). A pipe or socket gets its
// lines in writes of at most PIPE_BUF bytes that end at a line end, which the
// kernel never splits. A line longer than PIPE_BUF, which a signal could cut
// while its write waits, is written with the signals the run stops for held
// off, into a pipe only once the pipe is empty and holds it (grown to the
// line where it is smaller), so that the write never waits; a pipe that
// cannot grow to the line, and a socket, may make that write wait for the
// reader. Once a signal the run stops for has arrived, a write that would
// wait more than a quarter of a second (a reader that has stalled) is not
// made, and a long line not begun: StreamError::Interrupted.
class FdSink : public Sink {
public:
    explicit FdSink(int fd);
    int Write(std::string_view bytes) override;

private:
    bool WritableSoon();
    // Waits until the pipe has nothing unread: true then, false once a
    // signal the run stops for has waited a quarter of a second.
    bool EmptySoon();
    // bytes, whose first line is longer than PIPE_BUF, into a pipe or
    // socket: that line, and the whole lines after it that an empty pipe
    // holds too; how many bytes went in written. 0, an errno value, or
    // StreamError::Interrupted with nothing written.
    int WriteLong(std::string_view bytes, std::size_t& written);
    void CutBack(std::size_t written, std::string_view bytes);

    int m_fd;
    bool m_regular = false;
    bool m_pipe = false;
    long long m_deadline = -1; // in milliseconds of CLOCK_MONOTONIC, once a signal is pending
};

// Text handed out in pieces: the sizes of chunks in turn, over and over (the
// whole text at once when chunks is empty), as a pipe hands out what was
// written into it.
class MemorySource : public Source {
public:
    explicit MemorySource(std::string_view text, std::vector<std::size_t> chunks = {});
    std::size_t Read(char* to, std::size_t size, int& error) override;

private:
    std::string_view m_text;
    std::vector<std::size_t> m_chunks;
    std::size_t m_next = 0;
};

// Another source whose first bytes can be looked at before they are read,
// then handed out again in order: read until enough says they are enough,
// or there are Peek of them, or the input ends. What they are depends on the
// bytes alone, never on how the reads fell.
class PeekingSource : public Source {
public:
    static constexpr std::size_t Peek = 64 * 1024;
    PeekingSource(Source& source, const std::function<bool(std::string_view)>& enough);
    // The first bytes.
    std::string_view Start() const { return m_start; }
    std::size_t Read(char* to, std::size_t size, int& error) override;
    std::uint64_t Size() const override { return m_source.Size(); }
    std::string_view Why() const override { return m_source.Why(); }
    int File() const override { return m_source.File(); }

private:
    Source& m_source;
    std::string m_start;
    std::size_t m_given = 0;
    bool m_ended = false;
    int m_error = 0;
};

// Lines kept in memory.
class MemorySink : public Sink {
public:
    int Write(std::string_view bytes) override
    {
        text.append(bytes);
        return 0;
    }
    std::string text;
};

// Where the results go: standard output ("-"), or the file of --uscita.
// A file is written as a new file beside it, under a hidden name, and moved
// over it by Commit: it is there whole or not at all, and a run that fails
// leaves it as it was (the new file removed by Abandon, or at the latest by
// the destructor). An existing file that is not a regular one (a FIFO,
// /dev/null) cannot be replaced: it is written directly.
class OutputFile {
public:
    OutputFile() = default;
    ~OutputFile() { Abandon(); }
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Opens path for writing; "" when done, else why not, in Italian (the
    // folder missing or not writable, path a folder).
    std::string Open(const std::string& path);
    // Where to write; -1 before Open.
    int Fd() const { return m_fd; }
    // The new file beside path, which a writer may also open by name; empty
    // when the results go directly to standard output or to a file that is
    // not a regular one.
    const std::string& Temporary() const { return m_temporary; }
    // What the messages call it: "lo standard output" or 'path'.
    std::string Name() const;
    // The results complete: the new file synced to disk and moved over
    // path. "" when done, else why not, in Italian (the new file removed).
    std::string Commit();
    // The run failed: the new file removed, path untouched.
    void Abandon();

private:
    std::string m_path, m_temporary;
    int m_fd = -1;
    bool m_owned = false; // m_fd is ours to close
};
