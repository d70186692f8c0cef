#include "Mod97.h"

#include <array>
#include <cstdint>

#if defined(__x86_64__) && !defined(RARERADA_NO_SIMD)
#define RARERADA_AVX2_BUILT 1
#include "TextVector.h"
#endif

namespace BkUtils::Mod97 {
namespace {

constexpr std::size_t Byte(char c)
{
    return static_cast<unsigned char>(c);
}

// Remainder-97 value of a byte, "a"-"z" taken as "A"-"Z"; -1 for anything
// that is neither a digit nor a letter.
constexpr std::array<std::int8_t, 256> Values = [] {
    std::array<std::int8_t, 256> t {};
    for (int b = 0; b < 256; ++b) {
        std::int8_t v = -1;
        if (b >= '0' && b <= '9')
            v = static_cast<std::int8_t>(b - '0');
        else if (b >= 'A' && b <= 'Z')
            v = static_cast<std::int8_t>(b - 55);
        else if (b >= 'a' && b <= 'z')
            v = static_cast<std::int8_t>(b - 'a' + 10);
        t[static_cast<std::size_t>(b)] = v;
    }
    return t;
}();

// Carries the remainder r over [p, end): eight characters grow r by at
// most 16 decimal digits, so it is reduced once per eight. False at a
// character that is neither a digit nor a letter.
bool Carry(const char* p, const char* end, std::uint64_t& r)
{
    while (p != end) {
        const char* stop = end - p > 8 ? p + 8 : end;
        for (; p != stop; ++p) {
            const int v = Values[Byte(*p)];
            if (v < 0)
                return false;
            r = r * (v <= 9 ? 10 : 100) + static_cast<unsigned>(v);
        }
        r %= 97;
    }
    return true;
}

// The rearranged remainder of a short text (4 to MaxShort characters) as a
// sum of place values: each character's value times 10 to the power of the
// decimal digits to its right, modulo 97. Unlike the remainder carried from
// left to right, the products do not wait on each other.
bool ShortIsOne(std::string_view text)
{
    const std::size_t n = text.size();
    unsigned exponent = 0;
    unsigned sum = 0;
    int invalid = 0;
    const auto add = [&](char c) {
        const int v = Values[Byte(c)];
        invalid |= v;
        const unsigned value = static_cast<unsigned>(v) & 0xFFu;
        sum += value * Pow10[exponent];
        exponent += value <= 9 ? 1 : 2;
    };
    for (std::size_t i = 4; i-- > 0;)
        add(text[i]);
    for (std::size_t i = n; i-- > 4;)
        add(text[i]);
    return invalid >= 0 && sum % 97 == 1;
}

// Two letters of either case, then two digits: how an IBAN begins.
bool ShapeHolds(std::string_view text)
{
    const auto letter = [](char c) { return Values[Byte(c)] >= 10; };
    const auto digit = [](char c) { return static_cast<unsigned>(Values[Byte(c)]) <= 9; };
    return letter(text[0]) && letter(text[1]) && digit(text[2]) && digit(text[3]);
}

#ifdef RARERADA_AVX2_BUILT

// AVX2: classified by nibbles, then folded (TextVector::FoldIsOne). Shaped:
// two letters and two digits first, as an IBAN has them.
template <bool Shaped> __attribute__((target("avx2,popcnt"))) inline bool Avx2Short(std::string_view text)
{
    using namespace TextVector;
    const FoldConstants* k = FoldTable();
    const __m256i x = Load(text);
    const __m256i high = HighNibbles(k, x);
    const __m256i low = LowNibbles(k, x);
    __m256i classes = Classes(k, high, low);
    if constexpr (Shaped)
        classes = _mm256_and_si256(classes, Constant(k->ibanShape));
    const __m256i bad = _mm256_andnot_si256(PastText(text.size()), _mm256_cmpeq_epi8(classes, _mm256_setzero_si256()));
    if (!_mm256_testz_si256(bad, bad))
        return false;
    return FoldIsOne(k, high, low, text.size());
}

#endif

} // namespace

int Remainder(std::string_view text) noexcept
{
    std::uint64_t r = 0;
    if (!Carry(text.data(), text.data() + text.size(), r))
        return -1;
    return static_cast<int>(r);
}

int IbanRemainder(std::string_view text) noexcept
{
    std::uint64_t r = 0;
    const char* p = text.data();
    if (text.size() < 4 || !Carry(p + 4, p + text.size(), r) || !Carry(p, p + 4, r))
        return -1;
    return static_cast<int>(r);
}

// The portable forms out of line: inlined beside the AVX2 call, they
// lengthen every check's loop where AVX2 is taken.
[[gnu::noinline]] bool Detail::PortableIsOne(std::string_view text) noexcept
{
    if (text.size() < 4)
        return false;
    return text.size() <= MaxShort ? ShortIsOne(text) : IbanRemainder(text) == 1;
}

[[gnu::noinline]] bool Detail::PortableIbanIsOne(std::string_view text) noexcept
{
    return text.size() >= 4 && ShapeHolds(text) && PortableIsOne(text);
}

#ifdef RARERADA_AVX2_BUILT
__attribute__((target("avx2,popcnt"))) bool Detail::Avx2IsOne(std::string_view text) noexcept
{
    return Avx2Short<false>(text);
}

__attribute__((target("avx2,popcnt"))) bool Detail::Avx2IbanIsOne(std::string_view text) noexcept
{
    return Avx2Short<true>(text);
}

#else
// Never chosen in such a build (Cpu::Runs says no); defined for the linker.
bool Detail::Avx2IsOne(std::string_view text) noexcept
{
    return PortableIsOne(text);
}

bool Detail::Avx2IbanIsOne(std::string_view text) noexcept
{
    return PortableIbanIsOne(text);
}
#endif

} // namespace BkUtils::Mod97
