#pragma once

#include "Checker.h"
#include "Streams.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

// Workbooks read as lists, the part that the program and the page share: an
// .xlsx (Office Open XML) or .ods (OpenDocument) file, told by its bytes and
// never by its name, handed out as the records of a CSV that the list
// checker reads as any other. One line a row of the sheet, rows the sheet
// leaves out given as empty lines, so that a record's number is its row's;
// each cell a field, between double quotes (quotes doubled) when it holds
// the delimiter, a quote or a line break or begins with a byte-order mark,
// empty cells at a row's end left out. A cell holds what the sheet holds: a text, the cached
// value of a formula, a number as the file stores it (an ODS cell's
// office:value, not its display).
//
// What is a cell and where it stands is decided here, from the XML events of
// the workbook's parts (start tag with its attributes, text, end tag); who
// opens the zip and parses the XML is a Parts: the program's (libzip and
// libxml2, Sheet.h) or the page's (JavaScript, web/PageParts.h). Memory holds
// the shared strings of an .xlsx and one row, not the sheet.
namespace Sheet {

// What the first bytes of an input are.
enum class Kind {
    Text, // anything else: read as text
    Zip, // a zip archive: a workbook, or refused as none
    Compound, // an OLE compound file: an .xls, or a workbook with a password
};

// The kind that start, the input's first bytes (at least 8 unless the input
// is shorter), says.
Kind KindOf(std::string_view start);

// The most a part's XML may expand to, and the most it may expand relative
// to its compressed size once past BombFloor: past either the workbook is
// refused as a zip bomb.
inline constexpr std::uint64_t MaxExpanded = std::uint64_t(4) << 30;
inline constexpr std::uint64_t MaxRatio = 1000;
inline constexpr std::uint64_t BombFloor = std::uint64_t(64) << 20;
// Whether expanded bytes out of compressed ones are past those limits.
bool TooExpanded(std::uint64_t expanded, std::uint64_t compressed);

// One attribute of a start tag, its name as the document writes it (with its
// prefix, "table:name"), its value with entities and references resolved.
struct Attribute {
    std::string_view name, value;
};
using Attributes = std::span<const Attribute>;

// The events of a part written down as they are parsed, by the threads that
// parse it in pieces (several at once), in the shorthand of the Events that
// takes them, which reads them back in the document's order on its own
// thread: what it makes of an event without the events before it (which
// element a name is, the numbers in its attributes) is made beside the rest.
// What is written of an event depends on that event alone; any thread may
// write at once.
class Shorthand {
public:
    virtual ~Shorthand() = default;
    // Appends to out what the event is to its Events (nothing when nothing).
    virtual void Start(std::string_view name, Attributes attributes, std::string& out) const = 0;
    virtual void End(std::string_view name, std::string& out) const = 0;
    virtual void Text(std::string_view text, std::string& out) const = 0;
};

// Takes the XML events of one part, names as the document writes them
// ("x:row" or "row"): only their local part counts. Text may come in any
// number of pieces.
class Events {
public:
    virtual ~Events() = default;
    virtual void Start(std::string_view name, Attributes attributes) = 0;
    virtual void End(std::string_view name) = 0;
    virtual void Text(std::string_view text) = 0;
    // The shorthand its events may be written in, or nullptr. With one, a
    // Parts may hand them as Read of what that shorthand wrote of them, in
    // the document's order and in stretches of whole events, in place of
    // Start, End and Text: the same events either way.
    virtual const Shorthand* Writes() const { return nullptr; }
    virtual void Read(std::string_view written) { (void)written; }
};

// Why a workbook or one of its parts cannot be read.
enum class Fault {
    None,
    Truncated, // the zip's directory is damaged or missing: cut short
    NotZip, // no zip archive that the container reads
    Input, // the input could not be read (Parts::InputError)
    System, // a temporary file could not be made or written (Parts::Detail)
    Missing, // no such part
    Encrypted, // the part is protected by a password
    Unreadable, // the part cannot be opened (an unknown compression)
    Damaged, // the part's data is damaged or cut short
    Bomb, // the part expands past TooExpanded
    BadXml, // the part's XML is broken
    Entities, // the part declares XML entities, which are never expanded
};

// A part read to its end on threads of its own (Parts::ReadAside).
class Aside {
public:
    // Stops the reading wherever it is.
    virtual ~Aside() = default;
    // Waits for the reading's end: Fault::None when the part was read
    // whole, else its fault as Parts::Failed gives it; throws again what the
    // reading threw.
    virtual Fault Wait() = 0;
};

// A workbook's zip and the XML of its parts.
class Parts {
public:
    virtual ~Parts() = default;
    // Fault::None when the zip was opened; else why not.
    virtual Fault Opened() const = 0;
    // With Fault::Input, the input's error; with Fault::System, why in Italian.
    virtual int InputError() const { return 0; }
    virtual std::string Detail() const { return {}; }
    // Whether the zip has an entry of that name.
    virtual bool Has(const std::string& name) = 0;
    // Begins the entry of that name, whose events go to events (which must
    // outlive its reading): Fault::None, Missing, Encrypted or Unreadable.
    virtual Fault Begin(const std::string& name, Events& events) = 0;
    // Hands some more events of the entry begun to its Events: true while
    // more may come, false at its end or at a fault, which Failed gives.
    virtual bool More() = 0;
    virtual Fault Failed() const = 0;
    // Begins reading the entry of that name to its end on threads of its
    // own, beside the entry that Begin and More read: its events go to
    // events on one of them, after which ended is called there, with true
    // when the entry was read whole (events and ended must outlive reading).
    // Fault::None with reading set when it began; Missing, Encrypted or
    // Unreadable as Begin gives them; Fault::None with reading left empty
    // when these parts read one entry at a time: then read it with Begin.
    virtual Fault ReadAside(
        const std::string& name, Events& events, std::function<void(bool)> ended, std::unique_ptr<Aside>& reading)
    {
        (void)name;
        (void)events;
        (void)ended;
        (void)reading;
        return Fault::None;
    }
    // A source that gives what records gives, read ahead of its reader (on
    // another thread), or none: records is then read as it is.
    virtual std::unique_ptr<Source> ReadAhead(Source& records)
    {
        (void)records;
        return nullptr;
    }
};

// The cells of one sheet as CSV records, ";" between fields.
class Records : public Source {
public:
    static constexpr char Delimiter = ';';
    // Opens the sheet named sheet (the first when empty) of parts, which
    // must be open and outlive this. Problem() says why, in Italian, when
    // it cannot: not a workbook, damaged, protected by a password, no such
    // sheet, a chart for a first sheet.
    Records(Parts& parts, const std::string& sheet);
    ~Records() override;
    Records(const Records&) = delete;
    Records& operator=(const Records&) = delete;

    // Empty while the workbook is read well; else why it is not (after
    // Read has given 0 with StreamError::Own, why it stopped early).
    const std::string& Problem() const { return m_problem; }
    std::string_view Why() const override { return m_problem; }
    // The name of the sheet being read.
    const std::string& SheetName() const { return m_sheetName; }

    std::size_t Read(char* to, std::size_t size, int& error) override;

private:
    class Reader;
    std::unique_ptr<Reader> m_reader;
    std::string m_problem;
    std::string m_sheetName;
};

// Opens the workbook whose bytes input gives (its first bytes already read
// by a PeekingSource that hands them on).
using OpenParts = std::function<std::unique_ptr<Parts>(Source& input)>;

// Judges input with checker as its bytes say: the sheet of a workbook
// opened by open (sheet names it, the first when empty) or text. False,
// having said why through checker's Notices, when it cannot be read; name
// is the input as messages name it, label as Checker::Run takes it.
bool Check(Checker& checker, Source& input, const std::string& name, const std::string& label, const std::string& sheet,
    const OpenParts& open);

} // namespace Sheet
