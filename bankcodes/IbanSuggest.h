#pragma once

#include "IbanRegistry.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

// The IBANs a person most likely meant when CheckIbanRegistry refuses what
// they typed: the texts one edit away that it accepts without a warning (or,
// where the text's code is no registry country, with the warning of a
// country outside the registry). A text it accepts, warned or not, has none.
// The check digits
// catch every single wrong character and every swap of neighbours, so for
// such a slip there are few, and the original is one of them. An Italian or
// Sammarinese IBAN whose check digits agree but whose CIN does not is no
// slip of the IBAN: it is offered the IBAN of its ABI, CAB and account with
// their CIN (IbanEdit::Cin).
//
// Text is single-byte, cleaned up as CheckIbanRegistry cleans it (blanks,
// "-", ".", a label, quotes, case); positions count from 1 in the cleaned
// text. Nothing here throws or allocates.
namespace BkUtils {

// The one edit that leads from the cleaned text to a candidate.
enum class IbanEdit : std::uint8_t {
    Swap, // the characters at position and position + 1 swapped
    LookAlike, // one character replaced by one that looks like it: 0/O, 1/I/L, 5/S, 8/B, 2/Z, 6/G, U/V
    Replace, // one character replaced by another of the class its place allows
    Insert, // a character was missing: added, to stand at position
    Remove, // a character too many: the one at position taken away
    // The CIN (position 5) replaced by the one that ABI, CAB and account
    // call for, and the check digits made anew for it. Offered only where
    // the IBAN's check digits agree with the wrong CIN: they were made over
    // a BBAN that was already wrong, so the slip is in the BBAN, and the
    // CIN may be it. Any account can be given such a candidate, so, as a
    // change of the check digits alone, it is a hint to read ABI, CAB and
    // account again, never a correction.
    Cin,
};

struct IbanCandidate {
    std::array<char, MaxIbanLength> text {};
    std::uint8_t length = 0;
    IbanEdit edit = IbanEdit::Replace;
    std::uint8_t position = 0;
    // The character there in the text (Replace, LookAlike, Remove, Cin; for
    // Swap the one at position), and in the candidate (Replace, LookAlike,
    // Insert, Cin; for Swap the one at position + 1 of the text).
    char was = 0;
    char now = 0;
    // Only the IBAN's own check digits (positions 3-4) were changed. Any
    // account can be given such a candidate, so it is a hint to read the
    // account again, never a correction.
    bool checkDigitsOnly = false;

    std::string_view Text() const { return {text.data(), length}; }
};

// Whether a is more likely than b: swaps of neighbours and look-alikes
// before other replacements, before a missing or extra character; a change
// of the check digits alone, or of the CIN with them (IbanEdit::Cin), after
// every other; then by position and text. A strict total order on distinct
// texts.
bool RanksBefore(const IbanCandidate& a, const IbanCandidate& b) noexcept;

// Every candidate for text, each text once (by its best-ranked edit), in
// no particular order: the first capacity of them into all. Gives how many
// there are in all; 0 when CheckIbanRegistry accepts text, or when no text
// one edit away passes.
//
// Tried: each character replaced (the country code by any capital; the
// rest, when the text has its country's length, by the class its place
// allows); each pair of neighbours swapped; and where the length is one
// off, a character inserted or removed. An edit of the first three
// characters is always tried, since it may change the country. Where the
// one fault is a CIN that the check digits agree with, the CIN of ABI, CAB
// and account too.
std::size_t FindIbanCandidates(std::string_view text, IbanCandidate* all, std::size_t capacity) noexcept;

struct IbanSuggestions {
    // Kept, most likely first.
    static constexpr std::size_t Kept = 24;
    std::array<IbanCandidate, Kept> best {};
    std::size_t kept = 0;
    std::size_t total = 0; // every candidate found
};

// The candidates for text, ranked by RanksBefore.
IbanSuggestions SuggestIbans(std::string_view text) noexcept;

} // namespace BkUtils
