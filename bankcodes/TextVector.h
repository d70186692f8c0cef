#pragma once

// Texts of 16 to 32 bytes, the length of almost every IBAN, as one 256-bit
// vector in their own order, from two loads that stay within the text: no
// copy into a buffer, whose byte-wise stores the vector loads would wait for.
// Shared by the vector remainder and the registry's class test; x86 with
// vector paths built only.

#include <array>
#include <cstddef>
#include <cstdint>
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

// 0, 1 ... 31: each byte's place.
alignas(32) inline constexpr std::array<std::int8_t, 32> Lanes = [] {
    std::array<std::int8_t, 32> t {};
    for (int i = 0; i < 32; ++i)
        t[static_cast<std::size_t>(i)] = static_cast<std::int8_t>(i);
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

// All ones in the bytes from n on.
__attribute__((target("avx2"))) inline __m256i PastText(std::size_t n)
{
    return _mm256_cmpgt_epi8(
        _mm256_load_si256(reinterpret_cast<const __m256i*>(Lanes.data())), _mm256_set1_epi8(static_cast<char>(n - 1)));
}

} // namespace BkUtils::TextVector
