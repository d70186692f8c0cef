#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string_view>

// The IBAN remainder of short texts, by whichever path the processor runs
// fastest. Every path gives the same answer; tests run them all.
namespace BkUtils::Mod97 {

// Texts up to this many characters take the paths below.
inline constexpr std::size_t MaxShort = 64;

// 10^k mod 97 for every place a short text can reach (two digits a
// character at the most, so below 2 * MaxShort); the vector paths look
// their powers up here.
inline constexpr std::array<std::uint8_t, 2 * MaxShort> Pow10 = [] {
    std::array<std::uint8_t, 2 * MaxShort> t {};
    unsigned p = 1;
    for (auto& entry : t) {
        entry = static_cast<std::uint8_t>(p);
        p = p * 10 % 97;
    }
    return t;
}();

enum class Path {
    Scalar, // every processor
    Sse2, // x86-64's baseline: values, widths and place values in vectors, powers looked up one by one
    Ssse3, // powers looked up sixteen at a time (pshufb), products summed in vectors
    Avx2, // the same, thirty-two at a time; 16 to 32 characters folded by multiply-adds (TextVector.h)
    Avx512, // AVX-512BW: 16 to 32 characters rearranged by a masked load, then folded; others as Avx2
};

// Whether this build and this processor can run path.
bool Runs(Path path) noexcept;

// The fastest path that runs here (AVX-512BW, AVX2, SSSE3, scalar); chosen
// once, from the processor's features.
Path Fastest() noexcept;

// Whether text (at least 4 characters), rearranged as an IBAN (from
// position 5, then the first four), leaves remainder 1 by ISO 7064 MOD
// 97-10, letters "A"-"Z" and "a"-"z" counting 10-35; false when a character
// is neither a digit nor a letter. By the given path, which must run here;
// texts longer than MaxShort take the scalar one whatever the path.
bool RemainderIsOne(std::string_view text, Path path) noexcept;

// The same by the fastest path (Fastest()).
bool RemainderIsOne(std::string_view text) noexcept;

namespace Detail {
// The fastest path's check of texts of 16 to 32 characters, set at its
// first call; and the check of every other text.
using ShortCheck = bool (*)(std::string_view);
extern constinit std::atomic<ShortCheck> shortIbanPath;
bool LongIbanIsOne(std::string_view text) noexcept;
} // namespace Detail

// Whether text begins as an IBAN does, two letters ("A"-"Z" or "a"-"z")
// and two digits, and then leaves remainder 1 as RemainderIsOne says: the
// two tests in one pass. By the fastest path, or by the given one. Inline,
// so that a check of an IBAN makes one call, to the path, whatever its
// callers' own inlining.
inline bool IbanIsOne(std::string_view text) noexcept
{
    if (text.size() - 16 <= 32 - 16)
        return Detail::shortIbanPath.load(std::memory_order_relaxed)(text);
    return Detail::LongIbanIsOne(text);
}
bool IbanIsOne(std::string_view text, Path path) noexcept;

// The remainder itself (0-96) of text rearranged as above, any length of 4
// or more; -1 when a character is neither a digit nor a letter.
int Remainder(std::string_view text) noexcept;

} // namespace BkUtils::Mod97
