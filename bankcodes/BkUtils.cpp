#include "BkUtils.h"

#include "CodeIndex.h"
#include "Cpu.h"
#include "Mod97.h"

#include <cstdint>
#include <cstring>

#if defined(__x86_64__) && !defined(RARERADA_NO_SIMD)
#define RARERADA_AVX2_BUILT 1
#include <immintrin.h>
#endif

namespace BkUtils {
namespace {

constexpr int MaxBankCode = 99999;

// What one byte adds to the CIN sum at an even position of the BBAN (2, 4
// ... 22: the table) and at an odd one (3, 5 ... 23: its own value). A byte
// that is not allowed there adds so much below zero that no valid rest can
// make the sum positive again: the check is one comparison at the end, not a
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

// ABI and CAB are digits only; the account may hold capitals.
constexpr Weights CodeWeights = MakeWeights(false);
constexpr Weights AccountWeights = MakeWeights(true);

constexpr std::size_t Byte(char c)
{
    return static_cast<unsigned char>(c);
}

constexpr int PairSum(const char* p, std::size_t n, const Weights& w)
{
    int sum = 0;
    for (std::size_t i = 0; i < n; i += 2)
        sum += w.even[Byte(p[i])] + w.odd[Byte(p[i + 1])];
    return sum;
}

constexpr std::size_t CodesLength = BbanLength - 1 - AccountLength;

#ifdef RARERADA_AVX2_BUILT

// The body's sum in one 256-bit vector: its first sixteen characters
// (positions 2-17 of the BBAN) in the low half, a load of its last sixteen
// (8-23) in the high half, of which the last six count. Twice as fast as
// PortableBodySum on bench_bkutils' CheckBBAN mix (4.6 against 9.3 ns).
struct alignas(32) BodyConstants {
    alignas(32) std::int8_t table[32]; // all ones where CinOddTable weighs the character
    alignas(32) std::int8_t capitals[32]; // where the account allows a capital
    alignas(32) std::int8_t counted[32]; // where a character of the body is
    alignas(32) std::int8_t accountCounted[32]; // where its account is
    alignas(32) std::int8_t low[32]; // CinOddTable[0-15], in each half
    alignas(32) std::int8_t high[32]; // CinOddTable[16-25], in each half
    alignas(32) std::int8_t zeros[32]; // "0"
    alignas(32) std::int8_t capitalAs[32]; // "A"
    alignas(32) std::int8_t nines[32];
    alignas(32) std::int8_t twentyFives[32];
    alignas(32) std::int8_t pushes[32]; // 0x70
    alignas(32) std::int8_t sixteens[32];
};

constexpr BodyConstants MakeBodyConstants()
{
    BodyConstants k {};
    for (int i = 0; i < 32; ++i) {
        const int half = i / 16, lane = i % 16;
        const int position = (half == 0 ? 2 : 8) + lane; // in the BBAN, from 1
        const bool counted = half == 0 || lane >= 10;
        k.table[i] = static_cast<std::int8_t>(position % 2 == 0 ? -1 : 0);
        k.capitals[i] = static_cast<std::int8_t>(position >= 12 ? -1 : 0);
        k.counted[i] = static_cast<std::int8_t>(counted ? -1 : 0);
        k.accountCounted[i] = static_cast<std::int8_t>(half == 1 && lane >= 4 ? -1 : 0);
        k.low[i] = static_cast<std::int8_t>(CinOddTable[static_cast<std::size_t>(lane)]);
        k.high[i] = static_cast<std::int8_t>(lane + 16 < 26 ? CinOddTable[static_cast<std::size_t>(lane + 16)] : 0);
        k.zeros[i] = '0';
        k.capitalAs[i] = 'A';
        k.nines[i] = 9;
        k.twentyFives[i] = 25;
        k.pushes[i] = 0x70;
        k.sixteens[i] = 16;
    }
    return k;
}

alignas(64) constexpr BodyConstants BodyBytes = MakeBodyConstants();

__attribute__((target("avx2"))) inline __m256i Constant(const std::int8_t* p)
{
    return _mm256_load_si256(reinterpret_cast<const __m256i*>(p));
}

// The weighted sum of the characters of x that counted marks, or -1 when
// one of them is not allowed where it stands; Tested false: of characters
// already known to be allowed, which are not tested again.
template <bool Tested = true> __attribute__((target("avx2"))) inline int Avx2Sum(__m256i x, const std::int8_t* counted)
{
    // The constants loaded from the table, behind an address the optimiser
    // cannot see through: as set1 it builds each in a general register and
    // broadcasts it, six times (CheckBBAN's mix, bench_bkutils: 4.8 ns so,
    // 3.6 ns from the table).
    const BodyConstants* constants = &BodyBytes;
    asm("" : "+r"(constants));
    const BodyConstants& k = *constants;
    // Unsigned, past "0" and past "A": the smaller is the value for both a
    // digit (a byte below "A" wraps around to the top) and a capital.
    const __m256i fromZero = _mm256_sub_epi8(x, Constant(k.zeros));
    const __m256i fromA = _mm256_sub_epi8(x, Constant(k.capitalAs));
    const __m256i value = _mm256_min_epu8(fromZero, fromA);
    // pshufb gives 0 for an index with its top bit set: values 0-15 index
    // the first table (and past it, pushed to the top), 16-25 the second.
    const __m256i looked
        = _mm256_or_si256(_mm256_shuffle_epi8(Constant(k.low), _mm256_adds_epu8(value, Constant(k.pushes))),
            _mm256_shuffle_epi8(Constant(k.high), _mm256_sub_epi8(value, Constant(k.sixteens))));
    const __m256i table = Constant(k.table);
    const __m256i weight = _mm256_and_si256(
        _mm256_or_si256(_mm256_and_si256(table, looked), _mm256_andnot_si256(table, value)), Constant(counted));
    const __m256i sums = _mm256_sad_epu8(weight, _mm256_setzero_si256());
    const __m128i half = _mm_add_epi64(_mm256_castsi256_si128(sums), _mm256_extracti128_si256(sums, 1));
    const int sum = _mm_cvtsi128_si32(_mm_add_epi64(half, _mm_unpackhi_epi64(half, half)));
    if constexpr (!Tested)
        return sum;
    const __m256i digit = _mm256_cmpeq_epi8(_mm256_min_epu8(fromZero, Constant(k.nines)), fromZero);
    const __m256i capital = _mm256_cmpeq_epi8(_mm256_min_epu8(fromA, Constant(k.twentyFives)), fromA);
    const __m256i allowed = _mm256_or_si256(digit, _mm256_and_si256(capital, Constant(k.capitals)));
    const __m256i bad = _mm256_andnot_si256(allowed, Constant(counted));
    return _mm256_testz_si256(bad, bad) ? sum : -1;
}

template <bool Tested = true> __attribute__((target("avx2"))) int Avx2BodySum(const char* body)
{
    return Avx2Sum<Tested>(
        _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(body))),
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(body + 6)), 1),
        BodyBytes.counted);
}

// The account alone, where the body's load puts it: positions 12-23 of the
// BBAN, lanes 4-15 of the high half. Twelve bytes may be all there is: read
// as eight and four, not past them (ComputeCIN's mix, bench_bkutils: 6.0 ns
// with the portable sum, 5.4 ns so).
__attribute__((target("avx2"))) int Avx2AccountSum(const char* account)
{
    std::uint32_t last;
    std::memcpy(&last, account + 8, sizeof last);
    const __m128i twelve = _mm_unpacklo_epi64(
        _mm_loadl_epi64(reinterpret_cast<const __m128i*>(account)), _mm_cvtsi32_si128(static_cast<int>(last)));
    return Avx2Sum(
        _mm256_inserti128_si256(_mm256_setzero_si256(), _mm_slli_si128(twelve, 4), 1), BodyBytes.accountCounted);
}

#endif

// Out of line: where the AVX2 path is taken, the portable one kept inline
// lengthened every check's loop (CheckBBAN's mix: 5.1 ns so, 3.9 ns apart).
[[gnu::noinline]] int PortableBodySum(const char* body)
{
    return PairSum(body, CodesLength, CodeWeights) + PairSum(body + CodesLength, AccountLength, AccountWeights);
}

// The weighted sum of a body (ABI, CAB, account: 22 characters from body),
// or a negative number when a character is not allowed where it stands, by
// the path Cpu::Active() names; inline, so that a check makes one call.
// Tested false: of a body whose characters are known to be allowed, which
// the AVX2 form does not test again (the portable form's tables test them
// at no cost).
template <bool Tested = true> [[gnu::always_inline]] inline int BodySum(const char* body)
{
#ifdef RARERADA_AVX2_BUILT
    if (Cpu::UsesAvx2(Cpu::Active()))
        return Avx2BodySum<Tested>(body);
#endif
    return PortableBodySum(body);
}

[[gnu::noinline]] int PortableAccountSum(const char* account)
{
    return PairSum(account, AccountLength, AccountWeights);
}

// The sum of an account's twelve characters alone, as BodySum weighs them.
[[gnu::always_inline]] inline int AccountSum(const char* account)
{
#ifdef RARERADA_AVX2_BUILT
    if (Cpu::UsesAvx2(Cpu::Active()))
        return Avx2AccountSum(account);
#endif
    return PortableAccountSum(account);
}

// What ABI and CAB given as numbers add to the same sum, looked up by each
// code's first three digits and by its last two: two look-ups and one
// division a code, instead of five digits written out one division after
// the other. Built from CodeWeights, by PairSum over the codes written out.
struct CodeSums {
    std::array<std::int16_t, 1000> abiHigh {}, cabHigh {};
    std::array<std::int16_t, 100> abiLow {}, cabLow {};
};

constexpr CodeSums MakeCodeSums()
{
    // What count digits of value add at positions from on of the body, as
    // PairSum weighs them (even positions by the table, odd ones by value).
    const auto part = [](int value, std::size_t from, std::size_t count) {
        int sum = 0;
        for (std::size_t i = from + count; i-- > from; value /= 10) {
            const std::size_t digit = Byte(static_cast<char>('0' + value % 10));
            sum += i % 2 == 0 ? CodeWeights.even[digit] : CodeWeights.odd[digit];
        }
        return static_cast<std::int16_t>(sum);
    };
    CodeSums t;
    for (int h = 0; h < 1000; ++h) {
        t.abiHigh[static_cast<std::size_t>(h)] = part(h, 0, 3);
        t.cabHigh[static_cast<std::size_t>(h)] = part(h, 5, 3);
    }
    for (int l = 0; l < 100; ++l) {
        t.abiLow[static_cast<std::size_t>(l)] = part(l, 3, 2);
        t.cabLow[static_cast<std::size_t>(l)] = part(l, 8, 2);
    }
    return t;
}

constexpr CodeSums Codes = MakeCodeSums();

// The CIN letter of each weighted sum of a body, shifted by one so that a
// refused body (any negative sum, taken as -1) gives '\0'. A body's sum is
// at most 22 * 25.
constexpr std::array<char, 2 + 22 * 25> CinLetters = [] {
    std::array<char, 2 + 22 * 25> t {};
    for (std::size_t i = 1; i < t.size(); ++i)
        t[i] = static_cast<char>('A' + (i - 1) % 26);
    return t;
}();

char Letter(int sum)
{
    return CinLetters[static_cast<std::size_t>((sum < 0 ? -1 : sum) + 1)];
}

// IbanLengthTable's length for each country code, 0 for a code it lacks (no
// text of length 0 has one).
constexpr auto IbanLengthByCode = CodeIndex::Build<std::uint8_t>(
    IbanLengthTable, std::uint8_t {0}, [](const IbanLength& row) { return row.country; },
    [](const IbanLength& row, std::size_t) { return static_cast<std::uint8_t>(row.length); });

// Out of line and cold: a check that warns is rare.
[[gnu::noinline, gnu::cold]] void Warn(const std::function<void(const std::string&)>& warn)
{
    warn(std::string(IbanWarning));
}

// Digits and letters of either case, the characters CheckIBAN allows.
constexpr std::array<bool, 256> Alphanumeric = [] {
    std::array<bool, 256> t {};
    for (int b = 0; b < 256; ++b)
        t[static_cast<std::size_t>(b)] = IsDigit(static_cast<char>(b)) || IsCapital(Upper(static_cast<char>(b)));
    return t;
}();

// The rule a refused text breaks, for JudgeWindowIban: the same tests in
// their order, one at a time. Apart: the verdict's common case needs none
// of it.
[[gnu::noinline]] WindowIbanFault RefusedFor(std::string_view iban, std::size_t& position)
{
    const auto letter = [](char c) { return IsCapital(Upper(c)); };
    if (iban.empty())
        return WindowIbanFault::Empty;
    if (iban.size() < 4)
        return WindowIbanFault::TooShort;
    if (!letter(iban[0]) || !letter(iban[1]))
        return WindowIbanFault::NotACountry;
    if (!IsDigit(iban[2]) || !IsDigit(iban[3]))
        return WindowIbanFault::NotDigits;
    std::size_t i = 4;
    while (i < iban.size() && Alphanumeric[Byte(iban[i])])
        ++i;
    if (i < iban.size()) {
        position = i + 1;
        return iban[i] == ' ' ? WindowIbanFault::Space : WindowIbanFault::Character;
    }
    const int check = (iban[2] - '0') * 10 + (iban[3] - '0');
    return Mod97::CheckDigitsInRange(check) ? WindowIbanFault::CheckDigits : WindowIbanFault::CheckDigitRange;
}

inline bool InLengthTable(std::string_view iban)
{
    if (iban.size() < 4)
        return false; // no row has a length below 4
    const std::size_t slot = CodeIndex::FoldedSlot(iban[0], iban[1]);
    return slot < CodeIndex::Slots && IbanLengthByCode[slot] == iban.size();
}

// CheckIBAN's verdict. 00, 01 and 99 are never issued: they are the
// aliases of 97, 98 and 02 and would let a mistyped check digit through.
// Computed whatever the two characters are, since the letters and digits
// are tested with the remainder, in one pass; what they give for other
// bytes does not count. The remainder runs over the whole text from
// position 5, then the first four characters, so nothing past position 103
// escapes it.
inline bool Passes(std::string_view iban)
{
    if (iban.size() < 4)
        return false;
    const unsigned check = static_cast<unsigned>(iban[2] - '0') * 10u + static_cast<unsigned>(iban[3] - '0');
    return (check - 2u <= 96u) & Mod97::IbanIsOne(iban);
}

} // namespace

bool IbanInLengthTable(std::string_view iban) noexcept
{
    return InLengthTable(iban);
}

char CinLetter(std::string_view body) noexcept
{
    if (body.size() != BbanLength - 1)
        return '\0';
    return Letter(BodySum(body.data()));
}

char CinLetterOfFittingBody(std::string_view body) noexcept
{
    if (body.size() != BbanLength - 1)
        return '\0';
    return Letter(BodySum<false>(body.data()));
}

std::string ComputeCIN(int abi, int cab, const std::string& account)
{
    // A six-digit code beside an eleven-character account would still make 23
    // characters: it would be the CIN of some other BBAN, so every part is
    // bounded on its own.
    if (abi < 0 || abi > MaxBankCode || cab < 0 || cab > MaxBankCode || account.size() != AccountLength)
        return {};
    const auto a = static_cast<unsigned>(abi), c = static_cast<unsigned>(cab);
    const int codesSum
        = Codes.abiHigh[a / 100] + Codes.abiLow[a % 100] + Codes.cabHigh[c / 100] + Codes.cabLow[c % 100];
    const int accountSum = AccountSum(account.data());
    if (accountSum < 0)
        return {};
    return std::string(1, Letter(codesSum + accountSum));
}

bool CheckBBAN(const std::string& bban)
{
    if (bban.size() != BbanLength)
        return false;
    const bool capital = IsCapital(bban[0]);
    const bool called = Letter(BodySum(bban.data() + 1)) == bban[0];
    return capital & called;
}

WindowIbanVerdict JudgeWindowIban(std::string_view iban) noexcept
{
    WindowIbanVerdict v;
    v.warned = !InLengthTable(iban);
    if (!Passes(iban))
        v.fault = RefusedFor(iban, v.position);
    return v;
}

bool CheckIBAN(const std::string& iban, const std::function<void(const std::string&)>& warn)
{
    // warn is tested first: it is there or not for a whole list, while the
    // table's answer varies from one text to the next.
    if (warn && !InLengthTable(iban))
        Warn(warn);
    return Passes(iban);
}

std::string ItalianIban(int abi, int cab, const std::string& account)
{
    const std::string cin = ComputeCIN(abi, cab, account);
    if (cin.empty())
        return {};
    std::string iban = "IT00" + cin;
    for (const int code : {abi, cab}) {
        const std::size_t at = iban.size();
        iban.append(5, '0');
        for (int c = code, i = 4; i >= 0; --i, c /= 10)
            iban[at + static_cast<std::size_t>(i)] = static_cast<char>('0' + c % 10);
    }
    iban += account;
    // The check digits are 98 minus the remainder of BBAN + "IT00".
    const int check = 98 - Mod97::IbanRemainder(iban);
    iban[2] = static_cast<char>('0' + check / 10);
    iban[3] = static_cast<char>('0' + check % 10);
    return iban;
}

} // namespace BkUtils
