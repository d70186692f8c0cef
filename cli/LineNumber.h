#pragma once

#include <bit>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <string_view>

// A line number as decimal text, for a count that mostly goes up by one.
// Below 100,000,000 its text lives in one 64-bit word, a character a byte in
// the order memory holds them: the next number adds one to its last digit in
// a register (a carry over nines one line in ten), and the text goes out as
// one eight-byte store. Text kept in memory a byte at a time and copied out
// by wider loads makes each copy wait for the byte stores to land, on every
// line. 200,000 lines: 2.7 M fewer instructions than digit values turned
// into text at each write (callgrind, rarerada-check iban).
class LineNumber {
public:
    // The room Write needs: more than the longest text, since it may store
    // past the text's end.
    static constexpr std::size_t Room = 24;

    std::uint64_t Value() const { return m_value; }

    // n becomes the number.
    void Set(std::uint64_t n)
    {
        m_value = n;
        if (n >= Wide)
            return;
        char text[sizeof m_text] = {};
        m_size = static_cast<std::size_t>(std::to_chars(text, text + sizeof text, n).ptr - text);
        std::memcpy(&m_text, text, sizeof m_text);
    }

    // n becomes the number: by one step when it is the next one.
    void MoveTo(std::uint64_t n)
    {
        if (n == m_value + 1)
            Next();
        else
            Set(n);
    }

    // The number goes up by one.
    void Next()
    {
        if (m_value + 1 >= Wide) [[unlikely]]
            return Set(m_value + 1);
        ++m_value;
        const unsigned last = Shift(m_size - 1);
        if (((m_text >> last) & 0xFF) != '9') [[likely]] {
            m_text += std::uint64_t {1} << last;
            return;
        }
        Carry();
    }

    // Its length in characters.
    [[gnu::always_inline]] std::size_t Size() const
    {
        if (m_value >= Wide) [[unlikely]] {
            char text[24];
            return static_cast<std::size_t>(std::to_chars(text, text + sizeof text, m_value).ptr - text);
        }
        return m_size;
    }

    // Writes the text at to, which has Room bytes of room: what lies after
    // the text is left for the caller to write over. Gives the byte after
    // the text.
    [[gnu::always_inline]] char* Write(char* to) const
    {
        if (m_value >= Wide) [[unlikely]]
            return std::to_chars(to, to + Room, m_value).ptr;
        std::memcpy(to, &m_text, sizeof m_text);
        return to + m_size;
    }

    // The text in buffer.
    std::string_view Text(char (&buffer)[Room]) const
    {
        return std::string_view(buffer, static_cast<std::size_t>(Write(buffer) - buffer));
    }

private:
    static constexpr std::uint64_t Wide = 100'000'000;
    // Where the i-th character of the text lies in the word.
    static constexpr unsigned Shift(std::size_t i)
    {
        return static_cast<unsigned>(std::endian::native == std::endian::little ? 8 * i : 56 - 8 * i);
    }
    // The last digit was a nine, and m_value is already the next number:
    // the trailing nines become zeros and the digit before them goes up by
    // one; nines alone make a number one digit longer.
    void Carry()
    {
        for (std::size_t i = m_size; i-- > 0;) {
            const unsigned at = Shift(i);
            if (((m_text >> at) & 0xFF) != '9') {
                m_text += std::uint64_t {1} << at;
                return;
            }
            m_text -= std::uint64_t {9} << at;
        }
        Set(m_value);
    }
    std::uint64_t m_value = 0;
    std::uint64_t m_text = std::uint64_t {'0'} << Shift(0);
    std::size_t m_size = 1;
};
