#include "Sheet.h"

#include "XmlPieces.h"

#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <exception>
#include <fcntl.h>
#include <mutex>
#include <new>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace Sheet {

namespace {

// Blocks of bytes from one thread to another, a few at a time: the one that
// fills them waits while they are all full, the one that empties them while
// none is. A block of size 0 ends them, with its error.
class Pipe {
public:
    static constexpr std::size_t BlockSize = 1 << 18, Blocks = 8;
    struct Block {
        std::vector<char> bytes = std::vector<char>(BlockSize);
        std::size_t size = 0;
        int error = 0;
        std::exception_ptr thrown; // with size 0, by the producer
    };

    // The producer's next empty block; nullptr once the consumer has gone.
    std::unique_ptr<Block> Empty()
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return m_stopped || m_made < Blocks || !m_free.empty(); });
        if (m_stopped)
            return nullptr;
        if (m_free.empty()) {
            ++m_made;
            return std::make_unique<Block>();
        }
        std::unique_ptr<Block> block = std::move(m_free.back());
        m_free.pop_back();
        return block;
    }
    void Put(std::unique_ptr<Block> block)
    {
        std::lock_guard lock(m_mutex);
        m_full.push_back(std::move(block));
        m_changed.notify_all();
    }
    // The consumer's next full block, and its return once emptied.
    std::unique_ptr<Block> Take()
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return !m_full.empty(); });
        std::unique_ptr<Block> block = std::move(m_full.front());
        m_full.pop_front();
        return block;
    }
    void Give(std::unique_ptr<Block> block)
    {
        std::lock_guard lock(m_mutex);
        m_free.push_back(std::move(block));
        m_changed.notify_all();
    }
    // The consumer goes: the producer's next Empty gives nullptr.
    void Stop()
    {
        std::lock_guard lock(m_mutex);
        m_stopped = true;
        m_changed.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::unique_ptr<Block>> m_full;
    std::vector<std::unique_ptr<Block>> m_free;
    std::size_t m_made = 0;
    bool m_stopped = false;
};

// What a source gives, read ahead on a thread of its own.
class AheadSource : public Source {
public:
    explicit AheadSource(Source& source)
        : m_source(source)
    {
        m_thread = QuietThread([this] {
            for (;;) {
                std::unique_ptr<Pipe::Block> block = m_pipe.Empty();
                if (!block)
                    return;
                block->error = 0;
                // What the source throws (out of memory) is thrown again to
                // the reader, on its thread, where it can be told.
                try {
                    block->size = m_source.Read(block->bytes.data(), block->bytes.size(), block->error);
                } catch (...) {
                    block->size = 0;
                    block->thrown = std::current_exception();
                }
                const bool end = block->size == 0;
                m_pipe.Put(std::move(block));
                if (end)
                    return;
            }
        });
    }
    ~AheadSource() override
    {
        m_pipe.Stop();
        m_thread.join();
    }
    AheadSource(const AheadSource&) = delete;
    AheadSource& operator=(const AheadSource&) = delete;

    std::size_t Read(char* to, std::size_t size, int& error) override
    {
        while (!m_ended && (!m_block || m_given == m_block->size)) {
            if (m_block)
                m_pipe.Give(std::move(m_block));
            m_block = m_pipe.Take();
            m_given = 0;
            if (m_block->size == 0) {
                if (m_block->thrown)
                    std::rethrow_exception(std::exchange(m_block->thrown, nullptr));
                m_ended = true;
                m_error = m_block->error;
            }
        }
        if (m_ended) {
            if (m_error != 0)
                error = m_error;
            return 0;
        }
        const std::size_t n = std::min(size, m_block->size - m_given);
        std::memcpy(to, m_block->bytes.data() + m_given, n);
        m_given += n;
        return n;
    }
    std::string_view Why() const override { return m_source.Why(); }

private:
    Source& m_source;
    Pipe m_pipe;
    std::thread m_thread;
    std::unique_ptr<Pipe::Block> m_block;
    std::size_t m_given = 0;
    bool m_ended = false;
    int m_error = 0;
};

// An entry of the zip, opened.
struct Entry {
    zip_file_t* file = nullptr;
    std::uint64_t compressed = 0; // its compressed size, 0 when unknown
    // Deflated: read as it is stored and inflated by EntrySource, its CRC
    // checked by the thread that reads it on (FillFrom), not by libzip on the
    // thread that inflates it, the longest of a sheet's (100,000 rows: 137.2 M
    // instructions on that thread against 194.5 M; callgrind). Anything else
    // is inflated and checked by libzip.
    bool deflated = false;
    std::uint32_t crc = 0;
};

// An entry's bytes, inflated.
class EntrySource : public Source {
public:
    explicit EntrySource(const Entry& entry)
        : m_file(entry.file)
        , m_deflated(entry.deflated)
    {
        if (m_deflated && inflateInit2(&m_stream, -MAX_WBITS) != Z_OK)
            throw std::bad_alloc();
    }
    ~EntrySource() override
    {
        if (m_deflated)
            inflateEnd(&m_stream);
    }
    EntrySource(const EntrySource&) = delete;
    EntrySource& operator=(const EntrySource&) = delete;

    std::size_t Read(char* to, std::size_t size, int& error) override
    {
        if (!m_deflated) {
            const zip_int64_t n = zip_fread(m_file, to, size);
            if (n < 0)
                error = EIO;
            return n > 0 ? static_cast<std::size_t>(n) : 0;
        }
        if (m_ended)
            return 0;
        const auto room = static_cast<uInt>(std::min<std::size_t>(size, UINT_MAX));
        m_stream.next_out = reinterpret_cast<Bytef*>(to);
        m_stream.avail_out = room;
        while (m_stream.avail_out > 0) {
            if (m_stream.avail_in == 0) {
                // No more of the entry while its data goes on: cut short.
                const zip_int64_t n = zip_fread(m_file, m_in.get(), In);
                if (n <= 0) {
                    error = EIO;
                    return 0;
                }
                m_stream.next_in = reinterpret_cast<Bytef*>(m_in.get());
                m_stream.avail_in = static_cast<uInt>(n);
            }
            const int status = inflate(&m_stream, Z_NO_FLUSH);
            if (status == Z_STREAM_END) {
                m_ended = true;
                break;
            }
            if (status == Z_MEM_ERROR)
                throw std::bad_alloc();
            if (status != Z_OK && status != Z_BUF_ERROR) {
                error = EIO;
                return 0;
            }
        }
        return room - m_stream.avail_out;
    }

private:
    static constexpr std::size_t In = std::size_t(1) << 16;
    zip_file_t* m_file;
    bool m_deflated;
    bool m_ended = false;
    z_stream m_stream = {};
    std::unique_ptr<char[]> m_in = std::make_unique_for_overwrite<char[]>(In);
};

// Opens the entry of that name of zip into entry: Fault::None, else Missing,
// Encrypted or Unreadable.
Fault OpenEntry(zip_t* zip, const std::string& name, Entry& entry)
{
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat(zip, name.c_str(), 0, &stat) != 0)
        return Fault::Missing;
    if ((stat.valid & ZIP_STAT_ENCRYPTION_METHOD) && stat.encryption_method != ZIP_EM_NONE)
        return Fault::Encrypted;
    entry.compressed = (stat.valid & ZIP_STAT_COMP_SIZE) ? stat.comp_size : 0;
    entry.deflated
        = (stat.valid & ZIP_STAT_COMP_METHOD) && stat.comp_method == ZIP_CM_DEFLATE && (stat.valid & ZIP_STAT_CRC);
    entry.crc = entry.deflated ? stat.crc : 0;
    entry.file = zip_fopen(zip, name.c_str(), entry.deflated ? ZIP_FL_COMPRESSED : 0);
    return entry.file ? Fault::None : Fault::Unreadable;
}

// What XmlPieces reads: an entry inflated on a thread of its own, ahead of
// the one that cuts it into pieces, which checks a deflated entry's CRC.
XmlPieces::Fill FillFrom(Source& inflated, const Entry& entry)
{
    return [&inflated, checked = entry.deflated, expected = entry.crc, crc = crc32(0, nullptr, 0)](
               char* to, std::size_t size) mutable -> std::int64_t {
        int error = 0;
        const std::size_t n = inflated.Read(to, size, error);
        if (error != 0)
            return -1;
        if (checked && n > 0)
            crc = crc32_z(crc, reinterpret_cast<const Bytef*>(to), n);
        if (checked && n == 0 && crc != expected)
            return -1;
        return static_cast<std::int64_t>(n);
    };
}

// An entry read to its end on a thread of its own, which hands its events on.
class AsideReading : public Aside {
public:
    // Takes entry's file, closed at the reading's end.
    AsideReading(const Entry& entry, Events& events, std::function<void(bool)> ended, XmlPieces::Options options)
    {
        zip_file_t* const file = entry.file;
        try {
            m_thread = QuietThread([this, entry, &events, ended = std::move(ended), options] {
                Fault fault = Fault::None;
                bool whole = false;
                try {
                    EntrySource bytes(entry);
                    AheadSource inflated(bytes);
                    XmlPieces pieces(FillFrom(inflated, entry), entry.compressed, options);
                    while (pieces.More(events))
                        if (m_stop.load(std::memory_order_relaxed))
                            break;
                    fault = pieces.Failed();
                    whole = fault == Fault::None && !m_stop.load(std::memory_order_relaxed);
                } catch (...) {
                    // Out of memory: thrown again by Wait, to the thread
                    // that waits for what was read.
                    m_thrown = std::current_exception();
                }
                zip_fclose(entry.file);
                m_fault = fault;
                ended(whole);
            });
        } catch (...) {
            zip_fclose(file);
            throw;
        }
    }
    ~AsideReading() override
    {
        m_stop.store(true, std::memory_order_relaxed);
        if (m_thread.joinable())
            m_thread.join();
    }
    AsideReading(const AsideReading&) = delete;
    AsideReading& operator=(const AsideReading&) = delete;

    Fault Wait() override
    {
        if (m_thread.joinable())
            m_thread.join();
        if (m_thrown)
            std::rethrow_exception(std::exchange(m_thrown, nullptr));
        return m_fault;
    }

private:
    std::thread m_thread;
    std::atomic<bool> m_stop = false;
    Fault m_fault = Fault::None;
    std::exception_ptr m_thrown;
};

// The workbook's zip by libzip, each part's XML by libxml2, events handed on
// as they come.
class ZipParts : public Parts {
public:
    ZipParts(Source& input, XmlPieces::Options options)
        : m_options(options)
    {
        Open(input);
    }
    ~ZipParts() override
    {
        End();
        if (m_zip)
            zip_discard(m_zip);
        if (m_asideZip)
            zip_discard(m_asideZip);
        if (m_map != MAP_FAILED)
            munmap(m_map, m_mapped);
        if (m_spool >= 0)
            close(m_spool);
    }
    ZipParts(const ZipParts&) = delete;
    ZipParts& operator=(const ZipParts&) = delete;

    Fault Opened() const override { return m_opened; }
    int InputError() const override { return m_inputError; }
    std::string Detail() const override { return m_detail; }

    bool Has(const std::string& name) override { return zip_name_locate(m_zip, name.c_str(), 0) >= 0; }

    Fault Begin(const std::string& name, Events& events) override
    {
        End();
        m_failed = Fault::None;
        m_events = &events;
        Entry entry;
        if (const Fault opened = OpenEntry(m_zip, name, entry); opened != Fault::None)
            return opened;
        m_file = entry.file;
        m_entry = std::make_unique<EntrySource>(entry);
        m_inflated = std::make_unique<AheadSource>(*m_entry);
        m_pieces = std::make_unique<XmlPieces>(FillFrom(*m_inflated, entry), entry.compressed, OptionsFor(events));
        return Fault::None;
    }

    Fault ReadAside(const std::string& name, Events& events, std::function<void(bool)> ended,
        std::unique_ptr<Aside>& reading) override
    {
        // On one core the two parts' threads would only take turns (a
        // million rows: 3.18 s read one after the other, 3.50 s beside).
        if (Cores() == 1)
            return Fault::None;
        // A zip_t is read by one thread at a time: the part beside is read
        // through a second one, over the same copy of the workbook.
        if (!m_asideZip && !OpenAsideZip())
            return Fault::None;
        Entry entry;
        if (const Fault opened = OpenEntry(m_asideZip, name, entry); opened != Fault::None)
            return opened;
        reading = std::make_unique<AsideReading>(entry, events, std::move(ended), OptionsFor(events));
        return Fault::None;
    }

    bool More() override
    {
        if (!m_pieces)
            return false;
        if (m_pieces->More(*m_events))
            return true;
        m_failed = m_pieces->Failed();
        End();
        return false;
    }

    Fault Failed() const override { return m_failed; }

    // The sheet's records made on a thread of their own while the list
    // checker judges those before.
    std::unique_ptr<Source> ReadAhead(Source& records) override { return std::make_unique<AheadSource>(records); }

private:
    // The pieces' options for a part whose events go to events, in their
    // shorthand where they have one.
    XmlPieces::Options OptionsFor(const Events& events) const
    {
        XmlPieces::Options options = m_options;
        options.shorthand = events.Writes();
        return options;
    }

    void Open(Source& input)
    {
        // A regular file is read where it lies, through descriptions of
        // its own (one for each zip_t); anything else through a copy, as
        // libzip reads an archive from its end (a million-row workbook's
        // first thread started 42 ms into the run through the copy, 10 ms
        // without it, and the copy needs as much room in $TMPDIR).
        if (const int file = input.File(); file >= 0) {
            const std::string path = "/proc/self/fd/" + std::to_string(file);
            if (const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC); fd >= 0) {
                m_path = path;
                return OpenZip(fd);
            }
        }
        FILE* spool = std::tmpfile();
        if (!spool) {
            m_opened = Fault::System;
            m_detail = std::string("impossibile creare un file temporaneo: ") + std::strerror(errno);
            return;
        }
        bool written = true;
        for (std::size_t n; (n = input.Read(m_chunk.data(), m_chunk.size(), m_inputError)) > 0;)
            written = written && std::fwrite(m_chunk.data(), 1, n, spool) == n;
        if (m_inputError != 0 || !written || std::fflush(spool) != 0) {
            m_opened = m_inputError != 0 ? Fault::Input : Fault::System;
            if (m_inputError == 0)
                m_detail = std::string("impossibile scrivere il file temporaneo: ") + std::strerror(errno);
            std::fclose(spool);
            return;
        }
        m_spool = dup(fileno(spool));
        OpenZip(dup(fileno(spool)));
        std::fclose(spool);
    }

    // The zip of the descriptor fd, which it takes (closed when there is
    // none); zipError says why not.
    static zip_t* ZipOf(int fd, int& zipError)
    {
        zip_t* const zip = fd >= 0 ? zip_fdopen(fd, ZIP_RDONLY, &zipError) : nullptr;
        if (!zip && fd >= 0)
            close(fd);
        return zip;
    }
    void OpenZip(int fd)
    {
        int zipError = 0;
        m_zip = ZipOf(fd, zipError);
        if (!m_zip)
            m_opened = zipError == ZIP_ER_NOZIP || zipError == ZIP_ER_INCONS ? Fault::Truncated : Fault::NotZip;
    }

    // The workbook opened a second time: its file through a description of
    // its own, or the copy mapped into memory (never the file itself, which
    // another program cutting short would make a fault of every page past
    // its end); false when it cannot be.
    bool OpenAsideZip()
    {
        if (!m_path.empty()) {
            int zipError = 0;
            m_asideZip = ZipOf(open(m_path.c_str(), O_RDONLY | O_CLOEXEC), zipError);
            return m_asideZip != nullptr;
        }
        struct stat st;
        if (!m_zip || m_spool < 0 || fstat(m_spool, &st) != 0 || st.st_size <= 0)
            return false;
        m_mapped = static_cast<std::size_t>(st.st_size);
        m_map = mmap(nullptr, m_mapped, PROT_READ, MAP_PRIVATE, m_spool, 0);
        if (m_map == MAP_FAILED)
            return false;
        zip_error_t error;
        zip_error_init(&error);
        zip_source_t* source = zip_source_buffer_create(m_map, m_mapped, 0, &error);
        if (source)
            m_asideZip = zip_open_from_source(source, ZIP_RDONLY, &error);
        if (source && !m_asideZip)
            zip_source_free(source);
        zip_error_fini(&error);
        return m_asideZip != nullptr;
    }

    void End()
    {
        m_pieces.reset();
        m_inflated.reset();
        m_entry.reset();
        if (m_file)
            zip_fclose(m_file);
        m_file = nullptr;
    }

    Fault m_opened = Fault::None, m_failed = Fault::None;
    int m_inputError = 0;
    std::string m_detail;
    zip_t* m_zip = nullptr;
    zip_file_t* m_file = nullptr;
    int m_spool = -1;
    std::string m_path; // of the regular file read where it lies
    void* m_map = MAP_FAILED;
    std::size_t m_mapped = 0;
    zip_t* m_asideZip = nullptr;
    XmlPieces::Options m_options;
    std::unique_ptr<Source> m_entry, m_inflated;
    std::unique_ptr<XmlPieces> m_pieces;
    Events* m_events = nullptr;
    std::vector<char> m_chunk = std::vector<char>(1 << 16);
};

} // namespace

std::unique_ptr<Parts> OpenZip(Source& input, XmlPieces::Options options)
{
    return std::make_unique<ZipParts>(input, options);
}

} // namespace Sheet
