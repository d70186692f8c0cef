#pragma once

#include "CinSum.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

// Check values of Italian and European bank coordinates.
//
// All text is single-byte: one char per character, compared by byte value.
// Positions in the comments are counted from 1, as a BBAN is written.
// None of these routines throws, allocates on its checking path or keeps state.
namespace BkUtils {

// An Italian BBAN (CIN, ABI, CAB, account) and its account, in characters.
inline constexpr std::size_t BbanLength = 23;
inline constexpr std::size_t AccountLength = 12;

// The byte classes every check uses: no locale, byte values only.
constexpr bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}
constexpr bool IsCapital(char c)
{
    return c >= 'A' && c <= 'Z';
}
// "a"-"z" upper-cased; every other byte as it is.
constexpr char Upper(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// Value of one character in the CIN sum: "0"-"9" give 0-9, any other byte
// gives its code minus 65 ("A" = 0 ... "Z" = 25).
constexpr int CharValue(char c)
{
    const auto code = static_cast<unsigned char>(c);
    return (code >= '0' && code <= '9') ? code - '0' : code - 65;
}

// Weights of the odd positions of ABI + CAB + account, indexed by CharValue.
inline constexpr std::array<int, 26> CinOddTable = {
    1,
    0,
    5,
    7,
    9,
    13,
    15,
    17,
    19,
    21,
    2,
    4,
    18,
    20,
    11,
    3,
    6,
    8,
    12,
    14,
    16,
    10,
    22,
    25,
    24,
    23,
};

struct IbanLength {
    std::string_view country;
    std::size_t length;
};

// Countries whose IBAN length is known; others only draw a warning.
inline constexpr std::array<IbanLength, 15> IbanLengthTable = {{
    {"AT", 20},
    {"BE", 16},
    {"DE", 22},
    {"DK", 18},
    {"ES", 24},
    {"FI", 18},
    {"FR", 27},
    {"GB", 22},
    {"GR", 27},
    {"IE", 22},
    {"IT", 27},
    {"LU", 20},
    {"NL", 18},
    {"PT", 25},
    {"SE", 24},
}};

// IbanLengthTable by country code, "AA" to "ZZ" in order: a row's length, 0
// for a code it lacks (no text of length 0 has one).
inline constexpr std::array<std::uint8_t, 26 * 26> IbanLengthByCode = [] {
    std::array<std::uint8_t, 26 * 26> t {};
    for (const IbanLength& row : IbanLengthTable) {
        const auto slot = static_cast<std::size_t>((row.country[0] - 'A') * 26 + (row.country[1] - 'A'));
        if (t[slot] != 0)
            throw "each country is in the table once";
        t[slot] = static_cast<std::uint8_t>(row.length);
    }
    return t;
}();

// Whether some row of IbanLengthTable has both iban's first two characters,
// in either case, and its length: when none has, CheckIBAN warns. Every row
// is tried as one look-up, since each code is in the table once; a letter
// of either case is the one whose bit 5, set, makes it "a"-"z", with no
// branch on which case it is.
constexpr bool IbanInLengthTable(std::string_view iban)
{
    if (iban.size() < 4)
        return false; // no row has a length below 4
    const unsigned c0 = static_cast<unsigned char>(iban[0] | 0x20) - unsigned {'a'};
    const unsigned c1 = static_cast<unsigned char>(iban[1] | 0x20) - unsigned {'a'};
    return c0 < 26 && c1 < 26 && IbanLengthByCode[c0 * 26 + c1] == iban.size();
}

// The text handed to CheckIBAN's warning callback.
inline constexpr std::string_view IbanWarning = "Lunghezza errata o Stato non presente nel controllo!!!";

// The CIN letter ("A"-"Z") of the BBAN body ABI + CAB + account, as a
// one-character text. ABI and CAB are written with five digits (leading
// zeros); the account is taken as it stands and must be 12 digits or capital
// letters. Returns the empty text when abi or cab is outside 0-99999 or the
// account is not 12 such characters (lower case and spaces are refused).
std::string ComputeCIN(int abi, int cab, const std::string& account);

// The CIN letter of each weighted sum of a body, shifted by one so that the
// refused body's -1 gives '\0': one load where the remainder by 26 would be
// two multiplies in a row. A body's sum is at most 22 * 25.
inline constexpr std::array<char, 2 + 22 * 25> CinLetters = [] {
    std::array<char, 2 + 22 * 25> t {};
    for (std::size_t i = 1; i < t.size(); ++i)
        t[i] = static_cast<char>('A' + (i - 1) % 26);
    return t;
}();

// The CIN letter of a 22-character body, ABI and CAB as ten digits and then
// the account as twelve digits or capitals, by the same rule as ComputeCIN;
// '\0' for any other text. Inline: the registry asks it of every Italian
// IBAN of a list.
inline char CinLetter(std::string_view body)
{
    if (body.size() != BbanLength - 1)
        return '\0';
    // No branch on a refused body: lists bring them at random, and each
    // would be mispredicted.
    return CinLetters[static_cast<std::size_t>(CinSum::Body(body.data()) + 1)];
}

// True when bban is 23 characters, a capital CIN, ten digits of ABI and CAB,
// twelve digits or capitals of account, and the CIN is the one the rest calls
// for. Nothing is trimmed or upper-cased.
bool CheckBBAN(const std::string& bban);

// True when iban, with "a"-"z" upper-cased, is two capitals, two digits and
// then only digits and capitals, its check digits are 02-98 and its
// remainder 97 (ISO 7064 MOD 97-10 over the whole text) is 1.
// Before judging, calls warn once with IbanWarning when no row of
// IbanLengthTable has both the text's first two characters and its length.
// warn may be empty; the result never depends on it.
bool CheckIBAN(const std::string& iban, const std::function<void(const std::string&)>& warn);
// The same for text wherever it lies, for callers that hold a view of it
// (a line of a list) and would otherwise copy it into a string first.
bool CheckIbanText(std::string_view iban, const std::function<void(const std::string&)>& warn);
// The verdict alone, for callers that learn of the warning from
// IbanInLengthTable: a list has no use for a callback on every line.
bool CheckIbanText(std::string_view iban);

// The Italian IBAN of ABI, CAB and account: "IT", its two check digits, the
// CIN and the 23-character BBAN, with ABI and CAB written with five digits.
// The empty text when ComputeCIN gives none for them.
std::string ItalianIban(int abi, int cab, const std::string& account);

// True when text, rearranged as an IBAN (from position 5, then the first
// four characters), leaves remainder 1 by ISO 7064 MOD 97-10. Upper and lower
// case letters count alike. False when text is shorter than four characters
// or holds anything but digits and letters. The check digits' range is not
// tested here: CheckIBAN does that.
bool IbanRemainderIsOne(std::string_view text);

} // namespace BkUtils
