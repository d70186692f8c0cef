#include "XmlPieces.h"

#include "XmlCutter.h"

#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/tree.h>

#include <algorithm>
#include <climits>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <deque>
#include <exception>
#include <mutex>
#include <new>
#include <pthread.h>
#include <sched.h>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace Sheet {

std::thread QuietThread(std::function<void()> work)
{
    sigset_t all, before;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &before);
    std::thread thread(std::move(work));
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    return thread;
}

namespace {

// One piece of the document, as it is read, parsed and handed on.
struct Piece {
    std::string text; // what libxml2 parses: start tags, the piece, end tags
    unsigned starts = 0, ends = 0; // the events of those tags, dropped
    bool last = false;
    // Parsed with the pieces before and after it in one parse, as it comes,
    // by the thread that hands the events on: nothing could be cut.
    bool stream = false;
    Fault fault = Fault::None; // the reading's own (Damaged, Bomb): no text
    // The parse: its events, each a kind ('S', 'E', 'T') and its strings,
    // every string a length then its bytes, or in the Shorthand of the
    // events that take them; and its fault.
    std::string events;
    Fault parsed = Fault::None;
    std::exception_ptr thrown; // by the parse (out of memory), for the reader
    bool ready = false;
};

// libxml2's SAX2 over one piece, which hands each name's local part and
// each attribute's value by its ends. Entities are replaced (&amp; in an
// attribute is "&", not "&#38;"), but a document that declares one is
// refused at its declaration, before any could expand; nothing is fetched;
// errors are not printed.
class PieceParse {
public:
    // starts: the events of that many start tags first are dropped; ends:
    // the last events of that many end tags, with the document's end. whole:
    // the one piece fed is the whole document, parsed where it stands by
    // libxml2's memory parser (1.19-1.28 s against 1.35-1.71 s pushed in one
    // chunk, a sheet's 192 MB on one core; a 100,000-row run 2,670 M
    // instructions against 2,776 M);
    // else the pieces are pushed as they come.
    PieceParse(unsigned starts, unsigned ends, bool whole, const Shorthand* shorthand)
        : m_starts(starts)
        , m_startsGiven(starts)
        , m_ends(ends)
        , m_whole(whole)
        , m_shorthand(shorthand)
    {
        if (!whole)
            MakePush();
    }
    ~PieceParse() { Free(); }
    PieceParse(const PieceParse&) = delete;
    PieceParse& operator=(const PieceParse&) = delete;

    // Parses piece's text, the document's end when last: its events and
    // the fault so far into the piece's.
    void Feed(Piece& piece, bool last)
    {
        m_piece = &piece;
        if (m_whole && !InMemory(piece.text)) {
            // Not read: pushed again, which gives the events up to the fault
            // and the fault that one parse of the whole document gives (the
            // memory parser gives some past it).
            Free();
            piece.events.clear();
            m_starts = m_startsGiven;
            m_endCount = 0;
            m_fault = Fault::None;
            MakePush();
            m_whole = false;
        }
        if (!m_whole)
            Push(piece.text, last);
        Done(piece, last);
    }

private:
    static constexpr int Options = XML_PARSE_NOENT | XML_PARSE_NONET | XML_PARSE_HUGE;
    static xmlSAXHandler Handler()
    {
        xmlSAXHandler sax = {};
        sax.initialized = XML_SAX2_MAGIC;
        sax.startElementNs = &PieceParse::OnStart;
        sax.endElementNs = &PieceParse::OnEnd;
        sax.characters = &PieceParse::OnText;
        sax.cdataBlock = &PieceParse::OnText;
        sax.entityDecl = &PieceParse::OnEntity;
        sax.serror = [](void*, xmlErrorPtr) {};
        return sax;
    }

    // The whole text by the memory parser: whether it was read. Any fault
    // is told again by pushing the text, as the two parsers may stop at
    // different faults of the same text (an entity declared in a document
    // type never closed: pushed, it is broken before the declaration).
    bool InMemory(const std::string& text)
    {
        // A NUL byte is never XML, but the memory parser may take it for the
        // text's end, where pushing refuses it.
        if (text.empty() || text.size() > static_cast<std::size_t>(INT_MAX)
            || std::memchr(text.data(), '\0', text.size()))
            return false;
        m_parser = xmlCreateMemoryParserCtxt(text.data(), static_cast<int>(text.size()));
        if (!m_parser)
            throw std::bad_alloc();
        *m_parser->sax = Handler();
        m_parser->userData = this;
        xmlCtxtUseOptions(m_parser, Options);
        return xmlParseDocument(m_parser) == 0 && m_fault == Fault::None;
    }

    void MakePush()
    {
        xmlSAXHandler sax = Handler();
        m_parser = xmlCreatePushParserCtxt(&sax, this, nullptr, 0, nullptr);
        if (!m_parser)
            throw std::bad_alloc();
        xmlCtxtUseOptions(m_parser, Options);
    }

    void Push(const std::string& text, bool last)
    {
        // Given in slices that an int can count.
        constexpr std::size_t Slice = std::size_t(1) << 30;
        std::size_t at = 0;
        while (m_fault == Fault::None) {
            const std::size_t n = std::min(Slice, text.size() - at);
            const bool end = last && at + n == text.size();
            if (xmlParseChunk(m_parser, text.data() + at, static_cast<int>(n), end) != 0 && m_fault == Fault::None)
                m_fault = Fault::BadXml;
            at += n;
            if (at == text.size())
                break;
        }
    }

    void Free()
    {
        if (!m_parser)
            return;
        // A document type with entities gets the parser a document of its
        // own to keep them in, which is not the context's to free.
        if (m_parser->myDoc)
            xmlFreeDoc(m_parser->myDoc);
        xmlFreeParserCtxt(m_parser);
        m_parser = nullptr;
    }

    void Done(Piece& piece, bool last)
    {
        // The end tags written after the piece gave its last events.
        if (last && m_fault == Fault::None && m_ends.size() > 0) {
            if (m_endCount < m_ends.size())
                m_fault = Fault::BadXml;
            else
                piece.events.resize(m_ends[m_endCount % m_ends.size()]);
        }
        piece.parsed = m_fault;
        piece.text.clear();
    }

    static std::string_view Text(const xmlChar* text) { return reinterpret_cast<const char*>(text); }
    static std::string_view Text(const xmlChar* from, const xmlChar* to)
    {
        return std::string_view(reinterpret_cast<const char*>(from), static_cast<std::size_t>(to - from));
    }

    // Room for size more bytes of events, written from the pointer given.
    char* Room(std::size_t size)
    {
        std::string& events = m_piece->events;
        const std::size_t at = events.size();
        events.resize(at + size);
        return events.data() + at;
    }
    static char* Put(char* to, std::uint32_t number)
    {
        std::memcpy(to, &number, sizeof number);
        return to + sizeof number;
    }
    static char* Put(char* to, std::string_view text)
    {
        to = Put(to, static_cast<std::uint32_t>(text.size()));
        std::memcpy(to, text.data(), text.size());
        return to + text.size();
    }

    static void OnStart(void* self, const xmlChar* name, const xmlChar*, const xmlChar*, int, const xmlChar**,
        int count, int, const xmlChar** attributes)
    {
        PieceParse& p = *static_cast<PieceParse*>(self);
        if (p.m_starts > 0) {
            --p.m_starts;
            return;
        }
        if (p.m_shorthand) {
            p.m_attributes.clear();
            for (int i = 0; i < count; ++i)
                p.m_attributes.push_back({Text(attributes[5 * i]), Text(attributes[5 * i + 3], attributes[5 * i + 4])});
            p.m_shorthand->Start(Text(name), p.m_attributes, p.m_piece->events);
            return;
        }
        // Each attribute as five: local name, prefix, namespace, value, its end.
        std::size_t size = 1 + 4 + Text(name).size() + 4;
        for (int i = 0; i < count; ++i)
            size += 8 + Text(attributes[5 * i]).size() + Text(attributes[5 * i + 3], attributes[5 * i + 4]).size();
        char* to = p.Room(size);
        *to++ = 'S';
        to = Put(Put(to, Text(name)), static_cast<std::uint32_t>(count));
        for (int i = 0; i < count; ++i)
            to = Put(Put(to, Text(attributes[5 * i])), Text(attributes[5 * i + 3], attributes[5 * i + 4]));
    }
    static void OnEnd(void* self, const xmlChar* name, const xmlChar*, const xmlChar*)
    {
        PieceParse& p = *static_cast<PieceParse*>(self);
        // The last ends of them, in a ring: the oldest is where those the
        // piece's end tags gave begin.
        if (!p.m_ends.empty())
            p.m_ends[p.m_endCount % p.m_ends.size()] = p.m_piece->events.size();
        ++p.m_endCount;
        if (p.m_shorthand)
            return p.m_shorthand->End(Text(name), p.m_piece->events);
        const std::string_view text = Text(name);
        char* to = p.Room(1 + 4 + text.size());
        *to++ = 'E';
        Put(to, text);
    }
    static void OnText(void* self, const xmlChar* text, int length)
    {
        PieceParse& p = *static_cast<PieceParse*>(self);
        if (p.m_shorthand)
            return p.m_shorthand->Text(Text(text, text + length), p.m_piece->events);
        char* to = p.Room(1 + 4 + static_cast<std::size_t>(length));
        *to++ = 'T';
        Put(to, Text(text, text + length));
    }
    // An office file declares no entity, and a declared one could expand
    // without end.
    static void OnEntity(void* self, const xmlChar*, int, const xmlChar*, const xmlChar*, xmlChar*)
    {
        PieceParse& p = *static_cast<PieceParse*>(self);
        p.m_fault = Fault::Entities;
        xmlStopParser(p.m_parser);
    }

    Piece* m_piece = nullptr;
    unsigned m_starts, m_startsGiven;
    std::vector<std::size_t> m_ends;
    bool m_whole;
    const Shorthand* m_shorthand;
    std::vector<Attribute> m_attributes;
    std::size_t m_endCount = 0;
    Fault m_fault = Fault::None;
    xmlParserCtxtPtr m_parser = nullptr;
};

// The events a parse wrote, handed to events.
void Replay(const std::string& written, Events& events, std::vector<Attribute>& attributes)
{
    const char* p = written.data();
    const char* const end = p + written.size();
    auto string = [&p] {
        std::uint32_t size;
        std::memcpy(&size, p, sizeof size);
        const std::string_view text(p + sizeof size, size);
        p += sizeof size + size;
        return text;
    };
    while (p < end) {
        const char kind = *p++;
        if (kind == 'S') {
            const std::string_view name = string();
            std::uint32_t count;
            std::memcpy(&count, p, sizeof count);
            p += sizeof count;
            attributes.clear();
            for (std::uint32_t i = 0; i < count; ++i) {
                const std::string_view key = string();
                attributes.push_back({key, string()});
            }
            events.Start(name, attributes);
        } else if (kind == 'E') {
            events.End(string());
        } else {
            events.Text(string());
        }
    }
}

} // namespace

unsigned Cores()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0)
        return 1;
    return static_cast<unsigned>(std::max(CPU_COUNT(&set), 1));
}

class XmlPieces::Work {
public:
    Work(Fill fill, std::uint64_t compressed, Options options)
        : m_fill(std::move(fill))
        , m_compressed(compressed)
        , m_cutter(options.pieceBytes)
        , m_pieceBytes(options.pieceBytes)
        , m_streamBytes(options.streamBytes)
        , m_shorthand(options.shorthand)
    {
        xmlInitParser();
        unsigned parsers = options.parsers;
        if (parsers == 0)
            parsers = std::clamp(Cores() - 1, 1u, MaxParsers);
        // Enough pieces ahead to keep every parser busy while the first
        // one waiting is handed on.
        m_ahead = 2 * parsers + 2;
        try {
            for (unsigned i = 0; i < parsers; ++i)
                m_parsers.push_back(QuietThread([this] { Parse(); }));
            m_reader = QuietThread([this] { Read(); });
        } catch (...) {
            // No thread to be had: those started are stopped before the
            // error goes on.
            StopAll();
            throw;
        }
    }

    ~Work() { StopAll(); }

    bool More(Events& events)
    {
        if (m_failed != Fault::None || m_ended)
            return false;
        std::shared_ptr<Piece> piece;
        {
            std::unique_lock lock(m_mutex);
            m_changed.wait(lock, [&] { return !m_order.empty() && m_order.front()->ready; });
            piece = std::move(m_order.front());
            m_order.pop_front();
            m_changed.notify_all();
        }
        if (piece->thrown)
            std::rethrow_exception(piece->thrown);
        if (piece->stream) {
            if (!m_stream)
                m_stream = std::make_unique<PieceParse>(piece->starts, 0, false, m_shorthand);
            m_stream->Feed(*piece, piece->last);
        }
        if (m_shorthand)
            events.Read(piece->events);
        else
            Replay(piece->events, events, m_attributes);
        m_failed = piece->fault != Fault::None ? piece->fault : piece->parsed;
        m_ended = piece->last;
        {
            std::lock_guard lock(m_mutex);
            m_free.push_back(std::move(piece));
        }
        return m_failed == Fault::None && !m_ended;
    }

    Fault Failed() const { return m_failed; }

private:
    void StopAll()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stopped = true;
            m_changed.notify_all();
        }
        if (m_reader.joinable())
            m_reader.join();
        for (std::thread& parser : m_parsers)
            parser.join();
    }

    // The part read, followed and cut, on a thread of its own; what it
    // throws (out of memory) is thrown again by More.
    void Read()
    {
        try {
            Follow();
        } catch (...) {
            auto piece = std::make_shared<Piece>();
            piece->thrown = std::current_exception();
            piece->ready = true;
            std::lock_guard lock(m_mutex);
            m_order.push_back(std::move(piece));
            m_changed.notify_all();
        }
    }

    void Follow()
    {
        std::shared_ptr<Piece> piece = Fresh();
        std::size_t followed = 0, start = 0;
        std::uint64_t expanded = 0;
        bool streaming = false;
        for (;;) {
            {
                std::unique_lock lock(m_mutex);
                m_changed.wait(lock, [&] { return m_stopped || m_order.size() < m_ahead; });
                if (m_stopped)
                    return;
            }
            // Read into the piece where it ends, not into a block copied
            // there after; up to the piece's size, then in short reads, so
            // that what follows a cut, copied into the next, is short
            // (100,000 rows: the sheet's cutter thread 141.3 M → 133.0 M
            // instructions, its memcpy 38.1 M → 16.2 M and 13.6 M of memset).
            std::string& text = piece->text;
            const std::size_t had = text.size(), gathered = had - start;
            const std::size_t room = streaming || gathered + Block <= m_pieceBytes ? Block
                : gathered < m_pieceBytes                                          ? m_pieceBytes - gathered
                                                                                   : Short;
            text.resize(had + room);
            const std::int64_t n = m_fill(text.data() + had, room);
            text.resize(had + static_cast<std::size_t>(std::max<std::int64_t>(n, 0)));
            if (n < 0)
                return Stop(Fault::Damaged);
            expanded += static_cast<std::uint64_t>(n);
            if (TooExpanded(expanded, m_compressed))
                return Stop(Fault::Bomb);
            if (n == 0) {
                piece->last = true;
                piece->stream = streaming;
                return Give(std::move(piece));
            }
            if (streaming) {
                piece->stream = true;
                Give(std::move(piece));
                piece = Fresh();
                continue;
            }
            for (std::size_t at; (at = m_cutter.Scan(piece->text, followed, start)) != XmlCutter::None;) {
                const XmlCutter::Cut cut = m_cutter.CutAt(piece->text);
                std::shared_ptr<Piece> next = Fresh();
                next->text.assign(cut.starts).append(piece->text, at);
                next->starts = cut.open;
                piece->text.resize(at);
                piece->text += cut.ends;
                piece->ends = cut.open;
                Give(std::move(piece));
                piece = std::move(next);
                start = followed = cut.starts.size();
            }
            // Past streamBytes with no place to cut (a cell of megabytes,
            // a document that is not cut at all), the rest is parsed in one
            // as it comes, so that memory holds no more of it.
            if (piece->text.size() - start > m_streamBytes) {
                streaming = true;
                piece->stream = true;
                Give(std::move(piece));
                piece = Fresh();
            }
        }
    }

    void Stop(Fault fault)
    {
        std::shared_ptr<Piece> piece = Fresh();
        piece->fault = fault;
        piece->ready = true;
        std::lock_guard lock(m_mutex);
        m_order.push_back(std::move(piece));
        m_changed.notify_all();
    }

    // A piece to fill, one handed on before if there is one: their buffers
    // keep their size.
    std::shared_ptr<Piece> Fresh()
    {
        std::shared_ptr<Piece> piece;
        {
            std::lock_guard lock(m_mutex);
            if (!m_free.empty()) {
                piece = std::move(m_free.back());
                m_free.pop_back();
            }
        }
        if (!piece)
            return std::make_shared<Piece>();
        piece->text.clear();
        piece->events.clear();
        piece->starts = piece->ends = 0;
        piece->last = piece->ready = piece->stream = false;
        piece->fault = piece->parsed = Fault::None;
        piece->thrown = nullptr;
        return piece;
    }

    void Give(std::shared_ptr<Piece> piece)
    {
        std::lock_guard lock(m_mutex);
        if (piece->stream)
            piece->ready = true;
        else
            m_todo.push_back(piece);
        m_order.push_back(std::move(piece));
        m_changed.notify_all();
    }

    // Pieces parsed, in whatever order the threads take them.
    void Parse()
    {
        for (;;) {
            std::shared_ptr<Piece> piece;
            {
                std::unique_lock lock(m_mutex);
                m_changed.wait(lock, [&] { return m_stopped || !m_todo.empty(); });
                if (m_stopped)
                    return;
                piece = std::move(m_todo.front());
                m_todo.pop_front();
            }
            try {
                PieceParse(piece->starts, piece->ends, true, m_shorthand).Feed(*piece, true);
            } catch (...) {
                piece->thrown = std::current_exception();
            }
            std::lock_guard lock(m_mutex);
            piece->ready = true;
            m_changed.notify_all();
        }
    }

    // The longest read, and the reads once a piece is past its size.
    static constexpr std::size_t Block = std::size_t(1) << 16, Short = std::size_t(1) << 12;
    Fill m_fill;
    std::uint64_t m_compressed;
    XmlCutter m_cutter;
    std::size_t m_pieceBytes;
    std::size_t m_streamBytes;
    const Shorthand* m_shorthand;
    std::size_t m_ahead = 0;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::shared_ptr<Piece>> m_order, m_todo;
    std::vector<std::shared_ptr<Piece>> m_free;
    bool m_stopped = false;
    std::thread m_reader;
    std::vector<std::thread> m_parsers;
    std::vector<Attribute> m_attributes;
    std::unique_ptr<PieceParse> m_stream;
    Fault m_failed = Fault::None;
    bool m_ended = false;
};

XmlPieces::XmlPieces(Fill fill, std::uint64_t compressed, Options options)
    : m_work(std::make_unique<Work>(std::move(fill), compressed, options))
{
}

XmlPieces::~XmlPieces() = default;

bool XmlPieces::More(Events& events)
{
    return m_work->More(events);
}

Fault XmlPieces::Failed() const
{
    return m_work->Failed();
}

} // namespace Sheet
