#include "Sheet.h"

#include "Messages.h"

#include <expat.h>
#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <unistd.h>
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

// The local part of an expat name "namespace|local", or the name.
std::string_view Local(const XML_Char* name)
{
    std::string_view n(name);
    const std::size_t bar = n.rfind('|');
    return bar == std::string_view::npos ? n : n.substr(bar + 1);
}

// The attribute of that local name, or nullptr.
const XML_Char* Attribute(const XML_Char** attributes, std::string_view local)
{
    for (; attributes[0]; attributes += 2)
        if (Local(attributes[0]) == local)
            return attributes[1];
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

std::uint64_t Number(const char* text, std::uint64_t otherwise)
{
    if (!text || *text < '0' || *text > '9')
        return otherwise;
    std::uint64_t n = 0;
    for (; *text >= '0' && *text <= '9'; ++text)
        n = std::min<std::uint64_t>(n * 10 + static_cast<std::uint64_t>(*text - '0'), MaxRows + 1);
    return n;
}

// One entry of the workbook's zip read as a stream, refused past the limits
// of a zip bomb.
class Entry {
public:
    Entry(zip_t* zip, const std::string& name, std::string& problem)
        : m_problem(problem)
    {
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat(zip, name.c_str(), 0, &stat) != 0)
            return;
        if ((stat.valid & ZIP_STAT_ENCRYPTION_METHOD) && stat.encryption_method != ZIP_EM_NONE) {
            m_problem = "il foglio di calcolo è protetto da una password: salvalo senza password";
            return;
        }
        m_compressed = (stat.valid & ZIP_STAT_COMP_SIZE) ? stat.comp_size : 0;
        m_file = zip_fopen(zip, name.c_str(), 0);
        if (!m_file)
            m_problem = "il file del foglio di calcolo è danneggiato (" + name + " illeggibile)";
        m_name = name;
    }
    ~Entry()
    {
        if (m_file)
            zip_fclose(m_file);
    }
    Entry(const Entry&) = delete;
    Entry& operator=(const Entry&) = delete;

    bool Open() const { return m_file != nullptr; }

    // Up to size bytes; 0 at the end or on a fault, which is then the problem.
    std::size_t Read(char* to, std::size_t size)
    {
        if (!m_file)
            return 0;
        const zip_int64_t n = zip_fread(m_file, to, size);
        if (n < 0) {
            m_problem = "il file del foglio di calcolo è danneggiato o troncato (" + m_name + ")";
            return 0;
        }
        m_expanded += static_cast<std::uint64_t>(n);
        if (m_expanded > MaxExpanded || (m_expanded > BombFloor && m_expanded / MaxRatio > m_compressed)) {
            m_problem = "il foglio di calcolo si espande oltre ogni misura (" + m_name
                + "): sembra una bomba zip, non lo si legge";
            return 0;
        }
        return static_cast<std::size_t>(n);
    }

private:
    std::string& m_problem;
    std::string m_name;
    zip_file_t* m_file = nullptr;
    std::uint64_t m_compressed = 0, m_expanded = 0;
};

// An expat parser over callbacks, with namespaces split by "|", and no
// entity declarations at all: an office file has none, and a declared one
// could expand without end.
class Xml {
public:
    using Start = std::function<void(std::string_view, const XML_Char**)>;
    using End = std::function<void(std::string_view)>;
    using Text = std::function<void(std::string_view)>;

    Xml(Start start, End end, Text text)
        : m_start(std::move(start))
        , m_end(std::move(end))
        , m_text(std::move(text))
    {
        m_parser = XML_ParserCreateNS(nullptr, '|');
        XML_SetUserData(m_parser, this);
        XML_SetElementHandler(
            m_parser,
            [](void* self, const XML_Char* name, const XML_Char** attributes) {
                static_cast<Xml*>(self)->m_start(Local(name), attributes);
            },
            [](void* self, const XML_Char* name) { static_cast<Xml*>(self)->m_end(Local(name)); });
        XML_SetCharacterDataHandler(m_parser, [](void* self, const XML_Char* text, int length) {
            static_cast<Xml*>(self)->m_text(std::string_view(text, static_cast<std::size_t>(length)));
        });
        XML_SetEntityDeclHandler(m_parser,
            [](void* self, const XML_Char*, int, const XML_Char*, int, const XML_Char*, const XML_Char*,
                const XML_Char*, const XML_Char*) {
                Xml* xml = static_cast<Xml*>(self);
                xml->m_entities = true;
                XML_StopParser(xml->m_parser, XML_FALSE);
            });
    }
    ~Xml() { XML_ParserFree(m_parser); }
    Xml(const Xml&) = delete;
    Xml& operator=(const Xml&) = delete;

    // Feeds bytes (the last of them when last); false once the XML is
    // broken or the parse was stopped.
    bool Feed(const char* bytes, std::size_t size, bool last)
    {
        if (m_stopped)
            return false;
        if (XML_Parse(m_parser, bytes, static_cast<int>(size), last) == XML_STATUS_ERROR) {
            m_stopped = true;
            return false;
        }
        return true;
    }
    // Ends the parse where it stands, from a callback.
    void Stop()
    {
        m_stopped = true;
        XML_StopParser(m_parser, XML_FALSE);
    }
    // Whether the XML was broken (or declared entities), not stopped by Stop.
    bool Broken() const { return m_stopped && !m_purpose; }
    bool Entities() const { return m_entities; }
    // Ends the parse where it stands, from a callback, as its reader wants.
    void Finish()
    {
        m_purpose = true;
        Stop();
    }

private:
    XML_Parser m_parser;
    Start m_start;
    End m_end;
    Text m_text;
    bool m_stopped = false;
    bool m_entities = false;
    bool m_purpose = false;
};

// A whole small entry (workbook.xml, its relationships, the manifest) parsed
// at once; false when it is missing or broken.
bool ParseWhole(zip_t* zip, const std::string& name, std::string& problem, Xml& xml)
{
    Entry entry(zip, name, problem);
    if (!entry.Open())
        return false;
    char chunk[1 << 16];
    for (;;) {
        const std::size_t n = entry.Read(chunk, sizeof chunk);
        if (!problem.empty())
            return false;
        if (!xml.Feed(chunk, n, n == 0))
            return !xml.Broken();
        if (n == 0)
            return true;
    }
}

// A sheet's rows as CSV lines, with the rows left out as empty lines.
class RowWriter {
public:
    explicit RowWriter(std::string& out)
        : m_out(out)
    {
    }
    // The cells of the row numbered row (from 1), empty ones included.
    void Row(std::uint64_t row, std::vector<std::string>& cells, std::uint64_t repeated = 1)
    {
        while (!cells.empty() && cells.back().empty())
            cells.pop_back();
        if (cells.empty())
            return; // an empty row: a line only if a row with cells follows
        if (row <= m_written)
            row = m_written + 1;
        if (row > MaxRows)
            return;
        m_out.append(static_cast<std::size_t>(row - 1 - m_written), '\n');
        repeated = std::min(repeated, MaxRows - row + 1);
        const std::size_t start = m_out.size();
        for (std::size_t i = 0; i < cells.size(); ++i) {
            if (i > 0)
                m_out += Records::Delimiter;
            m_out += '"';
            const std::string& cell = cells[i];
            const std::size_t room = RowCap > m_out.size() - start ? RowCap - (m_out.size() - start) : 0;
            std::size_t quote = 0, from = 0;
            const std::size_t end = std::min(cell.size(), room);
            while ((quote = cell.find('"', from)) < end) {
                m_out.append(cell, from, quote + 1 - from);
                m_out += '"';
                from = quote + 1;
            }
            m_out.append(cell, from, end - std::min(end, from));
            m_out += '"';
            if (end < cell.size())
                break; // past the record limit: the reader refuses it as too long
        }
        m_out += '\n';
        const std::size_t line = m_out.size() - start;
        for (std::uint64_t k = 1; k < repeated; ++k)
            m_out.append(m_out, start, line);
        m_written = row + repeated - 1;
    }

private:
    std::string& m_out;
    std::uint64_t m_written = 0; // the rows given, as lines
};

} // namespace

Kind KindOf(std::string_view start)
{
    if (start.substr(0, 4) == ZipMagic || start.substr(0, 4) == EmptyZipMagic)
        return Kind::Zip;
    if (start.substr(0, CompoundMagic.size()) == CompoundMagic)
        return Kind::Compound;
    return Kind::Text;
}

namespace {

// Whether start may still be the beginning of a workbook's magic bytes.
bool MayBeWorkbook(std::string_view start)
{
    const auto prefix = [&](std::string_view magic) {
        return magic.substr(0, std::min(start.size(), magic.size())) == start.substr(0, magic.size());
    };
    return prefix(ZipMagic) || prefix(EmptyZipMagic) || prefix(CompoundMagic);
}

} // namespace

// The workbook's reading: the zip, the sheet's XML as a stream, the CSV it
// gives, not yet handed out.
class Records::Reader {
public:
    Reader(std::string& problem, std::string& sheetName)
        : m_problem(problem)
        , m_sheetName(sheetName)
        , m_rows(m_out)
    {
    }
    ~Reader()
    {
        m_entry.reset();
        if (m_zip)
            zip_discard(m_zip);
    }

    // Copies input to a temporary file and opens the sheet.
    void Open(Source& input, const std::string& wanted, int& inputError)
    {
        FILE* spool = std::tmpfile();
        if (!spool) {
            m_problem = std::string("impossibile creare un file temporaneo: ") + std::strerror(errno);
            return;
        }
        char chunk[1 << 16];
        bool written = true;
        for (std::size_t n; (n = input.Read(chunk, sizeof chunk, inputError)) > 0;)
            written = written && std::fwrite(chunk, 1, n, spool) == n;
        if (inputError != 0 || !written || std::fflush(spool) != 0) {
            if (inputError == 0)
                m_problem = std::string("impossibile scrivere il file temporaneo: ") + std::strerror(errno);
            std::fclose(spool);
            return;
        }
        int zipError = 0;
        m_zip = zip_fdopen(dup(fileno(spool)), ZIP_RDONLY, &zipError);
        std::fclose(spool);
        if (!m_zip) {
            m_problem = zipError == ZIP_ER_NOZIP || zipError == ZIP_ER_INCONS
                ? "il file non è un foglio di calcolo leggibile: l'archivio zip è danneggiato o troncato"
                : "il file non è un foglio di calcolo leggibile (archivio zip non valido)";
            return;
        }
        if (zip_name_locate(m_zip, "xl/workbook.xml", 0) >= 0)
            OpenXlsx(wanted);
        else if (zip_name_locate(m_zip, "content.xml", 0) >= 0)
            OpenOds(wanted);
        else
            m_problem = "il file è un archivio zip, non un foglio di calcolo .xlsx o .ods";
    }

    bool Done() const { return m_done; }

    // More CSV into the buffer, from the next piece of the sheet's XML.
    void Feed()
    {
        char chunk[1 << 16];
        const std::size_t n = m_entry->Read(chunk, sizeof chunk);
        if (!m_problem.empty()) {
            m_done = true;
            return;
        }
        if (!m_xml->Feed(chunk, n, n == 0) || n == 0) {
            m_done = true;
            if (m_xml->Entities())
                m_problem = "il foglio di calcolo dichiara entità XML: non lo si legge";
            else if (m_xml->Broken())
                m_problem = "il file del foglio di calcolo è danneggiato (XML non valido)";
            else if (m_ods && !m_found)
                m_problem = NoSuchSheet();
        }
    }

    std::string m_out;
    std::size_t m_given = 0;

private:
    std::string NoSuchSheet() const
    {
        std::string names;
        for (const std::string& name : m_names) {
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

    void OpenXlsx(const std::string& wanted)
    {
        m_wanted = wanted;
        struct Sheet {
            std::string name, id;
        };
        std::vector<Sheet> sheets;
        Xml workbook(
            [&](std::string_view element, const XML_Char** attributes) {
                if (element != "sheet")
                    return;
                const XML_Char* name = Attribute(attributes, "name");
                const XML_Char* id = Attribute(attributes, "id");
                sheets.push_back({name ? name : "", id ? id : ""});
            },
            [](std::string_view) {}, [](std::string_view) {});
        if (!ParseWhole(m_zip, "xl/workbook.xml", m_problem, workbook)) {
            if (m_problem.empty())
                m_problem = "il file del foglio di calcolo è danneggiato (xl/workbook.xml)";
            return;
        }
        // The relationships say which part holds each sheet.
        struct Link {
            std::string id, type, target;
        };
        std::vector<Link> links;
        Xml rels(
            [&](std::string_view element, const XML_Char** attributes) {
                if (element != "Relationship")
                    return;
                const XML_Char* id = Attribute(attributes, "Id");
                const XML_Char* type = Attribute(attributes, "Type");
                const XML_Char* target = Attribute(attributes, "Target");
                links.push_back({id ? id : "", type ? type : "", target ? target : ""});
            },
            [](std::string_view) {}, [](std::string_view) {});
        if (!ParseWhole(m_zip, "xl/_rels/workbook.xml.rels", m_problem, rels)) {
            if (m_problem.empty())
                m_problem = "il file del foglio di calcolo è danneggiato (xl/_rels/workbook.xml.rels)";
            return;
        }
        for (const Sheet& s : sheets)
            m_names.push_back(s.name);
        const auto chosen = std::find_if(
            sheets.begin(), sheets.end(), [&](const Sheet& s) { return wanted.empty() || s.name == wanted; });
        if (chosen == sheets.end()) {
            m_problem = NoSuchSheet();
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
            if (ends(link.type, "/sharedStrings") && !LoadSharedStrings(part(link.target)))
                return;
        }
        if (sheetPart.empty()) {
            m_problem = "il file del foglio di calcolo è danneggiato (il foglio «" + chosen->name + "» non c'è)";
            return;
        }
        m_entry = std::make_unique<Entry>(m_zip, sheetPart, m_problem);
        if (!m_entry->Open()) {
            if (m_problem.empty())
                m_problem = "il file del foglio di calcolo è danneggiato (" + sheetPart + " manca)";
            return;
        }
        m_xml = std::make_unique<Xml>([this](std::string_view e, const XML_Char** a) { XlsxStart(e, a); },
            [this](std::string_view e) { XlsxEnd(e); }, [this](std::string_view t) { Collect(t); });
    }

    // The shared strings of an .xlsx, in one block of text.
    bool LoadSharedStrings(const std::string& part)
    {
        bool inItem = false, inText = false;
        int phonetic = 0;
        std::string item;
        Xml strings(
            [&](std::string_view element, const XML_Char**) {
                if (element == "si") {
                    inItem = true;
                    item.clear();
                } else if (element == "rPh") {
                    ++phonetic;
                } else if (element == "t") {
                    inText = inItem && phonetic == 0;
                }
            },
            [&](std::string_view element) {
                if (element == "si") {
                    inItem = false;
                    m_strings.append(item);
                    m_offsets.push_back(m_strings.size());
                } else if (element == "rPh") {
                    --phonetic;
                } else if (element == "t") {
                    inText = false;
                }
            },
            [&](std::string_view text) {
                if (inText && item.size() < CellCap)
                    item.append(text.substr(0, CellCap - item.size()));
            });
        if (!ParseWhole(m_zip, part, m_problem, strings) && zip_name_locate(m_zip, part.c_str(), 0) >= 0) {
            if (m_problem.empty())
                m_problem = "il file del foglio di calcolo è danneggiato (" + part + ")";
            return false;
        }
        return m_problem.empty();
    }

    void XlsxStart(std::string_view element, const XML_Char** attributes)
    {
        if (element == "row") {
            m_row = Number(Attribute(attributes, "r"), m_row + 1);
            m_cells.clear();
            m_column = 0;
        } else if (element == "c") {
            const XML_Char* reference = Attribute(attributes, "r");
            const std::size_t column = reference ? ColumnOf(reference) : 0;
            m_column = column > 0 ? column : m_column + 1;
            const XML_Char* type = Attribute(attributes, "t");
            m_type = type ? type : "n";
            m_cell.clear();
        } else if (element == "v") {
            m_collect = true;
        } else if (element == "rPh") {
            ++m_skip;
        } else if (element == "t") {
            m_collect = m_skip == 0;
        }
    }

    void XlsxEnd(std::string_view element)
    {
        if (element == "v" || element == "t") {
            m_collect = false;
        } else if (element == "rPh") {
            --m_skip;
        } else if (element == "c") {
            if (m_column > MaxColumns)
                return;
            std::string value;
            if (m_type == "s") {
                // An index past the shared strings leaves the cell empty.
                const std::uint64_t i = Number(m_cell.c_str(), m_offsets.size());
                if (i < m_offsets.size()) {
                    const std::uint64_t from = i == 0 ? 0 : m_offsets[i - 1];
                    value = m_strings.substr(from, m_offsets[i] - from);
                }
            } else if (m_type == "b") {
                value = m_cell == "1" ? "VERO" : m_cell == "0" ? "FALSO" : m_cell;
            } else {
                value = std::move(m_cell);
            }
            if (m_cells.size() < m_column)
                m_cells.resize(m_column);
            m_cells[m_column - 1] = std::move(value);
        } else if (element == "row") {
            m_rows.Row(m_row, m_cells);
        }
    }

    void Collect(std::string_view text)
    {
        if (m_collect)
            Append(text);
    }
    void Append(std::string_view text)
    {
        if (m_cell.size() < CellCap)
            m_cell.append(text.substr(0, CellCap - m_cell.size()));
    }

    void OpenOds(const std::string& wanted)
    {
        m_wanted = wanted;
        m_ods = true;
        // A document with a password has its parts encrypted, said by its manifest.
        bool encrypted = false;
        Xml manifest(
            [&](std::string_view element, const XML_Char**) { encrypted = encrypted || element == "encryption-data"; },
            [](std::string_view) {}, [](std::string_view) {});
        ParseWhole(m_zip, "META-INF/manifest.xml", m_problem, manifest);
        if (encrypted) {
            m_problem = "il foglio di calcolo è protetto da una password: salvalo senza password";
            return;
        }
        if (!m_problem.empty())
            return;
        m_entry = std::make_unique<Entry>(m_zip, "content.xml", m_problem);
        if (!m_entry->Open()) {
            if (m_problem.empty())
                m_problem = "il file del foglio di calcolo è danneggiato (content.xml)";
            return;
        }
        m_xml = std::make_unique<Xml>([this](std::string_view e, const XML_Char** a) { OdsStart(e, a); },
            [this](std::string_view e) { OdsEnd(e); },
            [this](std::string_view t) {
                if (m_paragraph > 0 && m_annotation == 0)
                    Append(t);
            });
    }

    void OdsStart(std::string_view element, const XML_Char** attributes)
    {
        if (element == "table") {
            if (++m_tables > 1)
                return; // a table inside a cell
            const XML_Char* name = Attribute(attributes, "name");
            m_names.emplace_back(name ? name : "");
            m_active = !m_found && (m_wanted.empty() || m_names.back() == m_wanted);
            if (m_active) {
                m_found = true;
                m_sheetName = m_names.back();
            }
            return;
        }
        if (!m_active || m_tables != 1)
            return;
        if (element == "table-row") {
            m_cells.clear();
            m_pendingEmpty = 0;
            m_rowRepeat = std::max<std::uint64_t>(1, Number(Attribute(attributes, "number-rows-repeated"), 1));
        } else if (element == "table-cell" || element == "covered-table-cell") {
            m_cellRepeat = std::max<std::uint64_t>(1, Number(Attribute(attributes, "number-columns-repeated"), 1));
            m_cell.clear();
            m_paragraphs = 0;
            m_value.clear();
            const XML_Char* type = Attribute(attributes, "value-type");
            const std::string_view kind = type ? type : "";
            const char* value = nullptr;
            if (kind == "float" || kind == "percentage" || kind == "currency")
                value = Attribute(attributes, "value");
            else if (kind == "date")
                value = Attribute(attributes, "date-value");
            else if (kind == "time")
                value = Attribute(attributes, "time-value");
            else if (kind == "boolean") {
                const XML_Char* b = Attribute(attributes, "boolean-value");
                value = b && std::string_view(b) == "true" ? "VERO" : "FALSO";
            }
            m_hasValue = value != nullptr;
            if (value)
                m_value = value;
        } else if (element == "annotation") {
            ++m_annotation;
        } else if (element == "p" && m_annotation == 0) {
            if (m_paragraphs++ > 0)
                Append("\n");
            ++m_paragraph;
        } else if (m_paragraph > 0 && m_annotation == 0) {
            if (element == "s") {
                const std::uint64_t spaces = Number(Attribute(attributes, "c"), 1);
                Append(std::string(static_cast<std::size_t>(std::min<std::uint64_t>(spaces, CellCap)), ' '));
            } else if (element == "tab") {
                Append("\t");
            } else if (element == "line-break") {
                Append("\n");
            }
        }
    }

    void OdsEnd(std::string_view element)
    {
        if (element == "table") {
            if (--m_tables == 0 && m_active) {
                m_active = false;
                // The sheet is read: the rest of the document is not needed.
                m_xml->Finish();
            }
            return;
        }
        if (!m_active || m_tables != 1)
            return;
        if (element == "annotation") {
            --m_annotation;
        } else if (element == "p" && m_annotation == 0) {
            --m_paragraph;
        } else if (element == "table-cell" || element == "covered-table-cell") {
            std::string value = m_hasValue ? std::move(m_value) : std::move(m_cell);
            if (value.empty()) {
                m_pendingEmpty += m_cellRepeat;
                return;
            }
            const std::size_t column
                = m_cells.size() + static_cast<std::size_t>(std::min<std::uint64_t>(m_pendingEmpty, MaxColumns));
            m_pendingEmpty = 0;
            if (column >= MaxColumns)
                return;
            m_cells.resize(column);
            const auto repeat = static_cast<std::size_t>(std::min<std::uint64_t>(m_cellRepeat, MaxColumns - column));
            for (std::size_t k = 0; k < repeat; ++k)
                m_cells.push_back(value);
        } else if (element == "table-row") {
            if (m_cells.empty()) {
                m_odsRow += m_rowRepeat;
                return;
            }
            m_rows.Row(m_odsRow + 1, m_cells, m_rowRepeat);
            m_odsRow += m_rowRepeat;
        }
    }

    std::string& m_problem;
    std::string& m_sheetName;
    std::string m_wanted;
    std::vector<std::string> m_names;
    zip_t* m_zip = nullptr;
    std::unique_ptr<Entry> m_entry;
    std::unique_ptr<Xml> m_xml;
    RowWriter m_rows;
    bool m_done = false;

    // The shared strings: the texts one after the other, and where each ends.
    std::string m_strings;
    std::vector<std::uint64_t> m_offsets;

    // The row being read.
    std::vector<std::string> m_cells;
    std::string m_cell, m_value, m_type;
    std::uint64_t m_row = 0;
    std::size_t m_column = 0;
    bool m_collect = false;
    int m_skip = 0;

    // An .ods: which table, where in it.
    bool m_ods = false, m_found = false, m_active = false, m_hasValue = false;
    int m_tables = 0, m_annotation = 0, m_paragraph = 0, m_paragraphs = 0;
    std::uint64_t m_odsRow = 0, m_rowRepeat = 1, m_cellRepeat = 1, m_pendingEmpty = 0;
};

Records::Records(Source& input, const std::string& sheet)
    : m_reader(std::make_unique<Reader>(m_problem, m_sheetName))
{
    m_reader->Open(input, sheet, m_inputError);
}

Records::~Records() = default;

std::size_t Records::Read(char* to, std::size_t size, int& error)
{
    Reader& r = *m_reader;
    while (r.m_given == r.m_out.size()) {
        if (r.Done() || !m_problem.empty() || m_inputError != 0) {
            if (m_inputError != 0)
                error = m_inputError;
            else if (!m_problem.empty())
                error = StreamError::Own;
            return 0;
        }
        r.m_out.clear();
        r.m_given = 0;
        r.Feed();
    }
    const std::size_t n = std::min(size, r.m_out.size() - r.m_given);
    std::memcpy(to, r.m_out.data() + r.m_given, n);
    r.m_given += n;
    return n;
}

bool Check(Checker& checker, Source& input, const std::string& name, const std::string& label, const std::string& sheet)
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
    Records records(sniffed, sheet);
    if (records.InputError() == StreamError::Interrupted)
        return true; // the caller ends the run as the signal asks
    if (records.InputError() != 0) {
        checker.Notice().InputReadError(name, records.InputError());
        return false;
    }
    if (!records.Problem().empty()) {
        checker.Notice().WorkbookProblem(name, records.Problem());
        return false;
    }
    return checker.Run(records, name, label, true);
}

} // namespace Sheet
