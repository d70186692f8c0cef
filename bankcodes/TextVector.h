#pragma once

// Texts of 16 to 32 bytes, the length of almost every IBAN, as one 256-bit
// vector in their own order, from two loads that stay within the text; the
// nibble classes and the remainder's fold of Mod97's AVX2 path.
// Included by Mod97.cpp and IbanRegistry.cpp alone, in x86-64 builds with
// vector paths.

#include "Mod97.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include <immintrin.h>

namespace BkUtils::TextVector {

// For length n, the shuffle that takes the text's bytes 16 to n - 1 out of
// the load ending at byte n - 1, and zeroes the rest.
inline constexpr std::array<std::array<std::int8_t, 16>, 33> TailShuffles = [] {
    std::array<std::array<std::int8_t, 16>, 33> t {};
    for (int n = 16; n <= 32; ++n)
        for (int j = 0; j < 16; ++j)
            t[static_cast<std::size_t>(n)][static_cast<std::size_t>(j)]
                = static_cast<std::int8_t>(16 + j < n ? j + 32 - n : -128);
    return t;
}();

// The last sixteen of text's bytes past its first sixteen, at the start of a
// vector, zeroes after them. text: 16 to 32 bytes.
__attribute__((target("ssse3"))) inline __m128i Tail(std::string_view text)
{
    const std::size_t n = text.size();
    return _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + n - 16)),
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(TailShuffles[n].data())));
}

// text (16 to 32 bytes) in bytes 0 to n - 1, zeroes after it.
__attribute__((target("avx2"))) inline __m256i Load(std::string_view text)
{
    return _mm256_inserti128_si256(
        _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data()))), Tail(text), 1);
}

// For each length, all ones in the bytes from it on.
struct alignas(32) PastMask {
    std::int8_t at[32];
};
alignas(32) inline constexpr std::array<PastMask, 33> PastMasks = [] {
    std::array<PastMask, 33> t {};
    for (std::size_t n = 0; n <= 32; ++n)
        for (std::size_t i = 0; i < 32; ++i)
            t[n].at[i] = static_cast<std::int8_t>(i >= n ? -1 : 0);
    return t;
}();

// All ones in the bytes from n (at most 32) on.
__attribute__((target("avx2"))) inline __m256i PastText(std::size_t n)
{
    return _mm256_load_si256(reinterpret_cast<const __m256i*>(PastMasks[n].at));
}

// The remainder of a text of 16 to 32 characters, folded from its digits:
// neighbours combine as left * 10^(width of right) + right, bytes into
// words, words into double words, those into quad words, each level one
// multiply-add over the whole vector. It waits on no running sum across the
// text and looks up powers below 10^9 only, in one shuffle; the four quad
// words are joined in scalar code. Bytes past the text have value 0 and
// width 0, and so change nothing.

// Its constants, as one table in memory.
struct alignas(32) FoldConstants {
    // How a byte's high nibble (0-15) and low nibble classify it: bit 1 a
    // digit (3 and 0-9), bit 2 "A"-"O" or "a"-"o" (4 or 6, and 1-15), bit 4
    // "P"-"Z" or "p"-"z" (5 or 7, and 0-10). The two look-ups share a bit
    // only for a digit or a letter.
    alignas(32) std::int8_t highClass[32];
    alignas(32) std::int8_t lowClass[32];
    // highClass without the rows of "a"-"z" (6 and 7): with lowClass, bit 1
    // a digit, bit 2 or 4 a capital, 0 for any other byte.
    alignas(32) std::int8_t highKind[32];
    // By the high nibble: what the low nibble is offset by to give the value,
    // the width in decimal digits, and 10^width. Nibble 0 is that of the
    // zeroes past the text: value 0, width 0, factor 1.
    alignas(32) std::int8_t valueOffset[32];
    alignas(32) std::int8_t width[32];
    alignas(32) std::int8_t factor[32];
    alignas(32) std::int8_t pow10[32]; // 10^k mod 97, k = 0-15
    // The classes an IBAN allows at each byte: letters (2, 4), then digits
    // (1), then any of them.
    alignas(32) std::int8_t ibanShape[32];
    alignas(32) std::int8_t nibble[32]; // 0x0F
    alignas(32) std::int8_t ones[32];
    alignas(32) std::int16_t wordOnes[16];
    alignas(32) std::int16_t highOne[16]; // 0x0100: times 1 for the right byte of a word
    alignas(32) std::int16_t highZero[16]; // 0x8000: a shuffle index that gives 0
    alignas(32) std::int32_t highWordOne[8]; // 0x00010000
    alignas(32) std::int32_t highBytesZero[8]; // 0x80808000
};

constexpr FoldConstants MakeFoldConstants()
{
    FoldConstants k {};
    for (int i = 0; i < 32; ++i) {
        const int nib = i % 16;
        const bool digitRow = nib == 3;
        const bool lowLetters = nib == 4 || nib == 6;
        const bool highLetters = nib == 5 || nib == 7;
        k.highClass[i] = static_cast<std::int8_t>(digitRow ? 1 : lowLetters ? 2 : highLetters ? 4 : 0);
        k.lowClass[i] = static_cast<std::int8_t>((nib <= 9 ? 1 : 0) | (nib >= 1 ? 2 : 0) | (nib <= 10 ? 4 : 0));
        k.highKind[i] = static_cast<std::int8_t>(digitRow ? 1 : nib == 4 ? 2 : nib == 5 ? 4 : 0);
        k.valueOffset[i] = static_cast<std::int8_t>(lowLetters ? 9 : highLetters ? 25 : 0);
        k.width[i] = static_cast<std::int8_t>(digitRow ? 1 : (lowLetters || highLetters) ? 2 : 0);
        k.factor[i] = static_cast<std::int8_t>(digitRow ? 10 : (lowLetters || highLetters) ? 100 : 1);
        k.pow10[i] = static_cast<std::int8_t>(Mod97::Pow10[static_cast<std::size_t>(nib)]);
        const auto shape = [](int at) { return static_cast<std::int8_t>(at < 2 ? 6 : at < 4 ? 1 : 7); };
        k.ibanShape[i] = shape(i);
        k.nibble[i] = 0x0F;
        k.ones[i] = 1;
    }
    for (int i = 0; i < 16; ++i) {
        k.wordOnes[i] = 1;
        k.highOne[i] = 0x0100;
        k.highZero[i] = static_cast<std::int16_t>(0x8000);
    }
    for (int i = 0; i < 8; ++i) {
        k.highWordOne[i] = 0x00010000;
        k.highBytesZero[i] = static_cast<std::int32_t>(0x80808000u);
    }
    return k;
}

alignas(64) inline constexpr FoldConstants Fold = MakeFoldConstants();

// The address of constants, hidden from the optimiser so that it loads them
// from the table as written rather than rebuilding each one in registers.
template <typename T> inline const T* Hidden(const T& constants)
{
    const T* p = &constants;
    asm("" : "+r"(p));
    return p;
}

inline const FoldConstants* FoldTable()
{
    return Hidden(Fold);
}

__attribute__((target("avx2"))) inline __m256i Constant(const void* constant)
{
    return _mm256_load_si256(static_cast<const __m256i*>(constant));
}

// Each byte's high and low nibble.
__attribute__((target("avx2"))) inline __m256i HighNibbles(const FoldConstants* k, __m256i x)
{
    return _mm256_and_si256(_mm256_srli_epi16(x, 4), Constant(k->nibble));
}
__attribute__((target("avx2"))) inline __m256i LowNibbles(const FoldConstants* k, __m256i x)
{
    return _mm256_and_si256(x, Constant(k->nibble));
}

// Each byte's class bits (highClass): 1 a digit, 2 or 4 a letter of either
// case, 0 anything else, the zeroes past the text included.
__attribute__((target("avx2"))) inline __m256i Classes(const FoldConstants* k, __m256i high, __m256i low)
{
    return _mm256_and_si256(
        _mm256_shuffle_epi8(Constant(k->highClass), high), _mm256_shuffle_epi8(Constant(k->lowClass), low));
}

// Each byte's kind (highKind): 1 a digit, 2 or 4 a capital, 0 anything
// else, lower case and the zeroes past the text included.
inline constexpr std::uint8_t DigitKind = 1;
inline constexpr std::uint8_t CapitalKinds = 2 | 4;
__attribute__((target("avx2"))) inline __m256i Kinds(const FoldConstants* k, __m256i high, __m256i low)
{
    return _mm256_and_si256(
        _mm256_shuffle_epi8(Constant(k->highKind), high), _mm256_shuffle_epi8(Constant(k->lowClass), low));
}

// The fold's first levels, from the nibbles of a text's bytes: double
// words of four characters each, left * 10^width(right) + right from bytes
// into words and words into double words, with their widths; and the bytes'
// widths. At most 3,535 * 96 + 3,535 a double word, widths 0-8.
struct DoubleWords {
    __m256i width, dwords, dwordWidths;
};

__attribute__((target("avx2"))) inline DoubleWords FoldToDoubleWords(const FoldConstants* k, __m256i high, __m256i low)
{
    const __m256i value = _mm256_add_epi8(low, _mm256_shuffle_epi8(Constant(k->valueOffset), high));
    const __m256i width = _mm256_shuffle_epi8(Constant(k->width), high);
    const __m256i factor = _mm256_shuffle_epi8(Constant(k->factor), high);
    // Words, at most 35 * 100 + 35; their widths, 0-4.
    const __m256i words
        = _mm256_maddubs_epi16(value, _mm256_or_si256(_mm256_srli_epi16(factor, 8), Constant(k->highOne)));
    const __m256i wordWidths = _mm256_maddubs_epi16(width, Constant(k->ones));
    const __m256i wordFactors
        = _mm256_shuffle_epi8(Constant(k->pow10), _mm256_or_si256(wordWidths, Constant(k->highZero)));
    return {width,
        _mm256_madd_epi16(words, _mm256_or_si256(_mm256_srli_epi32(wordFactors, 16), Constant(k->highWordOne))),
        _mm256_madd_epi16(wordWidths, Constant(k->wordOnes))};
}

// The next level: quad words, at most about 33 million, each of two double
// words.
__attribute__((target("avx2"))) inline __m256i FoldToQuadWords(
    const FoldConstants* k, __m256i dwords, __m256i dwordWidths)
{
    const __m256i dwordFactors = _mm256_srli_epi64(
        _mm256_shuffle_epi8(Constant(k->pow10), _mm256_or_si256(dwordWidths, Constant(k->highBytesZero))), 32);
    return _mm256_add_epi64(_mm256_mul_epu32(dwords, dwordFactors), _mm256_srli_epi64(dwords, 32));
}

// Whether the text whose nibbles these are, n (16 to 32) characters, every
// byte a digit or a letter and zeroes past it, leaves remainder 1 rearranged
// as an IBAN.
__attribute__((target("avx2,popcnt"))) inline bool FoldIsOne(
    const FoldConstants* k, __m256i high, __m256i low, std::size_t n)
{
    const DoubleWords d = FoldToDoubleWords(k, high, low);
    const __m256i width = d.width;

    // The quad words' places come from the letters alone: a character takes
    // one place, a letter one more. Counted in scalar code while the vector
    // folds the values, they are ready before the values are, where places
    // summed from the folded widths would wait for the last multiply.
    // Width 2, shifted to the top bit, marks a letter; past the text is 0.
    const auto letters = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_slli_epi16(width, 6)));
    const auto count = static_cast<unsigned>(n);
    const unsigned pastThird = count > 24 ? count - 24 : 0;
    const auto letterCount
        = [letters](std::uint32_t range) { return static_cast<unsigned>(__builtin_popcount(letters & range)); };
    // Rearranged, the first four characters come last: each quad word has
    // them to its right, and the characters after its own eight.
    const unsigned place3 = 4 + letterCount(0x0000000Fu); // characters 24-31
    const unsigned place2 = 4 + pastThird + letterCount(0xFF00000Fu); // 16-23
    const unsigned place1 = count - 12 + letterCount(0xFFFF000Fu); // 8-15
    const unsigned place0 = count - 4 + letterCount(0xFFFFFF0Fu); // 4-7

    // The first double word is the first four characters, which the
    // rearranged text puts last: taken out, and a zero left in its place.
    const auto firstFour = static_cast<std::uint32_t>(_mm256_cvtsi256_si32(d.dwords));
    const __m256i rest = _mm256_blend_epi32(d.dwords, _mm256_setzero_si256(), 1);
    const __m256i q = FoldToQuadWords(k, rest, d.dwordWidths);
    const __m128i q01 = _mm256_castsi256_si128(q);
    const __m128i q23 = _mm256_extracti128_si256(q, 1);
    const auto part
        = [](long long qword, unsigned place) { return static_cast<std::uint64_t>(qword) * Mod97::Pow10[place]; };
    // Places below 4 + 28 + 28.
    return (part(_mm_cvtsi128_si64(q01), place0) + part(_mm_extract_epi64(q01, 1), place1)
               + part(_mm_cvtsi128_si64(q23), place2) + part(_mm_extract_epi64(q23, 1), place3) + firstFour)
        % 97
        == 1;
}

} // namespace BkUtils::TextVector
