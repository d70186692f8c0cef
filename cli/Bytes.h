#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

// The SSE2 forms of the byte tests: x86-64's baseline, yet left out of a
// build without vector paths (-DRARERADA_SIMD=OFF, which defines
// RARERADA_NO_SIMD), so that such a build runs and tests the portable forms.
#if defined(__SSE2__) && !defined(RARERADA_NO_SIMD)
#define RARERADA_CLI_SSE2 1
#include <emmintrin.h>
#endif

// Whole-line byte tests, eight bytes at a time: on a list of millions of
// lines these run for every line and must cost next to nothing.
namespace Bytes {

inline constexpr std::uint64_t Ones = 0x0101010101010101ull;
inline constexpr std::uint64_t Highs = 0x8080808080808080ull;

// Nonzero when a byte of w is below n (n at most 128).
constexpr std::uint64_t AnyBelow(std::uint64_t w, unsigned n)
{
    return (w - Ones * n) & ~w & Highs;
}

constexpr std::uint64_t AnyEqual(std::uint64_t w, unsigned char c)
{
    return AnyBelow(w ^ (Ones * c), 1);
}

// The length of the UTF-8 character at the start of text when it is one
// that a tab-separated line does not show as it is: a C1 control (U+0080 to
// U+009F), which terminals obey; a mark or override that reverses the
// direction of what follows (U+061C, U+200E, U+200F, U+202A to U+202E,
// U+2066 to U+2069), which can make a line read as another; a line or
// paragraph separator (U+2028, U+2029). 0 for any other.
constexpr std::size_t HiddenCharacter(std::string_view text)
{
    const auto at = [&](std::size_t i) { return i < text.size() ? static_cast<unsigned char>(text[i]) : 0u; };
    switch (at(0)) {
    case 0xC2:
        return at(1) >= 0x80 && at(1) <= 0x9F ? 2 : 0;
    case 0xD8:
        return at(1) == 0x9C ? 2 : 0;
    case 0xE2:
        if (at(1) == 0x80)
            return at(2) == 0x8E || at(2) == 0x8F || (at(2) >= 0xA8 && at(2) <= 0xAE) ? 3 : 0;
        return at(1) == 0x81 && at(2) >= 0xA6 && at(2) <= 0xA9 ? 3 : 0;
    default:
        return 0;
    }
}

// Whether text holds a HiddenCharacter.
constexpr bool HasHiddenCharacter(std::string_view text)
{
    for (std::size_t i = 0; i < text.size(); ++i)
        if (HiddenCharacter(text.substr(i)) > 0)
            return true;
    return false;
}

// Whether text holds nothing but blanks: spaces, tabs and no-break spaces
// (byte 0xA0, or its UTF-8 form). Most lines begin with a character that is
// none of them, which settles it at once: by one range test before the loop
// (200,000 lines: 1.7 M fewer instructions, callgrind, rarerada-check iban).
// Always inline, so that the range test is in the loop of each caller.
[[gnu::always_inline]] constexpr bool Blank(std::string_view text)
{
    if (!text.empty() && static_cast<unsigned char>(text.front()) - 0x21u < 0xA0u - 0x21u)
        return false; // "!" to 0x9F: none of the blanks, nor 0xC2
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0xA0)
            ++i;
        else if (c != ' ' && c != '\t' && c != 0xA0)
            return false;
    }
    return true;
}

// What one pass over a line tells: whether every byte is below 128, and
// whether none is one that a tab-separated line cannot hold as it is (below
// 32, a backslash, 127, a HiddenCharacter).
struct Kinds {
    bool ascii;
    bool plain;
};

// Whether a byte is both ASCII and plain: written as it is and passed on
// unchanged, 32 to 126 but the backslash.
constexpr bool Clean(char c)
{
    const auto b = static_cast<unsigned char>(c);
    return b >= 0x20 && b < 0x7f && b != '\\';
}

#ifdef RARERADA_CLI_SSE2
// All ones in the bytes of v that are not Clean.
inline __m128i Unclean(__m128i v)
{
    const __m128i low = _mm_cmplt_epi8(v, _mm_set1_epi8(0x20)); // signed: 128 and up too
    return _mm_or_si128(
        low, _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('\\')), _mm_cmpeq_epi8(v, _mm_set1_epi8(0x7f))));
}
#endif

inline Kinds Scan(std::string_view text)
{
#ifdef RARERADA_CLI_SSE2
    // Sixteen bytes at a time: a byte that is not Clean sends the line to the
    // exact test below.
    if (text.size() >= 16) {
        const auto suspect = [](const char* p) {
            return _mm_movemask_epi8(Unclean(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))));
        };
        int found = 0;
        std::size_t i = 0;
        for (; i + 16 <= text.size(); i += 16)
            found |= suspect(text.data() + i);
        found |= suspect(text.data() + text.size() - 16);
        if (found == 0)
            return {true, true};
    }
#endif
    const auto special = [](std::uint64_t w) { return AnyBelow(w, 0x20) | AnyEqual(w, '\\') | AnyEqual(w, 0x7f); };
    const std::size_t n = text.size();
    if (n < 8) {
        bool ascii = true, plain = true;
        for (const char ch : text) {
            const auto c = static_cast<unsigned char>(ch);
            ascii = ascii && c < 0x80;
            plain = plain && c >= 0x20 && c != '\\' && c != 0x7f;
        }
        return {ascii, plain && (ascii || !HasHiddenCharacter(text))};
    }
    std::uint64_t high = 0, found = 0, w;
    for (std::size_t i = 0; i + 8 <= n; i += 8) {
        std::memcpy(&w, text.data() + i, 8);
        high |= w;
        found |= special(w);
    }
    // The last, partial word read again as the final eight bytes.
    std::memcpy(&w, text.data() + n - 8, 8);
    high |= w;
    found |= special(w);
    // Text beyond ASCII is rare in a list: looked at again only then.
    const bool ascii = (high & Highs) == 0;
    return {ascii, found == 0 && (ascii || !HasHiddenCharacter(text))};
}

// The first "\n" or "\r" in [p, end), or end: one pass for both, sixteen
// bytes at a time, since it runs once for every line of a list. The same
// pass finds whether every byte before it is Bytes::Clean, which spares the line
// a second pass (Bytes::Scan) later; clean is cleared if one is not.
[[gnu::always_inline]] inline const char* FindLineBreak(const char* p, const char* end, bool& clean)
{
#ifdef RARERADA_CLI_SSE2
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i cr = _mm_set1_epi8('\r');
    unsigned unclean = 0;
    for (; end - p >= 16; p += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const auto hits
            = static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, lf), _mm_cmpeq_epi8(v, cr))));
        const auto odds = static_cast<unsigned>(_mm_movemask_epi8(Unclean(v)));
        if (hits) {
            // Only the bytes before the line break count.
            unclean |= odds & ((hits & -hits) - 1);
            clean = clean && unclean == 0;
            return p + __builtin_ctz(hits);
        }
        unclean |= odds;
    }
    clean = clean && unclean == 0;
#endif
    for (; p != end; ++p) {
        if (*p == '\n' || *p == '\r')
            return p;
        clean = clean && Clean(*p);
    }
    return end;
}

} // namespace Bytes
