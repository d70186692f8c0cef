#include "Output.h"

#include "Bytes.h"
#include "Encoding.h"

#include <charconv>
#include <cstdint>

namespace {
// A block and the longest line beside it: records are cut at 64 KiB, so a
// line (text, notes, shown fields) rarely needs more. Small for the same
// reason as the reader's buffer: a fault for each page first touched.
constexpr std::size_t BufferSize = (1 << 18) + (1 << 16);
} // namespace

void AppendEscaped(std::string& out, std::string_view text)
{
    std::size_t plain = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x80) {
            const std::size_t hidden = Bytes::HiddenCharacter(text.substr(i));
            if (hidden == 0)
                continue;
            // Each of its bytes as an escape: read back, they are the character.
            out.append(text.substr(plain, i - plain));
            for (std::size_t k = 0; k < hidden; ++k) {
                out += "\\x";
                AppendHex(out, static_cast<unsigned char>(text[i + k]));
            }
            i += hidden - 1;
            plain = i + 1;
            continue;
        }
        if (c >= 0x20 && c != '\\' && c != 0x7f)
            continue;
        out.append(text.substr(plain, i - plain));
        plain = i + 1;
        if (c == '\t') {
            out += "\\t";
        } else if (c == '\\') {
            out += "\\\\";
        } else {
            out += "\\x";
            AppendHex(out, c);
        }
    }
    out.append(text.substr(plain));
}

void AppendHex(std::string& out, unsigned char byte)
{
    static constexpr char Digits[] = "0123456789abcdef";
    out += Digits[byte >> 4];
    out += Digits[byte & 15];
}

void JsonObject::Key(std::string_view key)
{
    char room[64];
    if (key.size() > sizeof room - 4) {
        // Longer than any key of ours: piece by piece.
        m_out += m_first ? "\"" : ",\"";
        m_first = false;
        m_out += key;
        m_out += "\":";
        return;
    }
    char* to = room;
    if (!m_first)
        *to++ = ',';
    m_first = false;
    *to++ = '"';
    std::memcpy(to, key.data(), key.size());
    to += key.size();
    *to++ = '"';
    *to++ = ':';
    m_out.append(room, static_cast<std::size_t>(to - room));
}

JsonObject& JsonObject::Number(std::string_view key, std::size_t value, bool present)
{
    Key(key);
    if (!present) {
        m_out += std::string_view("null");
        return *this;
    }
    char digits[24];
    m_out.append(digits, static_cast<std::size_t>(std::to_chars(digits, digits + sizeof digits, value).ptr - digits));
    return *this;
}

char* PutCsvField(char* to, std::string_view text)
{
    *to++ = '"';
    // A spreadsheet takes a cell that begins so for a formula, which could
    // compute with the other cells or send them away: an apostrophe before
    // it keeps it text, as OWASP advises for CSV from untrusted input.
    if (!text.empty() && std::string_view("=+-@\t\r").find(text.front()) != std::string_view::npos)
        *to++ = '\'';
    // Runs without a quote copied whole: quotes are rare.
    for (std::size_t quote; (quote = text.find('"')) != std::string_view::npos;) {
        to = Output::Copy(to, text.substr(0, quote + 1));
        *to++ = '"';
        text.remove_prefix(quote + 1);
    }
    to = Output::Copy(to, text);
    *to++ = '"';
    return to;
}

void AppendCsvField(std::string& out, std::string_view text)
{
    const std::size_t at = out.size();
    out.resize(at + CsvFieldRoom(text.size()));
    out.resize(static_cast<std::size_t>(PutCsvField(out.data() + at, text) - out.data()));
}

namespace {

// How many bytes text starts with that a JSON string holds as they are,
// ASCII from 32 up but the quote and the backslash: eight bytes a test,
// since every text of a line passes here.
std::size_t JsonPlainPrefix(const unsigned char* p, std::size_t n)
{
    const auto plain = [p](std::size_t at) {
        std::uint64_t w;
        std::memcpy(&w, p + at, 8);
        return (Bytes::AnyBelow(w, 0x20) | Bytes::AnyEqual(w, '"') | Bytes::AnyEqual(w, '\\') | (w & Bytes::Highs))
            == 0;
    };
    std::size_t i = 0;
    while (i + 8 <= n && plain(i))
        i += 8;
    // The last, partial word read again as the text's final eight bytes.
    if (i < n && n >= 8 && i + 8 > n && plain(n - 8))
        return n;
    while (i < n && p[i] >= 0x20 && p[i] < 0x80 && p[i] != '"' && p[i] != '\\')
        ++i;
    return i;
}

} // namespace

char* PutJsonString(char* to, std::string_view text)
{
    *to++ = '"';
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    for (std::size_t i = 0; i < n;) {
        const std::size_t run = JsonPlainPrefix(p + i, n - i);
        to = Output::Copy(to, text.substr(i, run));
        i += run;
        if (i == n)
            break;
        const unsigned char c = p[i];
        if (c >= 0x80) {
            // Whole, valid UTF-8 goes out as it is (ValidUtf8, the one
            // decoder); each byte that begins no valid sequence as U+FFFD.
            bool incomplete = false;
            if (ValidUtf8(text.substr(i, 4), incomplete) > 0) {
                const std::size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
                to = Output::Copy(to, text.substr(i, length));
                i += length;
                continue;
            }
            to = Output::Copy(to, "\xEF\xBF\xBD");
            ++i;
            continue;
        }
        ++i;
        *to++ = '\\';
        switch (c) {
        case '"':
        case '\\':
            *to++ = static_cast<char>(c);
            break;
        case '\n':
            *to++ = 'n';
            break;
        case '\r':
            *to++ = 'r';
            break;
        case '\t':
            *to++ = 't';
            break;
        default:
            static constexpr char Digits[] = "0123456789abcdef";
            to = Output::Copy(to, "u00");
            *to++ = Digits[c >> 4];
            *to++ = Digits[c & 15];
        }
    }
    *to++ = '"';
    return to;
}

void AppendJsonString(std::string& out, std::string_view text)
{
    const std::size_t at = out.size();
    out.resize(at + JsonStringRoom(text.size()));
    out.resize(static_cast<std::size_t>(PutJsonString(out.data() + at, text) - out.data()));
}

Output::Output(Sink& sink, bool lineByLine)
    : m_sink(sink)
    , m_lineByLine(lineByLine)
    , m_data(new char[BufferSize])
    , m_capacity(BufferSize)
{
}

Output::~Output()
{
    Flush();
}

void Output::PutEscapes(std::string_view text)
{
    m_escaped.clear();
    AppendEscaped(m_escaped, text);
    Put(m_escaped);
}

bool Output::MakeRoom(std::size_t size)
{
    if (m_error != 0)
        return false;
    std::size_t capacity = m_capacity;
    while (capacity - m_used < size)
        capacity *= 2;
    std::unique_ptr<char[]> bigger(new char[capacity]);
    std::memcpy(bigger.get(), m_data.get(), m_used);
    m_data = std::move(bigger);
    m_capacity = capacity;
    return true;
}

bool Output::Flush()
{
    if (m_error == 0 && m_used > 0)
        m_error = m_sink.Write(std::string_view(m_data.get(), m_used));
    m_used = 0;
    return m_error == 0;
}
