#include "CinSum.h"

#include "BkUtils.h"
#include "Mod97.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <initializer_list>

#if defined(__x86_64__) && defined(__SSE2__) && !defined(RARERADA_NO_SIMD)
#define RARERADA_X86_SIMD 1
#include "TextVector.h"
#endif

namespace BkUtils::CinSum {
namespace {

// What one byte adds to the sum at an even position of the BBAN (2, 4 ...
// 22: the table) and at an odd one (3, 5 ... 23: its own value). A byte that
// is not allowed adds so much below zero that no valid rest can make the sum
// positive again: the checks then cost one comparison at the end, not a
// branch per character.
constexpr int Refused = -1024;

struct Weights {
    std::array<std::int16_t, 256> even {};
    std::array<std::int16_t, 256> odd {};
};

constexpr Weights MakeWeights(bool capitalsAllowed)
{
    Weights w;
    for (int b = 0; b < 256; ++b) {
        const char c = static_cast<char>(b);
        const bool allowed = IsDigit(c) || (capitalsAllowed && IsCapital(c));
        const int v = CharValue(c);
        w.even[static_cast<std::size_t>(b)]
            = static_cast<std::int16_t>(allowed ? CinOddTable[static_cast<std::size_t>(v)] : Refused);
        w.odd[static_cast<std::size_t>(b)] = static_cast<std::int16_t>(allowed ? v : Refused);
    }
    return w;
}

constexpr Weights DigitWeights = MakeWeights(false);
constexpr Weights AccountWeights = MakeWeights(true);

constexpr std::size_t Byte(char c)
{
    return static_cast<unsigned char>(c);
}

int ScalarSum(const char* p, std::size_t n, const Weights& w)
{
    int sum = 0;
    for (std::size_t i = 0; i < n; i += 2)
        sum += w.even[Byte(p[i])] + w.odd[Byte(p[i + 1])];
    return sum;
}

int ScalarBody(const char* body)
{
    const int sum = ScalarSum(body, 10, DigitWeights) + ScalarSum(body + 10, AccountLength, AccountWeights);
    return sum < 0 ? -1 : sum;
}

int ScalarAccount(const char* account)
{
    const int sum = ScalarSum(account, AccountLength, AccountWeights);
    return sum < 0 ? -1 : sum;
}

#ifdef RARERADA_X86_SIMD

// Lane masks for sixteen characters: which take the table (the even
// positions of the BBAN), which may be capitals, which count at all.
struct Lanes {
    alignas(16) std::int8_t table[16];
    alignas(16) std::int8_t capitals[16];
    alignas(16) std::int8_t counted[16];
};

struct alignas(32) SumConstants {
    alignas(16) std::int8_t low[16]; // CinOddTable[0-15]
    alignas(16) std::int8_t high[16]; // CinOddTable[16-25]
    // The body's first sixteen characters (positions 2-17), its last six
    // (18-23) at the end of a load of its last sixteen, and an account's
    // twelve (12-23) at the start of sixteen bytes.
    Lanes bodyFirst, bodyLast, account;
    // For the 256-bit path: both halves of the body's lanes, the tables in
    // each half, and the byte constants.
    struct {
        alignas(32) std::int8_t table[32];
        alignas(32) std::int8_t capitals[32];
        alignas(32) std::int8_t counted[32];
    } body;
    alignas(32) std::int8_t low2[32];
    alignas(32) std::int8_t high2[32];
    alignas(32) std::int8_t zeros[32]; // "0"
    alignas(32) std::int8_t capitalAs[32]; // "A"
    alignas(32) std::int8_t nines[32];
    alignas(32) std::int8_t twentyFives[32];
    alignas(32) std::int8_t pushes[32]; // 0x70
    alignas(32) std::int8_t sixteens[32];
};

constexpr Lanes MakeLanes(int firstPosition, int firstCounted, int lastCounted)
{
    Lanes l {};
    for (int i = 0; i < 16; ++i) {
        const int position = firstPosition + i; // in the BBAN, from 1
        const bool counted = i >= firstCounted && i <= lastCounted;
        l.table[i] = static_cast<std::int8_t>(counted && position % 2 == 0 ? -1 : 0);
        l.capitals[i] = static_cast<std::int8_t>(counted && position >= 12 ? -1 : 0);
        l.counted[i] = static_cast<std::int8_t>(counted ? -1 : 0);
    }
    return l;
}

constexpr SumConstants MakeSumConstants()
{
    SumConstants k {};
    for (std::size_t i = 0; i < 16; ++i) {
        k.low[i] = static_cast<std::int8_t>(CinOddTable[i]);
        k.high[i] = static_cast<std::int8_t>(i + 16 < CinOddTable.size() ? CinOddTable[i + 16] : 0);
    }
    k.bodyFirst = MakeLanes(2, 0, 15);
    k.bodyLast = MakeLanes(8, 10, 15); // a load of the body from its seventh character
    k.account = MakeLanes(12, 0, 11);
    for (int i = 0; i < 16; ++i) {
        for (const int h : {0, 1}) {
            const Lanes& l = h == 0 ? k.bodyFirst : k.bodyLast;
            k.body.table[16 * h + i] = l.table[i];
            k.body.capitals[16 * h + i] = l.capitals[i];
            k.body.counted[16 * h + i] = l.counted[i];
            k.low2[16 * h + i] = k.low[i];
            k.high2[16 * h + i] = k.high[i];
        }
    }
    for (int i = 0; i < 32; ++i) {
        k.zeros[i] = '0';
        k.capitalAs[i] = 'A';
        k.nines[i] = 9;
        k.twentyFives[i] = 25;
        k.pushes[i] = 0x70;
        k.sixteens[i] = 16;
    }
    return k;
}

alignas(64) constexpr SumConstants Constants = MakeSumConstants();

inline const SumConstants* ConstantTable()
{
    return TextVector::Hidden(Constants);
}

__attribute__((target("ssse3"))) inline __m128i Load(const std::int8_t* p)
{
    return _mm_load_si128(reinterpret_cast<const __m128i*>(p));
}

// The weights of sixteen characters, and in bad all ones where a counted
// character is not allowed.
__attribute__((target("ssse3"))) inline __m128i Weigh(
    __m128i x, const Lanes& lanes, const SumConstants& k, __m128i& bad)
{
    // Unsigned, past "0" and past "A": the smaller is the value for both a
    // digit (a byte below "A" wraps around to the top) and a capital.
    const __m128i fromZero = _mm_sub_epi8(x, _mm_set1_epi8('0'));
    const __m128i fromA = _mm_sub_epi8(x, _mm_set1_epi8('A'));
    const __m128i digit = _mm_cmpeq_epi8(_mm_min_epu8(fromZero, _mm_set1_epi8(9)), fromZero);
    const __m128i capital = _mm_cmpeq_epi8(_mm_min_epu8(fromA, _mm_set1_epi8(25)), fromA);
    const __m128i value = _mm_min_epu8(fromZero, fromA);
    const __m128i allowed = _mm_or_si128(digit, _mm_and_si128(capital, Load(lanes.capitals)));
    bad = _mm_or_si128(bad, _mm_andnot_si128(allowed, Load(lanes.counted)));
    // pshufb gives 0 for an index with its top bit set: values 0-15 index
    // the first table (and past it, pushed to the top), 16-25 the second.
    const __m128i looked = _mm_or_si128(_mm_shuffle_epi8(Load(k.low), _mm_adds_epu8(value, _mm_set1_epi8(0x70))),
        _mm_shuffle_epi8(Load(k.high), _mm_sub_epi8(value, _mm_set1_epi8(16))));
    const __m128i table = Load(lanes.table);
    const __m128i weight = _mm_or_si128(_mm_and_si128(table, looked), _mm_andnot_si128(table, value));
    return _mm_and_si128(weight, Load(lanes.counted));
}

// Chosen, not branched on: lists bring refused characters at random, and a
// mispredicted branch would cost more than the sum.
__attribute__((target("ssse3"))) inline int Total(__m128i weights, __m128i bad)
{
    const __m128i sums = _mm_sad_epu8(weights, _mm_setzero_si128());
    const int sum = _mm_cvtsi128_si32(_mm_add_epi64(sums, _mm_unpackhi_epi64(sums, sums)));
    return _mm_movemask_epi8(bad) ? -1 : sum;
}

__attribute__((target("ssse3"))) int Ssse3Body(const char* body)
{
    const SumConstants& k = *ConstantTable();
    __m128i bad = _mm_setzero_si128();
    const __m128i first = Weigh(_mm_loadu_si128(reinterpret_cast<const __m128i*>(body)), k.bodyFirst, k, bad);
    const __m128i last = Weigh(_mm_loadu_si128(reinterpret_cast<const __m128i*>(body + 6)), k.bodyLast, k, bad);
    return Total(_mm_add_epi8(first, last), bad);
}

__attribute__((target("avx2"))) inline __m256i wide(const std::int8_t* p)
{
    return _mm256_load_si256(reinterpret_cast<const __m256i*>(p));
}

// The same in one 256-bit vector: the body's first sixteen characters in the
// low half, the load of its last sixteen in the high half.
__attribute__((target("avx2"))) int Avx2Body(const char* body)
{
    const SumConstants& k = *ConstantTable();
    const __m256i x
        = _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(body))),
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(body + 6)), 1);
    const __m256i fromZero = _mm256_sub_epi8(x, wide(k.zeros));
    const __m256i fromA = _mm256_sub_epi8(x, wide(k.capitalAs));
    const __m256i digit = _mm256_cmpeq_epi8(_mm256_min_epu8(fromZero, wide(k.nines)), fromZero);
    const __m256i capital = _mm256_cmpeq_epi8(_mm256_min_epu8(fromA, wide(k.twentyFives)), fromA);
    const __m256i value = _mm256_min_epu8(fromZero, fromA);
    const __m256i allowed = _mm256_or_si256(digit, _mm256_and_si256(capital, wide(k.body.capitals)));
    const __m256i bad = _mm256_andnot_si256(allowed, wide(k.body.counted));
    const __m256i looked = _mm256_or_si256(_mm256_shuffle_epi8(wide(k.low2), _mm256_adds_epu8(value, wide(k.pushes))),
        _mm256_shuffle_epi8(wide(k.high2), _mm256_sub_epi8(value, wide(k.sixteens))));
    const __m256i table = wide(k.body.table);
    const __m256i weight = _mm256_and_si256(
        _mm256_or_si256(_mm256_and_si256(table, looked), _mm256_andnot_si256(table, value)), wide(k.body.counted));
    const __m256i sums = _mm256_sad_epu8(weight, _mm256_setzero_si256());
    const __m128i half = _mm_add_epi64(_mm256_castsi256_si128(sums), _mm256_extracti128_si256(sums, 1));
    const int sum = _mm_cvtsi128_si32(_mm_add_epi64(half, _mm_unpackhi_epi64(half, half)));
    return _mm256_testz_si256(bad, bad) ? sum : -1; // chosen, as in Total
}

__attribute__((target("ssse3"))) inline int Account128(const char* account)
{
    // Twelve bytes may be all there is: read as eight and four, not past
    // them, and not through a copy, whose stores a sixteen-byte load would
    // wait for.
    std::uint32_t last;
    std::memcpy(&last, account + 8, sizeof last);
    const __m128i x = _mm_unpacklo_epi64(
        _mm_loadl_epi64(reinterpret_cast<const __m128i*>(account)), _mm_cvtsi32_si128(static_cast<int>(last)));
    const SumConstants& k = *ConstantTable();
    __m128i bad = _mm_setzero_si128();
    const __m128i weights = Weigh(x, k.account, k, bad);
    return Total(weights, bad);
}

__attribute__((target("ssse3"))) int Ssse3Account(const char* account)
{
    return Account128(account);
}

// The same instructions in their three-operand AVX encoding, which saves the
// register copies of the SSE one.
__attribute__((target("avx2"))) int Avx2Account(const char* account)
{
    return Account128(account);
}

#endif

using Sum = int (*)(const char*);

// Each path's two functions.
struct Functions {
    Sum body;
    Sum account;
};

Functions Of(Path path) noexcept
{
#ifdef RARERADA_X86_SIMD
    if (path == Path::Avx2)
        return {Avx2Body, Avx2Account};
    if (path == Path::Ssse3)
        return {Ssse3Body, Ssse3Account};
#endif
    (void)path;
    return {ScalarBody, ScalarAccount};
}

Functions Fastest() noexcept
{
    for (const Path p : {Path::Avx2, Path::Ssse3})
        if (Runs(p))
            return Of(p);
    return Of(Path::Scalar);
}

int FirstBody(const char* body);
int FirstAccount(const char* account);

// The fastest paths, looked up at the first call, which puts them here:
// every later sum costs one indirect call. Constant-initialised, so a sum
// taken while other files' statics are built finds them set.
constinit std::atomic<Sum> bodyPath {FirstBody};
constinit std::atomic<Sum> accountPath {FirstAccount};

int FirstBody(const char* body)
{
    const Sum path = Fastest().body;
    bodyPath.store(path, std::memory_order_relaxed);
    return path(body);
}

int FirstAccount(const char* account)
{
    const Sum path = Fastest().account;
    accountPath.store(path, std::memory_order_relaxed);
    return path(account);
}

} // namespace

bool Runs(Path path) noexcept
{
    // The same processor features as the remainder's paths.
    switch (path) {
    case Path::Scalar:
        return true;
    case Path::Ssse3:
        return Mod97::Runs(Mod97::Path::Ssse3);
    case Path::Avx2:
        return Mod97::Runs(Mod97::Path::Avx2);
    }
    return false;
}

int Body(const char* body, Path path) noexcept
{
    return Of(path).body(body);
}

int Body(const char* body) noexcept
{
    return bodyPath.load(std::memory_order_relaxed)(body);
}

int Account(const char* account, Path path) noexcept
{
    return Of(path).account(account);
}

int Account(const char* account) noexcept
{
    return accountPath.load(std::memory_order_relaxed)(account);
}

} // namespace BkUtils::CinSum
