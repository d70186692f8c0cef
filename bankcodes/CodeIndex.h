#pragma once

#include "BkUtils.h"

#include <array>
#include <cstddef>
#include <string_view>

// Tables of countries looked up by their two-letter code in one step: an
// array with a slot for each code "AA" to "ZZ". Internal to bankcodes/.
namespace BkUtils::CodeIndex {

inline constexpr std::size_t Slots = 26 * 26;

constexpr bool IsCode(std::string_view code)
{
    return code.size() == 2 && IsCapital(code[0]) && IsCapital(code[1]);
}

// The slot of a code that IsCode accepts.
constexpr std::size_t Slot(std::string_view code)
{
    return static_cast<std::size_t>((code[0] - 'A') * 26 + (code[1] - 'A'));
}

// The slot of two letters of either case, or Slots when either is not a
// letter: a letter is the byte whose bit 5, set, makes it "a"-"z".
constexpr std::size_t FoldedSlot(char a, char b)
{
    const unsigned c0 = static_cast<unsigned char>(a | 0x20) - unsigned {'a'};
    const unsigned c1 = static_cast<unsigned char>(b | 0x20) - unsigned {'a'};
    return c0 < 26 && c1 < 26 ? c0 * 26 + c1 : Slots;
}

// For each row of table, value(row, i) in the slot of key(row); none in every
// other slot. A row whose key is not two capitals, or repeats another's,
// stops the build (the index is built at compile time).
template <typename Entry, typename Row, std::size_t N, typename Key, typename Value>
constexpr std::array<Entry, Slots> Build(const std::array<Row, N>& table, Entry none, Key key, Value value)
{
    std::array<Entry, Slots> index {};
    std::array<bool, Slots> taken {};
    for (Entry& entry : index)
        entry = none;
    for (std::size_t i = 0; i < N; ++i) {
        const std::string_view code = key(table[i]);
        if (!IsCode(code))
            throw "a country code is two capitals";
        if (taken[Slot(code)])
            throw "each country is in its table once";
        taken[Slot(code)] = true;
        index[Slot(code)] = value(table[i], i);
    }
    return index;
}

} // namespace BkUtils::CodeIndex
