#pragma once

#include "IbanOutsideRegistry.h"
#include "IbanRegistryData.h"
#include "Iso3166Data.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// IBANs judged against every country of the IBAN registry, and BICs against
// ISO 9362 and ISO 3166-1. Beside CheckIBAN, not instead of it: the window's
// "Test IBAN" keeps its own fifteen-country rule.
//
// Text is single-byte, compared by byte value. Positions are counted from 1
// in the electronic format (the IBAN without blanks), as the registry counts
// them. Nothing here throws; the checks never allocate.
namespace BkUtils {

// No country issues a longer IBAN (ISO 13616).
inline constexpr std::size_t MaxIbanLength = 34;

// The registry row of a two-capital country code ("IT"); nullptr for any
// other text.
const IbanCountry* FindIbanCountry(std::string_view code) noexcept;

// The row of OutsideRegistryTable (a country that issues IBANs outside
// SWIFT's registry) of a two-capital code ("AO"); nullptr for any other text,
// a registry country among them.
const IbanCountry* FindOutsideRegistry(std::string_view code) noexcept;

// The row of a country that issues IBANs, in the registry or outside it;
// nullptr for any other text.
const IbanCountry* FindIssuingCountry(std::string_view code) noexcept;

// Whether country, a row of either table, is a registry row. Inline: the
// list checker asks it of every correct line. By address, one subtraction
// and one comparison, where std::less's two comparisons of pointers cost
// rarerada-check iban 1.3 M more instructions on 200,000 lines (callgrind).
inline bool InRegistry(const IbanCountry& country) noexcept
{
    return reinterpret_cast<std::uintptr_t>(&country) - reinterpret_cast<std::uintptr_t>(IbanRegistryTable.data())
        < sizeof IbanRegistryTable;
}

// Every issuing country numbered once: a registry row by its index, a row
// of OutsideRegistryTable after the registry's.
inline constexpr std::size_t IssuingCountries = IbanRegistryTable.size() + OutsideRegistryTable.size();
inline std::size_t IssuingCountryIndex(const IbanCountry& country) noexcept
{
    return InRegistry(country)
        ? static_cast<std::size_t>(&country - IbanRegistryTable.data())
        : IbanRegistryTable.size() + static_cast<std::size_t>(&country - OutsideRegistryTable.data());
}

// The ISO 3166-1 row of a two-capital code; nullptr for any other text.
const Iso3166Country* FindIso3166(std::string_view code) noexcept;

// What a BBAN position may hold, in the registry's letters.
enum class CharClass : char {
    Digit = 'n', // 0-9
    Capital = 'a', // A-Z
    DigitOrCapital = 'c',
};

// The first rule an IBAN breaks, in the order they are tested.
enum class IbanFault {
    None,
    Empty, // nothing but blanks
    UnknownCountry, // the first two characters are no country that issues IBANs
    Character, // a character that is neither a digit nor a letter at position
    Length, // not the country's length
    Class, // a character of the wrong class at position
    CheckDigitRange, // check digits 00, 01 or 99, which are never issued
    CheckDigits, // the remainder 97 is not 1
    NationalDigits, // the country's own check digits are wrong, by a rule that holds for every account
    AccountNumber, // an account number that its country's format rules out
};

// What a correct IBAN is accepted with.
enum class RegistryWarning {
    None,
    // The country's own check digits do not hold, by a rule that not every
    // bank of the country follows (NationalCheck::Unconfirmed).
    NationalDigits,
    // A country outside SWIFT's registry: only the length and the check
    // digits were checked.
    OutsideRegistry,
};

struct IbanVerdict {
    IbanFault fault = IbanFault::None;
    // The country's row once the country is known (from Length on).
    const IbanCountry* country = nullptr;
    // Characters in the electronic format, the blanks left out.
    std::size_t length = 0;
    // The first two characters of the electronic format (UnknownCountry);
    // "\0" where the text is shorter.
    char code[2] = {0, 0};
    // Character and Class: the first position that breaks its rule; for
    // Character the byte found there, for Class the class wanted.
    std::size_t position = 0;
    char found = 0;
    CharClass expected = CharClass::Digit;
    // NationalDigits for Italy and San Marino: the CIN that ABI, CAB and
    // account call for.
    char cin = 0;
    // Correct only: what it is accepted with.
    RegistryWarning warning = RegistryWarning::None;

    bool Correct() const { return fault == IbanFault::None; }
};

// Judges text as an IBAN: clean-up to the electronic format (what pasting
// leaves around an IBAN removed, "a"-"z" upper-cased, every other byte
// kept), country known, no character but digits and letters, length for
// that country, each position's class (country code capitals, check digits
// digits, the BBAN by the registry's structure), check digits 02-98 with
// remainder 1, then the national check digits where the country has a
// published rule (see NationalDigits.cpp): refused where the rule holds for
// every account, correct with RegistryWarning::NationalDigits where it does
// not, and AccountNumber where the account is one the country's format
// rules out.
//
// A country of OutsideRegistryTable is known too: its IBAN has no structure
// beyond its length (letters or digits after the check digits) and no
// national rule, and a correct one carries RegistryWarning::OutsideRegistry.
//
// The clean-up removes blanks (spaces, tabs and the no-break space, byte
// 0xA0, as invoices and e-mails carry them), "-" and "." (which some write
// between the groups), a leading label "IBAN" (any case, a ":" after it)
// and quotes around the whole ("'", "\"", and the guillemets bytes 0xAB and
// 0xBB).
IbanVerdict CheckIbanRegistry(std::string_view text) noexcept;

// text in the electronic format: the clean-up of CheckIbanRegistry (blanks,
// "-", ".", a leading "IBAN" label and surrounding quotes removed, "a"-"z"
// upper-cased, every other byte unchanged). Idempotent.
std::string ElectronicFormat(std::string_view text);

// text with the blanks of that clean-up (spaces, tabs, no-break spaces, "-"
// and ".") left out and "a"-"z" upper-cased; nothing else taken away, no
// label and no quote. The form of a part of an IBAN, such as an account,
// where a label or a quote is a wrong character and not a wrapping.
std::string CompactFormat(std::string_view text);

// Whether the clean-up leaves c out as a blank.
bool IsIbanBlank(char c) noexcept;

// The same electronic format without allocating: its first capacity bytes
// into to; gives its length, which may be more than capacity.
std::size_t ElectronicFormat(std::string_view text, char* to, std::size_t capacity) noexcept;

// The class that position (from 1, up to country.length) of an IBAN of
// country allows: capitals for the country code, digits for the check
// digits, the BBAN's structure after them.
CharClass IbanPositionClass(const IbanCountry& country, std::size_t position) noexcept;

// The electronic format of iban in groups of four characters, one space
// between groups ("IT60 X054 2811 1010 0000 0123 456"). Whether iban is
// correct is not checked.
std::string PrintFormat(std::string_view iban);

// The first rule a BIC breaks, in the order they are tested.
enum class BicFault {
    None,
    Empty,
    Length, // neither 8 nor 11 characters
    Institution, // positions 1-4 are not four capitals
    Country, // positions 5-6 are not an ISO 3166-1 code
    Location, // positions 7-8 are not capitals or digits
    Branch, // positions 9-11 are not capitals or digits
};

struct BicVerdict {
    BicFault fault = BicFault::None;
    std::size_t length = 0; // characters after clean-up
    std::size_t position = 0; // Institution, Location, Branch: the first wrong one
    char code[2] = {0, 0}; // Country: positions 5-6 as found
    const Iso3166Country* country = nullptr; // from Location on
    // A test BIC: the second location character is "0" (ISO 9362).
    bool test = false;

    bool Correct() const { return fault == BicFault::None; }
};

// Judges text as an ISO 9362 BIC after a clean-up (spaces, tabs and
// no-break spaces removed, "a"-"z" upper-cased): four capitals for the institution, an ISO
// 3166-1 country code, two capitals or digits for the location, optionally
// three more for the branch.
BicVerdict CheckBic(std::string_view text) noexcept;

} // namespace BkUtils
