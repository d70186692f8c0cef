#include "Mod97.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>

#if defined(__x86_64__) && defined(__SSE2__) && !defined(RARERADA_NO_SIMD)
#define RARERADA_X86_SIMD 1
#include "TextVector.h"
#endif

// The remainder as a sum of place values: each character's value times 10
// to the power of the decimal digits to its right (one for a digit, two for
// a letter), modulo 97. Unlike the remainder carried from left to right, the
// products do not wait on each other; the SSE2 and SSSE3 paths compute the
// widths' running sums, the values and the products sixteen at a time, the
// AVX2 ones thirty-two. For 16 to 32 characters AVX2 folds neighbours
// instead, which needs no running sum (TextVector.h).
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

bool Scalar(std::string_view text)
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

#ifdef RARERADA_X86_SIMD

// The rearranged text at the end of 64 bytes, the start filled with "0":
// a leading zero adds nothing, whatever its place.
struct Arranged {
    alignas(32) char at[MaxShort];
    std::size_t firstChunk; // of 16 bytes, the first holding text
};

inline void Arrange(std::string_view text, Arranged& a)
{
    const std::size_t n = text.size();
    std::memset(a.at, '0', MaxShort - n);
    std::memcpy(a.at + MaxShort - n, text.data() + 4, n - 4);
    std::memcpy(a.at + MaxShort - 4, text.data(), 4);
    a.firstChunk = (MaxShort - n) / 16;
}

// For sixteen bytes: the values (0-35), the widths (1 or 2), and the bytes
// that are neither digits nor letters (all ones there).
struct Decoded {
    __m128i value, width, bad;
};

inline Decoded Decode(__m128i x)
{
    const auto between = [](__m128i v, char low, char high) {
        return _mm_and_si128(_mm_cmpgt_epi8(v, _mm_set1_epi8(static_cast<char>(low - 1))),
            _mm_cmplt_epi8(v, _mm_set1_epi8(static_cast<char>(high + 1))));
    };
    // Signed compares: bytes from 128 up are negative and fall in no range.
    x = _mm_sub_epi8(x, _mm_and_si128(between(x, 'a', 'z'), _mm_set1_epi8(32)));
    const __m128i letter = between(x, 'A', 'Z');
    const __m128i digit = between(x, '0', '9');
    Decoded d;
    d.bad = _mm_andnot_si128(_mm_or_si128(letter, digit), _mm_set1_epi8(-1));
    d.value = _mm_sub_epi8(_mm_sub_epi8(x, _mm_set1_epi8('0')), _mm_and_si128(letter, _mm_set1_epi8(7)));
    d.width = _mm_sub_epi8(_mm_set1_epi8(1), letter);
    return d;
}

// Each byte's width summed with those to its right, within the sixteen.
inline __m128i SuffixSums(__m128i w)
{
    w = _mm_add_epi8(w, _mm_srli_si128(w, 1));
    w = _mm_add_epi8(w, _mm_srli_si128(w, 2));
    w = _mm_add_epi8(w, _mm_srli_si128(w, 4));
    w = _mm_add_epi8(w, _mm_srli_si128(w, 8));
    return w;
}

// Decodes chunk c of a into d, adds its bad bytes to bad, and gives each
// byte's place: the widths to its right within the chunk, plus offset, the
// widths of the chunks to its right, which it then grows by its own.
inline __m128i ChunkPlaces(const Arranged& a, std::size_t c, Decoded& d, __m128i& bad, unsigned& offset)
{
    d = Decode(_mm_load_si128(reinterpret_cast<const __m128i*>(a.at + 16 * c)));
    bad = _mm_or_si128(bad, d.bad);
    const __m128i sums = SuffixSums(d.width);
    const __m128i place = _mm_add_epi8(_mm_sub_epi8(sums, d.width), _mm_set1_epi8(static_cast<char>(offset)));
    offset += static_cast<unsigned>(_mm_cvtsi128_si32(sums)) & 0xFFu;
    return place;
}

bool Sse2(std::string_view text)
{
    Arranged a;
    Arrange(text, a);
    alignas(16) std::uint8_t values[MaxShort];
    alignas(16) std::uint8_t places[MaxShort];
    __m128i bad = _mm_setzero_si128();
    unsigned offset = 0;
    for (std::size_t c = MaxShort / 16; c-- > a.firstChunk;) {
        Decoded d;
        const __m128i place = ChunkPlaces(a, c, d, bad, offset);
        _mm_store_si128(reinterpret_cast<__m128i*>(values + 16 * c), d.value);
        _mm_store_si128(reinterpret_cast<__m128i*>(places + 16 * c), place);
    }
    if (_mm_movemask_epi8(bad))
        return false;
    // SSE2 has no byte shuffle to look powers up with: one by one, but as
    // independent loads, not a chain.
    unsigned sum = 0;
    for (std::size_t i = 16 * a.firstChunk; i < MaxShort; ++i)
        sum += values[i] * static_cast<unsigned>(Pow10[places[i] & 0x7F]);
    return sum % 97 == 1;
}

// 10^place mod 97 for sixteen places below 128: eight look-ups of sixteen
// entries each, kept where the place's high bits pick that table.
__attribute__((target("ssse3"))) inline __m128i Powers(__m128i place)
{
    const __m128i low = _mm_and_si128(place, _mm_set1_epi8(0x0F));
    const __m128i high = _mm_and_si128(_mm_srli_epi16(place, 4), _mm_set1_epi8(0x0F));
    __m128i pow = _mm_setzero_si128();
    for (int k = 0; k < 8; ++k) {
        const __m128i table = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Pow10.data() + 16 * k));
        const __m128i pick = _mm_cmpeq_epi8(high, _mm_set1_epi8(static_cast<char>(k)));
        pow = _mm_or_si128(pow, _mm_and_si128(_mm_shuffle_epi8(table, low), pick));
    }
    return pow;
}

__attribute__((target("ssse3"))) bool Ssse3(std::string_view text)
{
    Arranged a;
    Arrange(text, a);
    __m128i bad = _mm_setzero_si128();
    __m128i sum = _mm_setzero_si128();
    unsigned offset = 0;
    for (std::size_t c = MaxShort / 16; c-- > a.firstChunk;) {
        Decoded d;
        const __m128i place = ChunkPlaces(a, c, d, bad, offset);
        // value (0-35) times power (0-96), pairs added: at most 6,720 a lane.
        const __m128i products = _mm_maddubs_epi16(d.value, Powers(place));
        sum = _mm_add_epi32(sum, _mm_madd_epi16(products, _mm_set1_epi16(1)));
    }
    if (_mm_movemask_epi8(bad))
        return false;
    sum = _mm_add_epi32(sum, _mm_shuffle_epi32(sum, 0x4E));
    sum = _mm_add_epi32(sum, _mm_shuffle_epi32(sum, 0xB1));
    return static_cast<unsigned>(_mm_cvtsi128_si32(sum)) % 97 == 1;
}

__attribute__((target("avx2"))) inline __m256i Between(__m256i v, char low, char high)
{
    return _mm256_and_si256(_mm256_cmpgt_epi8(v, _mm256_set1_epi8(static_cast<char>(low - 1))),
        _mm256_cmpgt_epi8(_mm256_set1_epi8(static_cast<char>(high + 1)), v));
}

// 10^place mod 97 for thirty-two places below 128, as Powers does.
__attribute__((target("avx2"))) inline __m256i Powers256(__m256i place)
{
    const __m256i low = _mm256_and_si256(place, _mm256_set1_epi8(0x0F));
    const __m256i high = _mm256_and_si256(_mm256_srli_epi16(place, 4), _mm256_set1_epi8(0x0F));
    __m256i pow = _mm256_setzero_si256();
    for (int k = 0; k < 8; ++k) {
        const __m256i table
            = _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(Pow10.data() + 16 * k)));
        const __m256i pick = _mm256_cmpeq_epi8(high, _mm256_set1_epi8(static_cast<char>(k)));
        pow = _mm256_or_si256(pow, _mm256_and_si256(_mm256_shuffle_epi8(table, low), pick));
    }
    return pow;
}

// Whether the eight 32-bit sums add up to a remainder of 1.
__attribute__((target("avx2"))) inline bool SumIsOne(__m256i sum)
{
    __m128i s = _mm_add_epi32(_mm256_castsi256_si128(sum), _mm256_extracti128_si256(sum, 1));
    s = _mm_add_epi32(s, _mm_shuffle_epi32(s, 0x4E));
    s = _mm_add_epi32(s, _mm_shuffle_epi32(s, 0xB1));
    return static_cast<unsigned>(_mm_cvtsi128_si32(s)) % 97 == 1;
}

__attribute__((target("avx2"))) bool Avx2(std::string_view text)
{
    Arranged a;
    Arrange(text, a);
    __m256i bad = _mm256_setzero_si256();
    __m256i sum = _mm256_setzero_si256();
    unsigned offset = 0;
    const std::size_t firstHalf = a.firstChunk / 2;
    for (std::size_t h = 2; h-- > firstHalf;) {
        __m256i x = _mm256_load_si256(reinterpret_cast<const __m256i*>(a.at + 32 * h));
        x = _mm256_sub_epi8(x, _mm256_and_si256(Between(x, 'a', 'z'), _mm256_set1_epi8(32)));
        const __m256i letter = Between(x, 'A', 'Z');
        const __m256i digit = Between(x, '0', '9');
        bad = _mm256_or_si256(bad, _mm256_andnot_si256(_mm256_or_si256(letter, digit), _mm256_set1_epi8(-1)));
        const __m256i value
            = _mm256_sub_epi8(_mm256_sub_epi8(x, _mm256_set1_epi8('0')), _mm256_and_si256(letter, _mm256_set1_epi8(7)));
        const __m256i width = _mm256_sub_epi8(_mm256_set1_epi8(1), letter);
        // Running sums within each 128-bit lane, then the high lane's total
        // added to the low lane, which lies to its left.
        __m256i sums = width;
        sums = _mm256_add_epi8(sums, _mm256_bsrli_epi128(sums, 1));
        sums = _mm256_add_epi8(sums, _mm256_bsrli_epi128(sums, 2));
        sums = _mm256_add_epi8(sums, _mm256_bsrli_epi128(sums, 4));
        sums = _mm256_add_epi8(sums, _mm256_bsrli_epi128(sums, 8));
        const unsigned lowTotal = static_cast<unsigned>(_mm256_extract_epi8(sums, 0)) & 0xFFu;
        const unsigned highTotal = static_cast<unsigned>(_mm256_extract_epi8(sums, 16)) & 0xFFu;
        const __m256i lanes = _mm256_set_m128i(
            _mm_set1_epi8(static_cast<char>(offset)), _mm_set1_epi8(static_cast<char>(offset + highTotal)));
        const __m256i place = _mm256_add_epi8(_mm256_sub_epi8(sums, width), lanes);
        offset += lowTotal + highTotal;

        const __m256i products = _mm256_maddubs_epi16(value, Powers256(place));
        sum = _mm256_add_epi32(sum, _mm256_madd_epi16(products, _mm256_set1_epi16(1)));
    }
    if (_mm256_movemask_epi8(bad))
        return false;
    return SumIsOne(sum);
}

// Texts of 16 to 32 characters, the length of almost every IBAN, straight
// from two loads that stay within the text (TextVector.h).

using TextVector::Lanes;
using TextVector::TailShuffles;

// AVX2: classified by nibbles, then folded (TextVector::FoldIsOne). Shaped:
// two letters and two digits first, as an IBAN has them.
template <bool Shaped> __attribute__((target("avx2,popcnt"))) bool Avx2Short(std::string_view text)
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

// AVX-512BW: rearranged and right-aligned by the load, then classified and
// folded (TextVector::FoldRightIsOne).
template <bool Shaped> __attribute__((target("avx2,popcnt,avx512bw,avx512vl"))) bool Avx512Short(std::string_view text)
{
    using namespace TextVector;
    const FoldConstants* k = FoldTable();
    const __m256i x = LoadRearranged(k, text);
    const __m256i high = HighNibbles(k, x);
    const __m256i low = LowNibbles(k, x);
    __m256i classes = Classes(k, high, low);
    if constexpr (Shaped)
        classes = _mm256_and_si256(classes, Constant(k->rearrangedShape));
    const __m256i bad = _mm256_cmpeq_epi8(classes, _mm256_setzero_si256());
    if (!_mm256_testz_si256(bad, bad))
        return false;
    return FoldRightIsOne(k, high, low);
}

// SSSE3: the text stays in its own order; the place of the first four
// characters, which the rearranged text puts last, is corrected instead: a
// character past the fourth has the first four's widths to its right as
// well, one of the first four has none of the rest.
__attribute__((target("ssse3"))) bool Ssse3Short(std::string_view text)
{
    const int n = static_cast<int>(text.size());
    const __m128i lanes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Lanes.data()));
    const __m128i halves[2] = {_mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data())),
        _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + n - 16)),
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(TailShuffles[static_cast<std::size_t>(n)].data())))};
    const __m128i pads[2] = {_mm_setzero_si128(),
        _mm_cmpgt_epi8(_mm_add_epi8(lanes, _mm_set1_epi8(16)), _mm_set1_epi8(static_cast<char>(n - 1)))};
    Decoded d[2];
    __m128i sums[2];
    for (int h = 0; h < 2; ++h) {
        d[h] = Decode(halves[h]);
        if (_mm_movemask_epi8(_mm_andnot_si128(pads[h], d[h].bad)))
            return false;
        d[h].value = _mm_andnot_si128(pads[h], d[h].value);
        d[h].width = _mm_andnot_si128(pads[h], d[h].width);
        sums[h] = SuffixSums(d[h].width);
    }
    const int highTotal = _mm_cvtsi128_si32(sums[1]) & 0xFF;
    const __m128i right[2]
        = {_mm_add_epi8(_mm_sub_epi8(sums[0], d[0].width), _mm_set1_epi8(static_cast<char>(highTotal))),
            _mm_sub_epi8(sums[1], d[1].width)};
    const int total = (_mm_cvtsi128_si32(sums[0]) & 0xFF) + highTotal;
    const int rest = (_mm_cvtsi128_si32(right[0]) >> 24) & 0xFF;
    const int first = total - rest;
    const __m128i firstFour = _mm_cmpgt_epi8(_mm_set1_epi8(4), lanes);
    const __m128i correction = _mm_or_si128(_mm_and_si128(firstFour, _mm_set1_epi8(static_cast<char>(-rest))),
        _mm_andnot_si128(firstFour, _mm_set1_epi8(static_cast<char>(first))));
    __m128i sum = _mm_setzero_si128();
    for (int h = 0; h < 2; ++h) {
        const __m128i place = _mm_add_epi8(right[h], h == 0 ? correction : _mm_set1_epi8(static_cast<char>(first)));
        sum = _mm_add_epi32(sum, _mm_madd_epi16(_mm_maddubs_epi16(d[h].value, Powers(place)), _mm_set1_epi16(1)));
    }
    sum = _mm_add_epi32(sum, _mm_shuffle_epi32(sum, 0x4E));
    sum = _mm_add_epi32(sum, _mm_shuffle_epi32(sum, 0xB1));
    return static_cast<unsigned>(_mm_cvtsi128_si32(sum)) % 97 == 1;
}

#endif

} // namespace

bool Runs(Path path) noexcept
{
#ifdef RARERADA_X86_SIMD
    // The features are read by a constructor of the runtime's, which may not
    // have run yet when a static of ours is built.
    __builtin_cpu_init();
#endif
    switch (path) {
    case Path::Scalar:
        return true;
#ifdef RARERADA_X86_SIMD
    case Path::Sse2:
        return true;
    case Path::Ssse3:
        return __builtin_cpu_supports("ssse3");
    case Path::Avx2:
        // The fold counts letters with popcnt, which every AVX2 processor
        // has, but which has a feature bit of its own.
        return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt");
    case Path::Avx512:
        return Runs(Path::Avx2) && __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vl");
#else
    default:
        return false;
#endif
    }
    return false;
}

Path Fastest() noexcept
{
    // SSE2 alone has no byte shuffle for the powers and measures slower than
    // the scalar path (bench_bkutils, RemainderByPath): it is kept, and
    // tested, but not chosen.
    static const Path fastest = [] {
        for (const Path p : {Path::Avx512, Path::Avx2, Path::Ssse3})
            if (Runs(p))
                return p;
        return Path::Scalar;
    }();
    return fastest;
}

int Remainder(std::string_view text) noexcept
{
    std::uint64_t r = 0;
    const char* p = text.data();
    if (text.size() < 4 || !Carry(p + 4, p + text.size(), r) || !Carry(p, p + 4, r))
        return -1;
    return static_cast<int>(r);
}

namespace {

using Check = bool (*)(std::string_view);

// Two letters of either case, then two digits: how an IBAN begins.
bool ShapeHolds(std::string_view text)
{
    const auto letter = [](char c) { return Values[Byte(c)] >= 10; };
    const auto digit = [](char c) { return static_cast<unsigned>(Values[Byte(c)]) <= 9; };
    return letter(text[0]) && letter(text[1]) && digit(text[2]) && digit(text[3]);
}

template <Check Remainder> bool ShapedThen(std::string_view text)
{
    return ShapeHolds(text) && Remainder(text);
}

// Path's check of texts of 16 to 32 characters, shaped as an IBAN or not.
template <bool Shaped> Check ShortPath(Path path) noexcept
{
    switch (path) {
#ifdef RARERADA_X86_SIMD
    case Path::Avx512:
        return Avx512Short<Shaped>;
    case Path::Avx2:
        return Avx2Short<Shaped>;
    case Path::Ssse3:
        return Shaped ? ShapedThen<Ssse3Short> : Ssse3Short;
    case Path::Sse2:
        return Shaped ? ShapedThen<Sse2> : Sse2;
#endif
    default:
        return Shaped ? ShapedThen<Scalar> : Scalar;
    }
}

template <bool Shaped> bool FirstShort(std::string_view text);

// The paths Fastest() stands for, for texts of 16 to 32 characters: looked
// up at the first call, which puts them here, so that every later check
// costs one indirect call, not a guard, a switch and a second call.
// Constant-initialised, so a check made while other files' statics are
// built finds them set.
constinit std::atomic<Check> shortPath {FirstShort<false>};

} // namespace

namespace Detail {
constinit std::atomic<ShortCheck> shortIbanPath {FirstShort<true>};
} // namespace Detail

namespace {

template <bool Shaped> bool FirstShort(std::string_view text)
{
    const Check path = ShortPath<Shaped>(Fastest());
    (Shaped ? Detail::shortIbanPath : shortPath).store(path, std::memory_order_relaxed);
    return path(text);
}

} // namespace

bool RemainderIsOne(std::string_view text) noexcept
{
    const std::size_t n = text.size();
    if (n - 16 <= 32 - 16)
        return shortPath.load(std::memory_order_relaxed)(text);
    return RemainderIsOne(text, Fastest());
}

bool Detail::LongIbanIsOne(std::string_view text) noexcept
{
    return IbanIsOne(text, Fastest());
}

bool IbanIsOne(std::string_view text, Path path) noexcept
{
    const std::size_t n = text.size();
    if (n - 16 <= 32 - 16)
        return ShortPath<true>(path)(text);
    return n >= 4 && ShapeHolds(text) && RemainderIsOne(text, path);
}

bool RemainderIsOne(std::string_view text, Path path) noexcept
{
    const std::size_t n = text.size();
    if (n > MaxShort)
        return Remainder(text) == 1;
    if (n - 16 <= 32 - 16)
        return ShortPath<false>(path)(text);
    switch (path) {
#ifdef RARERADA_X86_SIMD
    case Path::Sse2:
        return Sse2(text);
    case Path::Ssse3:
        return Ssse3(text);
    case Path::Avx2:
    case Path::Avx512:
        return Avx2(text);
#endif
    default:
        return Scalar(text);
    }
}

} // namespace BkUtils::Mod97
