#pragma once

#include <array>
#include <cstddef>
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

// Whether some row of IbanLengthTable has both iban's first two characters,
// in either case, and its length: when none has, CheckIBAN warns.
bool IbanInLengthTable(std::string_view iban) noexcept;

// The text handed to CheckIBAN's warning callback.
inline constexpr std::string_view IbanWarning = "Lunghezza errata o Stato non presente nel controllo!!!";

// The CIN letter ("A"-"Z") of the BBAN body ABI + CAB + account, as a
// one-character text. ABI and CAB are written with five digits (leading
// zeros); the account is taken as it stands and must be 12 digits or capital
// letters. Returns the empty text when abi or cab is outside 0-99999 or the
// account is not 12 such characters (lower case and spaces are refused).
std::string ComputeCIN(int abi, int cab, const std::string& account);

// The CIN letter of a 22-character body, ABI and CAB as ten digits and then
// the account as twelve digits or capitals, by the same rule as ComputeCIN;
// '\0' for any other text.
char CinLetter(std::string_view body) noexcept;

// CinLetter of a body known to fit those classes, as the registry's class
// test finds an Italian BBAN's: the same letter, the classes not tested
// again (200,000 lines: 1.6 M fewer instructions, callgrind, rarerada-check
// iban). Any other body gives a letter by chance.
char CinLetterOfFittingBody(std::string_view body) noexcept;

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

// Why CheckIBAN refuses a text: the first of its rules that the text
// breaks, in the order they are tested.
enum class WindowIbanFault {
    None,
    Empty,
    TooShort, // 1 to 3 characters
    NotACountry, // the first two characters are not letters (either case)
    NotDigits, // the third and fourth are not digits
    Space, // a space at position, past the fourth
    Character, // a character that is neither a digit nor a letter at position, past the fourth
    CheckDigitRange, // check digits 00, 01 or 99, which are never issued
    CheckDigits, // the remainder 97 is not 1
};

struct WindowIbanVerdict {
    WindowIbanFault fault = WindowIbanFault::None;
    // CheckIBAN's warning is due: no row of IbanLengthTable has the text's
    // country and length.
    bool warned = false;
    // Space and Character: the position, counted from 1.
    std::size_t position = 0;

    bool Correct() const { return fault == WindowIbanFault::None; }
};

// What CheckIBAN decides of iban, wherever the text lies, with the rule it
// breaks and whether it warns; no callback. Never throws or allocates.
WindowIbanVerdict JudgeWindowIban(std::string_view iban) noexcept;

// The Italian IBAN of ABI, CAB and account: "IT", its two check digits, the
// CIN and the 23-character BBAN, with ABI and CAB written with five digits.
// The empty text when ComputeCIN gives none for them.
std::string ItalianIban(int abi, int cab, const std::string& account);

} // namespace BkUtils
