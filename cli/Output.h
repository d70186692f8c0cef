#pragma once

#include "Streams.h"

#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

// text with what would break a tab-separated line written as escapes:
// "\t" for a tab, "\\" for a backslash, "\xHH" for other bytes below 32
// and for 127, and for each byte of a UTF-8 character that Bytes::
// HiddenCharacter names (a C1 control, a direction override), appended to
// out. Other bytes from 128 up are copied as they are.
void AppendEscaped(std::string& out, std::string_view text);

// text as a CSV field (RFC 4180) appended to out: always between double
// quotes, each quote doubled, line breaks kept. Quoted, a spreadsheet can be
// told to keep it as text (a leading zero, a long run of digits). A text
// that begins with "=", "+", "-", "@", a tab or a CR, which a spreadsheet
// would take for a formula, gets an apostrophe before it.
void AppendCsvField(std::string& out, std::string_view text);

// text as a JSON string, quotes included, appended to out: the quote, the
// backslash and the bytes below 32 escaped; bytes that are not UTF-8 made
// U+FFFD, so the line is always valid JSON.
void AppendJsonString(std::string& out, std::string_view text);

// The same two, written at to, which has room for CsvFieldRoom and
// JsonStringRoom bytes of text; each gives the byte after what it wrote.
// The list's writers put whole lines in place with them.
char* PutCsvField(char* to, std::string_view text);
char* PutJsonString(char* to, std::string_view text);
// The most that each may write for text of size bytes: a quote doubled, an
// apostrophe and two quotes; a byte as "\u00XX" and two quotes.
constexpr std::size_t CsvFieldRoom(std::size_t size)
{
    return 2 * size + 3;
}
constexpr std::size_t JsonStringRoom(std::size_t size)
{
    return 6 * size + 2;
}

// A byte as two lower-case hexadecimal digits, the tail of every escape.
void AppendHex(std::string& out, unsigned char byte);

// A JSON object written into out key by key; End closes it. Keys are the
// program's own words, written as they are; Named takes a name from the
// input, escaped as AppendJsonString escapes texts. A value given as absent
// is written null.
class JsonObject {
public:
    explicit JsonObject(std::string& out)
        : m_out(out)
    {
        m_out += '{';
    }
    JsonObject& Text(std::string_view key, std::string_view value, bool present = true)
    {
        Key(key);
        return Value(value, present);
    }
    JsonObject& Named(std::string_view name, std::string_view value, bool present = true)
    {
        if (!m_first)
            m_out += ',';
        m_first = false;
        AppendJsonString(m_out, name);
        m_out += ':';
        return Value(value, present);
    }
    JsonObject& Number(std::string_view key, std::size_t value, bool present = true);
    JsonObject& Bool(std::string_view key, bool value)
    {
        Key(key);
        m_out += value ? std::string_view("true") : std::string_view("false");
        return *this;
    }
    // Where the value of key is to be written, as JSON, by the caller.
    std::string& Value(std::string_view key)
    {
        Key(key);
        return m_out;
    }
    void End() { m_out += '}'; }

private:
    // The comma, the quoted key and the colon in one append: a list writes
    // ten keys a line.
    void Key(std::string_view key);
    JsonObject& Value(std::string_view value, bool present)
    {
        if (present)
            AppendJsonString(m_out, value);
        else
            m_out += std::string_view("null");
        return *this;
    }
    std::string& m_out;
    bool m_first = true;
};

// The results handed to a Sink in large blocks of whole lines: what is
// written ends at a line end, so a run that is interrupted never leaves half
// a line. With lineByLine (a terminal), every line is handed over as soon as
// it ends. A failed write is kept (Error) and ends all further output.
class Output {
public:
    explicit Output(Sink& sink, bool lineByLine = false);
    ~Output();
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;

    // Inline and without bounds checks of a std::string: they run a few
    // times for each of millions of lines.
    void Put(std::string_view text)
    {
        if (text.size() > Room() && !MakeRoom(text.size()))
            return;
        m_used = static_cast<std::size_t>(Copy(m_data.get() + m_used, text) - m_data.get());
    }
    // text copied to to, which has room for it; gives the byte after it.
    // Always inline, so that each place of the copy sees the lengths of its
    // own piece.
    [[gnu::always_inline]] static char* Copy(char* to, std::string_view text)
    {
        const std::size_t n = text.size();
        // Most pieces are short (a field, a verdict, a country, an IBAN, a
        // note): fixed copies that overlap, instead of a call that sizes the
        // copy itself.
        const char* from = text.data();
        if (n <= 16) {
            if (n >= 8) {
                std::memcpy(to, from, 8);
                std::memcpy(to + n - 8, from + n - 8, 8);
            } else if (n >= 4) {
                std::memcpy(to, from, 4);
                std::memcpy(to + n - 4, from + n - 4, 4);
            } else if (n > 0) {
                to[0] = from[0];
                to[n / 2] = from[n / 2];
                to[n - 1] = from[n - 1];
            }
        } else if (n <= 32) {
            std::memcpy(to, from, 16);
            std::memcpy(to + n - 16, from + n - 16, 16);
        } else if (n <= 64) {
            std::memcpy(to, from, 32);
            std::memcpy(to + n - 32, from + n - 32, 32);
        } else {
            std::memcpy(to, from, n);
        }
        return to + n;
    }
    // A whole line written in place: Reserve gives room for size bytes (or
    // nullptr after a write error), the caller writes them, line end
    // included, and EndLineAt takes the byte after the last one written.
    // One room check for the line instead of one for each piece.
    char* Reserve(std::size_t size)
    {
        if (size > Room() && !MakeRoom(size))
            return nullptr;
        return m_data.get() + m_used;
    }
    void EndLineAt(const char* end)
    {
        m_used = static_cast<std::size_t>(end - m_data.get());
        if (m_lineByLine || m_used >= FlushAt)
            Flush();
    }
    void Put(char c)
    {
        if (Room() == 0 && !MakeRoom(1))
            return;
        m_data[m_used++] = c;
    }
    // Ends the line: written at once line by line, else when the block is full.
    void EndLine()
    {
        Put('\n');
        if (m_lineByLine || m_used >= FlushAt)
            Flush();
    }
    // text as AppendEscaped writes it; plain: Bytes::Scan found nothing to
    // escape in it.
    void PutEscaped(std::string_view text, bool plain)
    {
        if (plain)
            Put(text);
        else
            PutEscapes(text);
    }
    bool Flush();
    int Error() const { return m_error; }
    // No more lines are to go out, as after a failed write: Error gives
    // StreamError::Stopped, which ends the flow's loop with no test of its
    // own, and what is kept is not written. For a writer whose results are
    // not these lines (a workbook) and that can take no more.
    void Stop()
    {
        if (m_error == 0)
            m_error = StreamError::Stopped;
    }

private:
    std::size_t Room() const { return m_capacity - m_used; }
    // Grows the buffer, never flushing in the middle of a line; false after
    // a write error.
    bool MakeRoom(std::size_t size);
    static constexpr std::size_t FlushAt = 1 << 18;
    void PutEscapes(std::string_view text);

    Sink& m_sink;
    bool m_lineByLine;
    std::unique_ptr<char[]> m_data;
    std::size_t m_capacity;
    std::size_t m_used = 0;
    std::string m_escaped;
    int m_error = 0;
};
