#include "SheetRecords.h"

#include "Notices.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

namespace Sheet {

namespace {

constexpr std::string_view ZipMagic = "PK\x03\x04";
constexpr std::string_view EmptyZipMagic = "PK\x05\x06";
constexpr std::string_view CompoundMagic = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";

// A cell's text beyond this is not kept: a record is refused as too long
// long before (at 64 KiB), and a 10 MB cell must not cost 10 MB a row.
constexpr std::size_t CellCap = 1 << 20;
// Nor is a row's CSV beyond this, which is also past the record limit.
constexpr std::size_t RowCap = 1 << 17;
// The most columns and rows a sheet may have (Excel's and LibreOffice's
// limits, with room): repeated cells and rows are not made past them.
constexpr std::size_t MaxColumns = 16384;
constexpr std::uint64_t MaxRows = std::uint64_t(1) << 24;

const std::string Locked = "il foglio di calcolo è protetto da una password: salvalo senza password";

// The local part of a name as a document writes it ("table:name" → "name").
std::string_view Local(std::string_view name)
{
    const std::size_t colon = name.rfind(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

// Whether name is the one wanted, a letter at a time: the names are a few
// letters long, shorter than a call to compare them costs, and a sheet asks
// several times for each of its cells.
template <std::size_t N> constexpr bool Named(std::string_view name, const char (&wanted)[N])
{
    if (name.size() != N - 1)
        return false;
    for (std::size_t i = 0; i + 1 < N; ++i)
        if (name[i] != wanted[i])
            return false;
    return true;
}

bool Is(std::string_view name, std::string_view local)
{
    if (name.size() < local.size())
        return false;
    const std::size_t at = name.size() - local.size();
    for (std::size_t i = 0; i < local.size(); ++i)
        if (name[at + i] != local[i])
            return false;
    return at == 0 || name[at - 1] == ':';
}

// Whether an attribute's name is a namespace's declaration ("xmlns",
// "xmlns:r").
bool IsDeclaration(std::string_view name)
{
    return name.size() >= 5 && name.substr(0, 5) == "xmlns";
}

// The attribute of that local name (never a namespace's declaration), or
// nullptr.
const std::string_view* Find(Attributes attributes, std::string_view local)
{
    for (const Attribute& a : attributes)
        if (Is(a.name, local) && !IsDeclaration(a.name))
            return &a.value;
    return nullptr;
}

// An .xlsx cell reference's column ("B7" → 2); 0 when there is none.
std::size_t ColumnOf(std::string_view reference)
{
    std::size_t column = 0;
    for (const char c : reference) {
        if (c < 'A' || c > 'Z')
            break;
        column = column * 26 + static_cast<std::size_t>(c - 'A' + 1);
        if (column > MaxColumns)
            return MaxColumns + 1;
    }
    return column;
}

// The number that text begins with, up to most; otherwise when text begins
// with no digit.
std::uint64_t Number(const std::string_view* text, std::uint64_t otherwise, std::uint64_t most = MaxRows + 1)
{
    if (!text || text->empty() || (*text)[0] < '0' || (*text)[0] > '9')
        return otherwise;
    std::uint64_t n = 0;
    for (const char c : *text) {
        if (c < '0' || c > '9')
            break;
        n = std::min<std::uint64_t>(n * 10 + static_cast<std::uint64_t>(c - '0'), most);
    }
    return n;
}

std::string Copy(const std::string_view* text)
{
    return text ? std::string(*text) : std::string();
}

// A sheet's rows as CSV lines, with the rows left out as empty lines. A
// row's cells are kept in strings that are used again, row after row.
class RowWriter {
public:
    explicit RowWriter(std::string& out)
        : m_out(out)
    {
    }

    // The row's cells, from the first column: Cell(i) is column i + 1's,
    // made empty when it is first asked for in a row.
    void Clear() { m_count = 0; }
    std::size_t Count() const { return m_count; }
    std::string& Cell(std::size_t i)
    {
        if (m_cells.size() <= i)
            m_cells.resize(i + 1);
        for (; m_count <= i; ++m_count)
            m_cells[m_count].clear();
        return m_cells[i];
    }

    // The cells given are the row numbered row (from 1), repeated times.
    void Row(std::uint64_t row, std::uint64_t repeated = 1)
    {
        while (m_count > 0 && m_cells[m_count - 1].empty())
            --m_count;
        if (m_count == 0)
            return; // an empty row: a line only if a row with cells follows
        if (row <= m_written)
            row = m_written + 1;
        if (row > MaxRows)
            return;
        m_out.append(static_cast<std::size_t>(row - 1 - m_written), '\n');
        repeated = std::min(repeated, MaxRows - row + 1);
        // Written in place, in room for the row at its longest (each quote
        // doubled), then cut to what it took (100,000 rows: 63.1 M → 44.7 M
        // instructions, callgrind, than appended a character at a time).
        const std::size_t start = m_out.size();
        std::size_t longest = 1;
        for (std::size_t i = 0; i < m_count; ++i)
            longest += 3 + 2 * std::min(m_cells[i].size(), RowCap);
        m_out.resize(start + longest);
        char* const line = m_out.data() + start;
        char* to = line;
        for (std::size_t i = 0; i < m_count; ++i) {
            if (i > 0)
                *to++ = Records::Delimiter;
            const std::string& cell = m_cells[i];
            const std::size_t used = static_cast<std::size_t>(to - line);
            const std::size_t end = std::min(cell.size(), RowCap > used ? RowCap - used : 0);
            // As it is where nothing in it needs quotes: the list checker
            // reads a plain field where it lies (100,000 rows: 161.6 M
            // instructions on its thread against 189.3 M with every field
            // quoted; 172.9 M against 154.2 M on the thread that makes the
            // records).
            if (!NeedsQuotes(std::string_view(cell.data(), end)) && !cell.starts_with("\xEF\xBB\xBF")) {
                std::memcpy(to, cell.data(), end);
                to += end;
            } else {
                *to++ = '"';
                for (const char *from = cell.data(), *stop = cell.data() + end; from < stop;) {
                    const char* quote
                        = static_cast<const char*>(std::memchr(from, '"', static_cast<std::size_t>(stop - from)));
                    const char* upto = quote ? quote + 1 : stop;
                    std::memcpy(to, from, static_cast<std::size_t>(upto - from));
                    to += upto - from;
                    if (quote)
                        *to++ = '"';
                    from = upto;
                }
                *to++ = '"';
            }
            if (end < cell.size())
                break; // past the record limit: the reader refuses it as too long
        }
        *to++ = '\n';
        const std::size_t length = static_cast<std::size_t>(to - line);
        m_out.resize(start + length);
        for (std::uint64_t k = 1; k < repeated; ++k)
            m_out.append(m_out, start, length);
        m_written = row + repeated - 1;
    }

private:
    // The bytes that a field holds only between quotes: the delimiter, a
    // quote, a line's end.
    static constexpr auto Quoted = [] {
        std::array<bool, 256> quoted {};
        quoted[static_cast<unsigned char>(Records::Delimiter)] = quoted['"'] = quoted['\n'] = quoted['\r'] = true;
        return quoted;
    }();
    static bool NeedsQuotes(std::string_view text)
    {
        for (const char c : text)
            if (Quoted[static_cast<unsigned char>(c)])
                return true;
        return false;
    }

    std::string& m_out;
    std::vector<std::string> m_cells;
    std::size_t m_count = 0;
    std::uint64_t m_written = 0; // the rows given, as lines
};

// Appends text to a cell up to CellCap.
void Append(std::string& cell, std::string_view text)
{
    if (cell.size() < CellCap)
        cell.append(text.substr(0, CellCap - cell.size()));
}

// Events of a part of which only some start tags count.
class Tags : public Events {
public:
    using OnStart = std::function<void(std::string_view, Attributes)>;
    explicit Tags(OnStart start)
        : m_start(std::move(start))
    {
    }
    void Start(std::string_view name, Attributes attributes) override { m_start(Local(name), attributes); }
    void End(std::string_view) override { }
    void Text(std::string_view) override { }

private:
    OnStart m_start;
};

// What the events of an .xlsx's sheet and of its shared strings are to
// their cells and items, each a byte and its data: which element a name is,
// a cell's column and type, a row's number. Written where the parts are
// parsed, this is most of the work on their events off the one thread that
// takes them (100,000 rows: 154.2 M instructions on the thread that makes
// the records, against 278.9 M when it took the events themselves;
// callgrind --separate-threads).
class XlsxShorthand : public Shorthand {
public:
    enum Code : char {
        Row = 'R', // then the row's number (8 bytes), NoRow when it has none
        RowEnd = 'r',
        Cell = 'C', // then its column (4 bytes, 0 when it has none) and its Type
        CellEnd = 'c',
        Value = 'V', // a value or a formula's cached one
        ValueEnd = 'v',
        Run = 'W', // a run of text, of an inline string or a shared one
        RunEnd = 'w',
        Item = 'I', // a shared string
        ItemEnd = 'i',
        Phonetic = 'P', // a phonetic reading, never part of the cell's text
        PhoneticEnd = 'p',
        Characters = 'T', // then the text's size (4 bytes) and its bytes
    };
    enum class Type : char { Number, Shared, Boolean, Other };
    // The bytes of data after a code, but for Characters.
    // One event read back from what Start, End and Text wrote, at p: where
    // the next begins. number: a row's (NoRow when it has none) or a cell's
    // column (0 when it has none); text: Characters' bytes.
    struct Event {
        char code;
        std::uint64_t number;
        Type type;
        std::string_view text;
    };
    static const char* Next(const char* p, Event& event)
    {
        event.code = *p++;
        if (event.code == Row) {
            std::memcpy(&event.number, p, sizeof event.number);
            return p + sizeof event.number;
        }
        if (event.code == Cell) {
            std::uint32_t column;
            std::memcpy(&column, p, sizeof column);
            event.number = column;
            event.type = static_cast<Type>(p[sizeof column]);
            return p + sizeof column + 1;
        }
        if (event.code == Characters) {
            std::uint32_t size;
            std::memcpy(&size, p, sizeof size);
            event.text = std::string_view(p + sizeof size, size);
            return p + sizeof size + size;
        }
        return p;
    }
    static constexpr std::uint64_t NoRow = ~std::uint64_t(0);

    void Start(std::string_view name, Attributes attributes, std::string& out) const override
    {
        const std::string_view element = Local(name);
        if (Named(element, "c")) {
            // Its reference and type in one pass over its attributes (most
            // often r, s and t).
            const std::string_view *reference = nullptr, *type = nullptr;
            for (const Attribute& a : attributes) {
                if (IsDeclaration(a.name))
                    continue;
                const std::string_view local = Local(a.name);
                if (!reference && Named(local, "r"))
                    reference = &a.value;
                else if (!type && Named(local, "t"))
                    type = &a.value;
            }
            const auto column = static_cast<std::uint32_t>(reference ? ColumnOf(*reference) : 0);
            const Type kind = !type ? Type::Number
                : *type == "s"      ? Type::Shared
                : *type == "b"      ? Type::Boolean
                                    : Type::Other;
            char record[6] = {Cell};
            std::memcpy(record + 1, &column, sizeof column);
            record[5] = static_cast<char>(kind);
            out.append(record, sizeof record);
        } else if (Named(element, "v")) {
            out += Value;
        } else if (Named(element, "t")) {
            out += Run;
        } else if (Named(element, "row")) {
            const std::uint64_t row = Number(Find(attributes, "r"), NoRow);
            char record[9] = {Row};
            std::memcpy(record + 1, &row, sizeof row);
            out.append(record, sizeof record);
        } else if (Named(element, "rPh")) {
            out += Phonetic;
        } else if (Named(element, "si")) {
            out += Item;
        }
    }

    void End(std::string_view name, std::string& out) const override
    {
        const std::string_view element = Local(name);
        if (Named(element, "v"))
            out += ValueEnd;
        else if (Named(element, "t"))
            out += RunEnd;
        else if (Named(element, "c"))
            out += CellEnd;
        else if (Named(element, "row"))
            out += RowEnd;
        else if (Named(element, "rPh"))
            out += PhoneticEnd;
        else if (Named(element, "si"))
            out += ItemEnd;
    }

    void Text(std::string_view text, std::string& out) const override
    {
        // In stretches that four bytes can count.
        constexpr std::size_t Most = ~std::uint32_t(0);
        do {
            const auto size = static_cast<std::uint32_t>(std::min(text.size(), Most));
            char record[5] = {Characters};
            std::memcpy(record + 1, &size, sizeof size);
            out.append(record, sizeof record).append(text.substr(0, size));
            text.remove_prefix(size);
        } while (!text.empty());
    }
};

// Events of an .xlsx taken in XlsxShorthand (Read); one that comes as
// itself is written in it and read at once.
class XlsxEvents : public Events {
public:
    void Start(std::string_view name, Attributes attributes) final
    {
        m_written.clear();
        m_shorthand.Start(name, attributes, m_written);
        Read(m_written);
    }
    void End(std::string_view name) final
    {
        m_written.clear();
        m_shorthand.End(name, m_written);
        Read(m_written);
    }
    void Text(std::string_view text) final
    {
        m_written.clear();
        m_shorthand.Text(text, m_written);
        Read(m_written);
    }
    const Shorthand* Writes() const final { return &m_shorthand; }

private:
    XlsxShorthand m_shorthand;
    std::string m_written;
};

// The shared strings of an .xlsx: its items as its events give them, on one
// thread, while another may already look them up (Item), as Excel writes the
// items in the order the sheet first uses them. An item's text never moves
// once written, so a look-up of an item already given takes no lock. Its
// lines are its own: nothing beside it that another thread writes.
class alignas(64) SharedStrings : public XlsxEvents {
public:
    // The most items kept: far more than a part that TooExpanded lets
    // through can hold (an item is at least "<si/>").
    static constexpr std::uint64_t MaxItems = std::uint64_t(1) << 31;

    SharedStrings()
        : m_segments(std::make_unique<std::atomic<std::string_view*>[]>(MaxItems / SegmentItems))
    {
    }

    void Read(std::string_view written) override
    {
        using Code = XlsxShorthand::Code;
        XlsxShorthand::Event event;
        for (const char *p = written.data(), *end = p + written.size(); p < end;) {
            p = XlsxShorthand::Next(p, event);
            switch (event.code) {
            case Code::Item:
                m_inItem = true;
                Begin();
                break;
            case Code::ItemEnd:
                m_inItem = false;
                Add();
                break;
            case Code::Phonetic:
                ++m_phonetic;
                break;
            case Code::PhoneticEnd:
                --m_phonetic;
                break;
            case Code::Run:
                m_inText = m_inItem && m_phonetic == 0;
                break;
            case Code::RunEnd:
                m_inText = false;
                break;
            case Code::Characters:
                if (m_inText)
                    Put(event.text);
                break;
            default:
                break; // a sheet's element, no part of an item
            }
        }
    }

    // No more items come: the part was read to its end, or its reading
    // stopped (whole says which). Wakes the look-ups that wait.
    void Ended(bool whole)
    {
        std::lock_guard lock(m_mutex);
        m_state = whole ? State::Whole : State::Cut;
        m_changed.notify_all();
    }

    enum class Found {
        Yes, // text is the item's
        Past, // the part was read whole and has no such item
        Lost, // its reading stopped before the item
    };
    // Item i (from 0), waiting for it while the items are being read; asked
    // from one thread only.
    Found Item(std::uint64_t i, std::string_view& text) const
    {
        if (i >= MaxItems)
            return Found::Past;
        // The count is asked again only for an item past the one last known:
        // its cache line is the reading thread's while it writes.
        if (i >= m_known && i >= (m_known = m_published.load(std::memory_order_acquire))) {
            // Acquired here too: the count may have grown past the items
            // that the lock's hand-over orders before this thread's reads.
            std::unique_lock lock(m_mutex);
            m_changed.wait(
                lock, [&] { return i < m_published.load(std::memory_order_acquire) || m_state != State::Reading; });
            m_known = m_published.load(std::memory_order_acquire);
            if (i >= m_known)
                return m_state == State::Whole ? Found::Past : Found::Lost;
        }
        text = m_segments[i / SegmentItems].load(std::memory_order_relaxed)[i % SegmentItems];
        return Found::Yes;
    }

private:
    static constexpr std::size_t SegmentItems = std::size_t(1) << 16;
    // Texts are kept in blocks, each item whole in one (an item is at most
    // CellCap long).
    static constexpr std::size_t BlockBytes = CellCap;
    // Look-ups that wait are woken this many items apart, not at each.
    static constexpr std::uint64_t WakeEvery = 1024;
    enum class State { Reading, Whole, Cut };

    // An item's text is written where it is kept, in the last block, and
    // moves to a new one only when it outgrows the room left.
    void Begin()
    {
        if (m_blocks.empty()) {
            m_blocks.push_back(std::unique_ptr<char[]>(new char[BlockBytes]));
            m_used = 0;
        }
        m_size = 0;
    }
    void Put(std::string_view text)
    {
        text = text.substr(0, CellCap - m_size);
        if (text.size() > BlockBytes - m_used - m_size) {
            auto block = std::unique_ptr<char[]>(new char[BlockBytes]);
            if (m_size > 0)
                std::memcpy(block.get(), m_blocks.back().get() + m_used, m_size);
            m_blocks.push_back(std::move(block));
            m_used = 0;
        }
        if (!text.empty())
            std::memcpy(m_blocks.back().get() + m_used + m_size, text.data(), text.size());
        m_size += text.size();
    }
    void Add()
    {
        if (m_count >= MaxItems || m_blocks.empty())
            return;
        char* const at = m_blocks.back().get() + m_used;
        m_used += m_size;
        const std::size_t segment = static_cast<std::size_t>(m_count / SegmentItems);
        if (m_count % SegmentItems == 0)
            m_segments[segment].store(m_views.emplace_back(std::make_unique<std::string_view[]>(SegmentItems)).get(),
                std::memory_order_relaxed);
        m_views.back()[m_count % SegmentItems] = std::string_view(at, m_size);
        // Released: a look-up that sees the count sees the item.
        m_published.store(++m_count, std::memory_order_release);
        if (m_count % WakeEvery == 0) {
            std::lock_guard lock(m_mutex);
            m_changed.notify_all();
        }
    }

    bool m_inItem = false, m_inText = false;
    int m_phonetic = 0;
    // The reading thread's own: the blocks, the room used in the last one
    // and the size of the item being read after it.
    std::vector<std::unique_ptr<char[]>> m_blocks;
    std::size_t m_used = 0, m_size = 0;
    std::vector<std::unique_ptr<std::string_view[]>> m_views;
    std::uint64_t m_count = 0;
    // Shared with the look-ups.
    alignas(64) std::atomic<std::uint64_t> m_published = 0;
    // The look-ups' own (from one thread): the count they last saw, and the
    // segments, which they read at each look-up and the reading thread
    // writes into once in 65,536 items, on a line that it does not write at
    // each item (next to the count, it cost the reading thread as much as
    // the rest of its work).
    alignas(64) mutable std::uint64_t m_known = 0;
    std::unique_ptr<std::atomic<std::string_view*>[]> m_segments;
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    State m_state = State::Reading;
};

// An .xlsx worksheet's cells, from its events in XlsxShorthand.
class XlsxCells : public XlsxEvents {
public:
    XlsxCells(RowWriter& rows, const SharedStrings& strings)
        : m_rows(rows)
        , m_strings(strings)
    {
    }

    // Whether a shared string was lost (its part's reading stopped before
    // it): no event counts after it.
    bool Lost() const { return m_lost; }

    void Read(std::string_view written) override
    {
        using Code = XlsxShorthand::Code;
        XlsxShorthand::Event event;
        for (const char *p = written.data(), *end = p + written.size(); p < end && !m_lost;) {
            p = XlsxShorthand::Next(p, event);
            switch (event.code) {
            case Code::Cell:
                m_type = event.type;
                m_column = event.number > 0 ? static_cast<std::size_t>(event.number) : m_column + 1;
                m_cell.clear();
                break;
            case Code::Value:
                m_collect = true;
                break;
            case Code::Run:
                m_collect = m_skip == 0;
                break;
            case Code::Row:
                m_row = event.number == XlsxShorthand::NoRow ? m_row + 1 : event.number;
                m_rows.Clear();
                m_column = 0;
                break;
            case Code::Phonetic:
                ++m_skip;
                break;
            case Code::ValueEnd:
            case Code::RunEnd:
                m_collect = false;
                break;
            case Code::CellEnd:
                CellEnded();
                break;
            case Code::RowEnd:
                m_rows.Row(m_row);
                break;
            case Code::PhoneticEnd:
                --m_skip;
                break;
            case Code::Characters:
                if (m_collect)
                    Append(m_cell, event.text);
                break;
            default:
                break; // a shared string's element, no part of a cell
            }
        }
    }

private:
    using Type = XlsxShorthand::Type;

    void CellEnded()
    {
        if (m_column > MaxColumns)
            return;
        std::string& cell = m_rows.Cell(m_column - 1);
        if (m_type == Type::Shared) {
            // An index past the shared strings leaves the cell empty.
            const std::string_view index = m_cell;
            std::string_view text;
            cell.clear();
            switch (m_strings.Item(Number(&index, SharedStrings::MaxItems, SharedStrings::MaxItems), text)) {
            case SharedStrings::Found::Yes:
                cell.append(text);
                break;
            case SharedStrings::Found::Past:
                break;
            case SharedStrings::Found::Lost:
                // The row is not given, nor any after it: the reader says
                // why the sheet stopped.
                m_lost = true;
                break;
            }
        } else if (m_type == Type::Boolean) {
            cell = m_cell == "1" ? "VERO" : m_cell == "0" ? "FALSO" : m_cell;
        } else {
            cell.swap(m_cell);
        }
    }

    RowWriter& m_rows;
    const SharedStrings& m_strings;
    std::string m_cell;
    Type m_type = Type::Number;
    std::uint64_t m_row = 0;
    std::size_t m_column = 0;
    bool m_collect = false, m_lost = false;
    int m_skip = 0;
};

// An .ods document's table of that name (the first when empty), and the
// names of its tables.
class OdsCells : public Events {
public:
    OdsCells(RowWriter& rows, const std::string& wanted)
        : m_rows(rows)
        , m_wanted(wanted)
    {
    }

    void Start(std::string_view name, Attributes attributes) override
    {
        const std::string_view element = Local(name);
        if (Named(element, "table")) {
            if (++m_tables > 1)
                return; // a table inside a cell
            names.push_back(Copy(Find(attributes, "name")));
            m_active = !found && (m_wanted.empty() || names.back() == m_wanted);
            if (m_active) {
                found = true;
                sheetName = names.back();
            }
            return;
        }
        if (!m_active || m_tables != 1)
            return;
        if (Named(element, "table-row")) {
            m_rows.Clear();
            m_pendingEmpty = 0;
            m_rowRepeat = std::max<std::uint64_t>(1, Number(Find(attributes, "number-rows-repeated"), 1));
        } else if (Named(element, "table-cell") || Named(element, "covered-table-cell")) {
            m_cellRepeat = std::max<std::uint64_t>(1, Number(Find(attributes, "number-columns-repeated"), 1));
            m_cell.clear();
            m_paragraphs = 0;
            m_value.clear();
            const std::string_view* type = Find(attributes, "value-type");
            const std::string_view kind = type ? *type : "";
            const std::string_view* value = nullptr;
            if (kind == "float" || kind == "percentage" || kind == "currency")
                value = Find(attributes, "value");
            else if (kind == "date")
                value = Find(attributes, "date-value");
            else if (kind == "time")
                value = Find(attributes, "time-value");
            m_hasValue = value != nullptr;
            if (value)
                m_value = *value;
            if (kind == "boolean") {
                const std::string_view* b = Find(attributes, "boolean-value");
                m_value = b && *b == "true" ? "VERO" : "FALSO";
                m_hasValue = true;
            }
        } else if (Named(element, "annotation")) {
            ++m_annotation;
        } else if (Named(element, "p") && m_annotation == 0) {
            if (m_paragraphs++ > 0)
                Append(m_cell, "\n");
            ++m_paragraph;
        } else if (m_paragraph > 0 && m_annotation == 0) {
            if (Named(element, "s")) {
                const std::uint64_t spaces = Number(Find(attributes, "c"), 1);
                m_cell.append(static_cast<std::size_t>(
                                  std::min<std::uint64_t>(spaces, CellCap - std::min(CellCap, m_cell.size()))),
                    ' ');
            } else if (Named(element, "tab")) {
                Append(m_cell, "\t");
            } else if (Named(element, "line-break")) {
                Append(m_cell, "\n");
            }
        }
    }

    void End(std::string_view name) override
    {
        const std::string_view element = Local(name);
        if (Named(element, "table")) {
            if (--m_tables == 0 && m_active) {
                m_active = false;
                finished = true; // the sheet is read: the rest is not needed
            }
            return;
        }
        if (!m_active || m_tables != 1)
            return;
        if (Named(element, "annotation")) {
            --m_annotation;
        } else if (Named(element, "p") && m_annotation == 0) {
            --m_paragraph;
        } else if (Named(element, "table-cell") || Named(element, "covered-table-cell")) {
            std::string& value = m_hasValue ? m_value : m_cell;
            if (value.empty()) {
                m_pendingEmpty += m_cellRepeat;
                return;
            }
            const std::size_t column
                = m_rows.Count() + static_cast<std::size_t>(std::min<std::uint64_t>(m_pendingEmpty, MaxColumns));
            m_pendingEmpty = 0;
            if (column >= MaxColumns)
                return;
            const auto repeat = static_cast<std::size_t>(std::min<std::uint64_t>(m_cellRepeat, MaxColumns - column));
            for (std::size_t k = 0; k < repeat; ++k)
                m_rows.Cell(column + k) = value;
        } else if (Named(element, "table-row")) {
            if (m_rows.Count() > 0)
                m_rows.Row(m_odsRow + 1, m_rowRepeat);
            m_odsRow += m_rowRepeat;
        }
    }

    void Text(std::string_view text) override
    {
        if (m_active && m_paragraph > 0 && m_annotation == 0)
            Append(m_cell, text);
    }

    std::vector<std::string> names;
    std::string sheetName;
    bool found = false, finished = false;

private:
    RowWriter& m_rows;
    std::string m_wanted;
    std::string m_cell, m_value;
    bool m_active = false, m_hasValue = false;
    int m_tables = 0, m_annotation = 0, m_paragraph = 0, m_paragraphs = 0;
    std::uint64_t m_odsRow = 0, m_rowRepeat = 1, m_cellRepeat = 1, m_pendingEmpty = 0;
};

// Whether start may still be the beginning of a workbook's magic bytes.
bool MayBeWorkbook(std::string_view start)
{
    const auto prefix = [&](std::string_view magic) {
        return magic.substr(0, std::min(start.size(), magic.size())) == start.substr(0, magic.size());
    };
    return prefix(ZipMagic) || prefix(EmptyZipMagic) || prefix(CompoundMagic);
}

} // namespace

Kind KindOf(std::string_view start)
{
    if (start.substr(0, 4) == ZipMagic || start.substr(0, 4) == EmptyZipMagic)
        return Kind::Zip;
    if (start.substr(0, CompoundMagic.size()) == CompoundMagic)
        return Kind::Compound;
    return Kind::Text;
}

bool TooExpanded(std::uint64_t expanded, std::uint64_t compressed)
{
    return expanded > MaxExpanded || (expanded > BombFloor && expanded / MaxRatio > compressed);
}

// The workbook's reading: which part holds the sheet, its events made into
// CSV, not yet handed out.
class Records::Reader {
public:
    Reader(Parts& parts, std::string& problem, std::string& sheetName)
        : m_parts(parts)
        , m_problem(problem)
        , m_sheetName(sheetName)
        , m_rows(m_out)
    {
    }

    void Open(const std::string& wanted)
    {
        m_wanted = wanted;
        if (m_parts.Has("xl/workbook.xml"))
            OpenXlsx();
        else if (m_parts.Has("content.xml"))
            OpenOds();
        else
            m_problem = "il file è un archivio zip, non un foglio di calcolo .xlsx o .ods";
    }

    bool Done() const { return m_done; }

    // More CSV into the buffer, from the next events of the sheet.
    void Feed()
    {
        const bool more = m_parts.More();
        if (m_ods && m_ods->finished) {
            m_done = true;
            return;
        }
        const bool lost = m_xlsx && m_xlsx->Lost();
        if (more && !lost)
            return;
        m_done = true;
        Fault fault = lost ? Fault::None : m_parts.Failed();
        std::string part = m_part;
        if (fault == Fault::None && m_aside) {
            // The sheet read to its end, or to a shared string that was
            // lost: what stopped the shared strings, if anything did.
            fault = m_aside->Wait();
            part = m_stringsPart;
        }
        switch (fault) {
        case Fault::None:
            if (m_ods && !m_ods->found)
                m_problem = NoSuchSheet(m_ods->names);
            break;
        case Fault::Entities:
            m_problem = "il foglio di calcolo dichiara entità XML: non lo si legge";
            break;
        case Fault::BadXml:
            m_problem = "il file del foglio di calcolo è danneggiato (XML non valido)";
            break;
        default:
            m_problem = Broken(fault, part);
            break;
        }
    }

    std::string m_out;
    std::size_t m_given = 0;

private:
    // Why a part could not be read, for the faults of any part.
    static std::string Broken(Fault fault, const std::string& part)
    {
        switch (fault) {
        case Fault::Encrypted:
            return Locked;
        case Fault::Bomb:
            return "il foglio di calcolo si espande oltre ogni misura (" + part
                + "): sembra una bomba zip, non lo si legge";
        case Fault::Damaged:
            return "il file del foglio di calcolo è danneggiato o troncato (" + part + ")";
        case Fault::Unreadable:
            return "il file del foglio di calcolo è danneggiato (" + part + " illeggibile)";
        default:
            return "il file del foglio di calcolo è danneggiato (" + part + ")";
        }
    }

    // Reads a small part whole; false, with the problem said, when it cannot
    // be read (missing, when missing is false).
    bool Whole(const std::string& part, Events& events, bool missing = false)
    {
        const Fault begun = m_parts.Begin(part, events);
        if (begun == Fault::Missing && missing)
            return true;
        if (begun != Fault::None) {
            m_problem = Broken(begun, part);
            return false;
        }
        while (m_parts.More()) { }
        if (m_parts.Failed() != Fault::None) {
            m_problem = Broken(m_parts.Failed(), part);
            return false;
        }
        return true;
    }

    // Begins the sheet's part, whose events go to cells.
    void Stream(const std::string& part, Events& cells)
    {
        m_part = part;
        const Fault begun = m_parts.Begin(part, cells);
        if (begun == Fault::Missing)
            m_problem = "il file del foglio di calcolo è danneggiato (" + part + " manca)";
        else if (begun != Fault::None)
            m_problem = Broken(begun, part);
    }

    std::string NoSuchSheet(const std::vector<std::string>& sheets) const
    {
        std::string names;
        for (const std::string& name : sheets) {
            if (!names.empty())
                names += ", ";
            names += "«";
            names += name;
            names += "»";
        }
        if (names.empty())
            return "il foglio di calcolo non ha fogli";
        return "il foglio «" + m_wanted + "» non c'è; i fogli sono: " + names;
    }

    void OpenXlsx()
    {
        struct Entry {
            std::string name, id;
        };
        std::vector<Entry> sheets;
        Tags workbook([&](std::string_view element, Attributes attributes) {
            if (Named(element, "sheet"))
                sheets.push_back({Copy(Find(attributes, "name")), Copy(Find(attributes, "id"))});
        });
        if (!Whole("xl/workbook.xml", workbook))
            return;
        // The relationships say which part holds each sheet.
        struct Link {
            std::string id, type, target;
        };
        std::vector<Link> links;
        Tags rels([&](std::string_view element, Attributes attributes) {
            if (Named(element, "Relationship"))
                links.push_back(
                    {Copy(Find(attributes, "Id")), Copy(Find(attributes, "Type")), Copy(Find(attributes, "Target"))});
        });
        if (!Whole("xl/_rels/workbook.xml.rels", rels))
            return;
        std::vector<std::string> names;
        for (const Entry& s : sheets)
            names.push_back(s.name);
        const auto chosen = std::find_if(
            sheets.begin(), sheets.end(), [&](const Entry& s) { return m_wanted.empty() || s.name == m_wanted; });
        if (chosen == sheets.end()) {
            m_problem = NoSuchSheet(names);
            return;
        }
        m_sheetName = chosen->name;
        const auto part
            = [](const std::string& target) { return target.rfind('/', 0) == 0 ? target.substr(1) : "xl/" + target; };
        const auto ends = [](const std::string& type, std::string_view tail) {
            return type.size() >= tail.size() && type.compare(type.size() - tail.size(), tail.size(), tail) == 0;
        };
        std::string sheetPart;
        for (const Link& link : links) {
            if (link.id == chosen->id) {
                if (!ends(link.type, "/worksheet")) {
                    m_problem = "il foglio «" + chosen->name
                        + "» è un grafico, non una tabella: scegli un altro foglio con --foglio";
                    return;
                }
                sheetPart = part(link.target);
            }
            if (ends(link.type, "/sharedStrings") && m_stringsPart.empty())
                m_stringsPart = part(link.target);
        }
        if (sheetPart.empty()) {
            m_problem = "il file del foglio di calcolo è danneggiato (il foglio «" + chosen->name + "» non c'è)";
            return;
        }
        if (!ReadStrings())
            return;
        m_xlsx = std::make_unique<XlsxCells>(m_rows, m_strings);
        Stream(sheetPart, *m_xlsx);
    }

    // Begins reading the shared strings, if the workbook has them: beside
    // the sheet when the parts can, so that the sheet's first rows need not
    // wait for its last strings; else whole, before it. False, with the
    // problem said, when they cannot be read.
    bool ReadStrings()
    {
        if (m_stringsPart.empty()) {
            m_strings.Ended(true);
            return true;
        }
        const Fault begun = m_parts.ReadAside(
            m_stringsPart, m_strings, [this](bool whole) { m_strings.Ended(whole); }, m_aside);
        if (begun == Fault::Missing) {
            m_strings.Ended(true);
            return true;
        }
        if (begun != Fault::None) {
            m_problem = Broken(begun, m_stringsPart);
            return false;
        }
        if (m_aside)
            return true;
        if (!Whole(m_stringsPart, m_strings, true))
            return false;
        m_strings.Ended(true);
        return true;
    }

    void OpenOds()
    {
        // A document with a password has its parts encrypted, said by its manifest.
        bool encrypted = false;
        Tags manifest(
            [&](std::string_view element, Attributes) { encrypted = encrypted || Named(element, "encryption-data"); });
        const bool read = Whole("META-INF/manifest.xml", manifest, true);
        if (encrypted) {
            m_problem = Locked;
            return;
        }
        if (!read)
            return;
        m_ods = std::make_unique<OdsCells>(m_rows, m_wanted);
        Stream("content.xml", *m_ods);
    }

public:
    // The sheet's name once an .ods has shown it.
    const std::string* OdsSheetName() const { return m_ods && m_ods->found ? &m_ods->sheetName : nullptr; }

private:
    Parts& m_parts;
    std::string& m_problem;
    std::string& m_sheetName;
    std::string m_wanted, m_part;
    RowWriter m_rows;
    SharedStrings m_strings;
    std::string m_stringsPart;
    // Gone before the strings it fills.
    std::unique_ptr<Aside> m_aside;
    std::unique_ptr<XlsxCells> m_xlsx;
    std::unique_ptr<OdsCells> m_ods;
    bool m_done = false;
};

Records::Records(Parts& parts, const std::string& sheet)
    : m_reader(std::make_unique<Reader>(parts, m_problem, m_sheetName))
{
    m_reader->Open(sheet);
}

Records::~Records() = default;

std::size_t Records::Read(char* to, std::size_t size, int& error)
{
    Reader& r = *m_reader;
    while (r.m_given == r.m_out.size()) {
        if (r.Done() || !m_problem.empty()) {
            if (!m_problem.empty())
                error = StreamError::Own;
            return 0;
        }
        r.m_out.clear();
        r.m_given = 0;
        r.Feed();
        if (const std::string* name = r.OdsSheetName())
            m_sheetName = *name;
    }
    const std::size_t n = std::min(size, r.m_out.size() - r.m_given);
    std::memcpy(to, r.m_out.data() + r.m_given, n);
    r.m_given += n;
    return n;
}

bool Check(Checker& checker, Source& input, const std::string& name, const std::string& label, const std::string& sheet,
    const OpenParts& open)
{
    // Read on only while what came may still be a workbook's start: a line
    // of text shows it is none at its first byte, and is not held back.
    PeekingSource sniffed(
        input, [](std::string_view start) { return start.size() >= CompoundMagic.size() || !MayBeWorkbook(start); });
    switch (KindOf(sniffed.Start())) {
    case Kind::Text:
        if (!sheet.empty())
            checker.Notice().NotAWorkbook(name);
        return checker.Run(sniffed, name, label);
    case Kind::Compound:
        checker.Notice().OldOrProtectedWorkbook(name);
        return false;
    case Kind::Zip:
        break;
    }
    const std::unique_ptr<Parts> parts = open(sniffed);
    std::string problem;
    switch (parts->Opened()) {
    case Fault::None:
        break;
    case Fault::Input:
        if (parts->InputError() == StreamError::Interrupted)
            return true; // the caller ends the run as the signal asks
        checker.Notice().InputReadError(name, parts->InputError());
        return false;
    case Fault::System:
        problem = parts->Detail();
        break;
    case Fault::Truncated:
        problem = "il file non è un foglio di calcolo leggibile: l'archivio zip è danneggiato o troncato";
        break;
    default:
        problem = "il file non è un foglio di calcolo leggibile (archivio zip non valido)";
        break;
    }
    if (problem.empty()) {
        Records records(*parts, sheet);
        if (records.Problem().empty()) {
            const std::unique_ptr<Source> ahead = parts->ReadAhead(records);
            return checker.Run(ahead ? *ahead : records, name, label, true);
        }
        problem = records.Problem();
    }
    checker.Notice().WorkbookProblem(name, problem);
    return false;
}

} // namespace Sheet
