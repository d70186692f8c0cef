#pragma once

#include <deque>
#include <string>
#include <string_view>
#include <vector>

// The quote rule of a delimited export, the one for the reader, the field
// splitter and the delimiter's choice: a field that opens with a double
// quote runs to the quote that closes it, "" inside it standing for one
// quote and the delimiter and line breaks inside it being text; after the
// closing quote, what comes up to the delimiter still belongs to the field;
// a quote anywhere else is text. Fed one byte at a time, it needs no byte
// ahead: a quote inside quotes is settled by the byte after it.
class CsvQuotes {
public:
    // What a byte is, where the record stands.
    enum class Role : unsigned char {
        Value, // a byte of the field's value
        Opening, // the quote that opens a quoted field
        Pending, // a quote inside quotes: it closes them, unless a quote follows
        Doubled, // the quote after a pending one: "" stands for one quote of the value
        Delimiter, // between fields
        Break, // "\n" or "\r" outside quotes: the record ends before it
    };
    // breaks: whether a line break outside quotes ends the record (Break);
    // without, as in a record already read whole, it is a byte of a value.
    explicit constexpr CsvQuotes(char delimiter, bool breaks = true)
        : m_delimiter(delimiter)
        , m_breaks(breaks)
    {
    }
    constexpr Role Step(char c)
    {
        switch (m_state) {
        case State::Quoted:
            if (c == '"') {
                m_state = State::QuoteInQuotes;
                return Role::Pending;
            }
            return Role::Value; // the delimiter and line breaks too
        case State::QuoteInQuotes:
            if (c == '"') {
                m_state = State::Quoted;
                return Role::Doubled;
            }
            m_state = State::Unquoted; // it was the closing quote
            return Outside(c);
        case State::FieldStart:
            if (c == '"') {
                m_state = State::Quoted;
                return Role::Opening;
            }
            return Outside(c);
        case State::Unquoted:
            break;
        }
        return Outside(c);
    }
    // Inside quotes, where a line break is text (a pending quote is not:
    // the break after it ends the record).
    constexpr bool Quoted() const { return m_state == State::Quoted; }
    // Inside quotes every byte up to the next quote is a value: how many of
    // text's bytes from at on are (0 outside quotes), which a caller may
    // take as values without stepping through them.
    constexpr std::size_t Values(std::string_view text, std::size_t at) const
    {
        if (m_state != State::Quoted)
            return 0;
        const std::size_t quote = text.find('"', at);
        return (quote == std::string_view::npos ? text.size() : quote) - at;
    }
    // In a field that opened with no quote, where only the delimiter and a
    // line break end it (a quote is text).
    constexpr bool Unquoted() const { return m_state == State::Unquoted; }
    // A new record begins.
    constexpr void Reset() { m_state = State::FieldStart; }

private:
    enum class State : unsigned char { FieldStart, Unquoted, Quoted, QuoteInQuotes };
    constexpr Role Outside(char c)
    {
        if (c == m_delimiter) {
            m_state = State::FieldStart;
            return Role::Delimiter;
        }
        if (m_breaks && (c == '\n' || c == '\r')) {
            m_state = State::FieldStart;
            return Role::Break;
        }
        m_state = State::Unquoted;
        return Role::Value;
    }
    char m_delimiter;
    bool m_breaks;
    State m_state = State::FieldStart;
};

// Fields of one line of a delimited export.
//
// CsvField: field number column (from 1) of line, split at delimiter by
// the rule of CsvQuotes (a line break is taken as text: line is one record);
// a quoted value is unquoted into scratch, a quote that never closes runs to
// the line's end. False when the line has fewer fields.
bool CsvField(std::string_view line, char delimiter, int column, std::string& scratch, std::string_view& field);

// CsvFields: every field of line, in order, by the same rule as CsvField,
// into fields: a view into line for an unquoted field, into the scratch of
// its own in scratches (kept from call to call, grown as needed, which a
// deque does without moving the ones before) for a
// quoted one. An empty line is one empty field.
void CsvFields(
    std::string_view line, char delimiter, std::vector<std::string_view>& fields, std::deque<std::string>& scratches);

// WordField: word number column (from 1) of line, words being separated by
// runs of spaces and tabs. False when the line has fewer words.
bool WordField(std::string_view line, int column, std::string_view& field);
