#include "Sheet.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <new>
#include <pthread.h>
#include <thread>
#include <unistd.h>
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

// A thread that takes no signal: the program's handlers (Interrupt.h) and
// its reads and writes stay on the main thread, as for text.
template <class Work> std::thread QuietThread(Work work)
{
    sigset_t all, before;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &before);
    std::thread thread(std::move(work));
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    return thread;
}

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
                block->size = m_source.Read(block->bytes.data(), block->bytes.size(), block->error);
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

// The workbook's zip by libzip, each part's XML by libxml2, events handed on
// as they come.
class ZipParts : public Parts {
public:
    explicit ZipParts(Source& input) { Open(input); }
    ~ZipParts() override
    {
        End();
        if (m_zip)
            zip_discard(m_zip);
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
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat(m_zip, name.c_str(), 0, &stat) != 0)
            return Fault::Missing;
        if ((stat.valid & ZIP_STAT_ENCRYPTION_METHOD) && stat.encryption_method != ZIP_EM_NONE)
            return Fault::Encrypted;
        m_compressed = (stat.valid & ZIP_STAT_COMP_SIZE) ? stat.comp_size : 0;
        m_expanded = 0;
        m_file = zip_fopen(m_zip, name.c_str(), 0);
        if (!m_file)
            return Fault::Unreadable;
        // Inflated on a thread of its own while the XML of the block before
        // is parsed.
        m_pipe = std::make_unique<Pipe>();
        m_inflater = QuietThread([file = m_file, pipe = m_pipe.get()] {
            for (;;) {
                std::unique_ptr<Pipe::Block> block = pipe->Empty();
                if (!block)
                    return;
                const zip_int64_t n = zip_fread(file, block->bytes.data(), block->bytes.size());
                block->size = n > 0 ? static_cast<std::size_t>(n) : 0;
                block->error = n < 0 ? 1 : 0;
                pipe->Put(std::move(block));
                if (n <= 0)
                    return;
            }
        });
        // libxml2's SAX2 push parser, which hands each name's local part
        // and each attribute's value by its ends, copying neither. Entities
        // are replaced (&amp; in an attribute is "&", not "&#38;"), but a
        // document that declares one is refused at its declaration, before
        // any could expand; nothing is fetched; errors are not printed.
        xmlSAXHandler sax = {};
        sax.initialized = XML_SAX2_MAGIC;
        sax.startElementNs = &ZipParts::OnStart;
        sax.endElementNs = &ZipParts::OnEnd;
        sax.characters = &ZipParts::OnText;
        sax.cdataBlock = &ZipParts::OnText;
        sax.entityDecl = &ZipParts::OnEntity;
        sax.serror = [](void*, xmlErrorPtr) {};
        m_parser = xmlCreatePushParserCtxt(&sax, this, nullptr, 0, nullptr);
        if (!m_parser)
            throw std::bad_alloc();
        xmlCtxtUseOptions(m_parser, XML_PARSE_NOENT | XML_PARSE_NONET | XML_PARSE_HUGE);
        return Fault::None;
    }

    bool More() override
    {
        if (!m_file || m_failed != Fault::None)
            return false;
        std::unique_ptr<Pipe::Block> block = m_pipe->Take();
        if (block->error != 0)
            return Fail(Fault::Damaged);
        const std::size_t n = block->size;
        m_expanded += n;
        if (TooExpanded(m_expanded, m_compressed))
            return Fail(Fault::Bomb);
        if (xmlParseChunk(m_parser, block->bytes.data(), static_cast<int>(n), n == 0) != 0 || m_failed != Fault::None)
            return Fail(m_failed == Fault::Entities ? Fault::Entities : Fault::BadXml);
        m_pipe->Give(std::move(block));
        if (n == 0) {
            End();
            return false;
        }
        return true;
    }

    Fault Failed() const override { return m_failed; }

    // The sheet's records made on a thread of their own while the list
    // checker judges those before: with the inflating thread, three cores
    // share the work of one.
    std::unique_ptr<Source> ReadAhead(Source& records) override { return std::make_unique<AheadSource>(records); }

private:
    void Open(Source& input)
    {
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
        int zipError = 0;
        m_zip = zip_fdopen(dup(fileno(spool)), ZIP_RDONLY, &zipError);
        std::fclose(spool);
        if (!m_zip)
            m_opened = zipError == ZIP_ER_NOZIP || zipError == ZIP_ER_INCONS ? Fault::Truncated : Fault::NotZip;
    }

    bool Fail(Fault fault)
    {
        m_failed = fault;
        End();
        return false;
    }

    void End()
    {
        if (m_pipe) {
            m_pipe->Stop();
            m_inflater.join();
            m_pipe.reset();
        }
        if (m_parser) {
            // A document type with entities gets the parser a document of
            // its own to keep them in, which is not the context's to free.
            if (m_parser->myDoc)
                xmlFreeDoc(m_parser->myDoc);
            xmlFreeParserCtxt(m_parser);
        }
        m_parser = nullptr;
        if (m_file)
            zip_fclose(m_file);
        m_file = nullptr;
    }

    static void OnStart(void* self, const xmlChar* name, const xmlChar*, const xmlChar*, int, const xmlChar**,
        int count, int, const xmlChar** attributes)
    {
        ZipParts& z = *static_cast<ZipParts*>(self);
        z.m_attributes.clear();
        // Each attribute as five: local name, prefix, namespace, value, its end.
        for (int i = 0; i < count; ++i, attributes += 5)
            z.m_attributes.push_back({Text(attributes[0]),
                std::string_view(Chars(attributes[3]), static_cast<std::size_t>(attributes[4] - attributes[3]))});
        z.m_events->Start(Text(name), z.m_attributes);
    }
    static void OnEnd(void* self, const xmlChar* name, const xmlChar*, const xmlChar*)
    {
        static_cast<ZipParts*>(self)->m_events->End(Text(name));
    }
    static void OnText(void* self, const xmlChar* text, int length)
    {
        static_cast<ZipParts*>(self)->m_events->Text(std::string_view(Chars(text), static_cast<std::size_t>(length)));
    }
    // An office file declares no entity, and a declared one could expand
    // without end.
    static void OnEntity(void* self, const xmlChar*, int, const xmlChar*, const xmlChar*, xmlChar*)
    {
        ZipParts& z = *static_cast<ZipParts*>(self);
        z.m_failed = Fault::Entities;
        xmlStopParser(z.m_parser);
    }
    static const char* Chars(const xmlChar* text) { return reinterpret_cast<const char*>(text); }
    static std::string_view Text(const xmlChar* text) { return Chars(text); }

    Fault m_opened = Fault::None, m_failed = Fault::None;
    int m_inputError = 0;
    std::string m_detail;
    zip_t* m_zip = nullptr;
    zip_file_t* m_file = nullptr;
    xmlParserCtxtPtr m_parser = nullptr;
    std::unique_ptr<Pipe> m_pipe;
    std::thread m_inflater;
    Events* m_events = nullptr;
    std::vector<Attribute> m_attributes;
    std::uint64_t m_compressed = 0, m_expanded = 0;
    std::vector<char> m_chunk = std::vector<char>(1 << 16);
};

} // namespace

std::unique_ptr<Parts> OpenZip(Source& input)
{
    return std::make_unique<ZipParts>(input);
}

bool Check(Checker& checker, Source& input, const std::string& name, const std::string& label, const std::string& sheet)
{
    return Check(checker, input, name, label, sheet, &OpenZip);
}

} // namespace Sheet
