#pragma once

#include "Cpu.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

// The remainder by 97 of ISO 7064 MOD 97-10, which the IBAN's check digits
// and several national ones use. Digits count 0-9, letters "A"-"Z" and
// "a"-"z" 10-35 (two decimal digits each). Internal to bankcodes/: the
// public routines are CheckIBAN, JudgeWindowIban and CheckIbanRegistry.
namespace BkUtils::Mod97 {

// Whether two check digits of MOD 97-10, 98 less a remainder, can be
// what they are: 02 to 98. 00, 01 and 99 leave the remainders of 98, 97 and
// 02 and are stand-ins that no text is given; the one home of that range,
// for the IBAN's check digits and the national ones made the same way.
constexpr bool CheckDigitsInRange(int digits)
{
    return digits >= 2 && digits <= 98;
}

// Texts up to this many characters take the place-value sums below.
inline constexpr std::size_t MaxShort = 64;

// 10^k mod 97 for every place a short text can reach (two digits a
// character at the most).
inline constexpr std::array<std::uint8_t, 2 * MaxShort> Pow10 = [] {
    std::array<std::uint8_t, 2 * MaxShort> t {};
    unsigned p = 1;
    for (auto& entry : t) {
        entry = static_cast<std::uint8_t>(p);
        p = p * 10 % 97;
    }
    return t;
}();

// The remainder (0-96) of text read as one number, as written; -1 when a
// character is neither a digit nor a letter. Any length, the empty text
// giving 0.
int Remainder(std::string_view text) noexcept;

// The remainder of text rearranged as an IBAN (from position 5, then the
// first four characters); -1 when a character is neither a digit nor a
// letter or text is shorter than 4.
int IbanRemainder(std::string_view text) noexcept;

namespace Detail {
bool PortableIsOne(std::string_view text) noexcept;
bool PortableIbanIsOne(std::string_view text) noexcept;
// 16 to 32 characters, on a processor with AVX2 (Cpu::Path::Avx2).
bool Avx2IsOne(std::string_view text) noexcept;
bool Avx2IbanIsOne(std::string_view text) noexcept;
} // namespace Detail

namespace Detail {
using Check = bool (*)(std::string_view) noexcept;

// The check of text by the path Cpu::Active() names: its AVX2 form for 16
// to 32 characters, where the processor has it.
template <Check Avx2, Check Portable> inline bool ByPath(std::string_view text) noexcept
{
    if (text.size() - 16 <= 32 - 16 && Cpu::Active() == Cpu::Path::Avx2)
        return Avx2(text);
    return Portable(text);
}
} // namespace Detail

// Whether IbanRemainder(text) is 1: false for the texts it refuses. Inline,
// so that a check makes one call whatever its callers' inlining.
inline bool IsOne(std::string_view text) noexcept
{
    return Detail::ByPath<Detail::Avx2IsOne, Detail::PortableIsOne>(text);
}

// Whether text begins as an IBAN does, two letters (either case) and two
// digits, and IsOne(text): the two tests in one pass.
inline bool IbanIsOne(std::string_view text) noexcept
{
    return Detail::ByPath<Detail::Avx2IbanIsOne, Detail::PortableIbanIsOne>(text);
}

} // namespace BkUtils::Mod97
