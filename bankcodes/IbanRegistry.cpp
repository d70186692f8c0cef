#include "IbanRegistry.h"

#include "BkUtils.h"
#include "NationalDigits.h"

#include <array>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__) && !defined(RARERADA_NO_SIMD)
#define RARERADA_SSE2 1
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(RARERADA_SSE2)
#define RARERADA_AVX2 1
#include "Mod97.h"
#include "TextVector.h"
#endif

namespace BkUtils {
namespace {

constexpr bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || static_cast<unsigned char>(c) == 0xA0;
}

// The electronic format of text (blanks left out, "a"-"z" upper-cased): its
// first capacity bytes into e; gives how many it has in all. A branch on
// each blank, which the regular groups of the print format let the
// predictor learn, rather than a store whose place waits on the byte before.
std::size_t Electronic(std::string_view text, char* e, std::size_t capacity)
{
    std::size_t n = 0;
    for (const char c : text) {
        if (IsBlank(c))
            continue;
        if (n < capacity)
            e[n] = Upper(c);
        ++n;
    }
    return n;
}

// Each country's BBAN structure spelled out one class a position, parsed
// from the registry notation at compile time: a row whose structure does
// not add up to its length does not build.
struct Classes {
    std::array<CharClass, MaxIbanLength> at {};
    std::size_t size = 0;
};

constexpr Classes Parse(std::string_view bban)
{
    Classes c;
    std::size_t i = 0;
    while (i < bban.size()) {
        std::size_t count = 0;
        while (i < bban.size() && IsDigit(bban[i]))
            count = count * 10 + static_cast<std::size_t>(bban[i++] - '0');
        if (i + 1 >= bban.size() || bban[i] != '!' || count == 0)
            throw "a BBAN structure run is a count, '!' and a class";
        const char k = bban[i + 1];
        if (k != 'n' && k != 'a' && k != 'c')
            throw "a BBAN structure class is n, a or c";
        for (std::size_t j = 0; j < count; ++j) {
            if (c.size >= c.at.size())
                throw "a BBAN structure longer than any IBAN";
            c.at[c.size++] = static_cast<CharClass>(k);
        }
        i += 2;
    }
    return c;
}

constexpr std::size_t Countries = IbanRegistryTable.size();

// Class masks: what a byte is (DigitBit, CapitalBit or neither), and what a
// position allows. A byte fits where the two share a bit, so the class test
// is one AND a character, not a branch on each, which random digits and
// letters would keep mispredicting.
constexpr std::uint8_t DigitBit = 1;
constexpr std::uint8_t CapitalBit = 2;

constexpr std::uint8_t MaskOf(CharClass k)
{
    return k == CharClass::Digit ? DigitBit : k == CharClass::Capital ? CapitalBit : DigitBit | CapitalBit;
}

constexpr CharClass ClassOf(std::uint8_t mask)
{
    return mask == DigitBit ? CharClass::Digit : mask == CapitalBit ? CharClass::Capital : CharClass::DigitOrCapital;
}

constexpr std::array<std::uint8_t, 256> ByteClass = [] {
    std::array<std::uint8_t, 256> t {};
    for (int b = 0; b < 256; ++b)
        t[static_cast<std::size_t>(b)] = static_cast<std::uint8_t>(
            (IsDigit(static_cast<char>(b)) ? DigitBit : 0) | (IsCapital(static_cast<char>(b)) ? CapitalBit : 0));
    return t;
}();

// Each country's class masks for the whole IBAN, country code and check
// digits included, from its structure; the rows are checked on the way.
struct Masks {
    std::array<std::uint8_t, MaxIbanLength> at {};
};
constexpr std::array<Masks, Countries> IbanMasks = [] {
    std::array<Masks, Countries> all {};
    for (std::size_t i = 0; i < Countries; ++i) {
        const IbanCountry& row = IbanRegistryTable[i];
        const Classes bban = Parse(row.bban);
        if (bban.size + 4 != row.length || row.example.size() != row.length)
            throw "a registry row whose structure or example does not have its length";
        if (row.bankTo > bban.size || row.branchTo > bban.size)
            throw "a registry row whose bank or branch lies outside its BBAN";
        if (i > 0 && !(IbanRegistryTable[i - 1].code < row.code))
            throw "the registry table is sorted by code";
        all[i].at[0] = all[i].at[1] = CapitalBit;
        all[i].at[2] = all[i].at[3] = DigitBit;
        for (std::size_t j = 0; j < bban.size; ++j)
            all[i].at[j + 4] = MaskOf(bban.at[j]);
    }
    return all;
}();

// Index of each two-capital code into a table, None for none: one look-up,
// not a search, on every line of a list.
template <typename Entry, typename Table> constexpr std::array<Entry, 26 * 26> IndexOf(const Table& table)
{
    std::array<Entry, 26 * 26> index {};
    for (auto& entry : index)
        entry = static_cast<Entry>(-1);
    for (std::size_t i = 0; i < table.size(); ++i) {
        const std::string_view code = table[i].code;
        if (code.size() != 2 || !IsCapital(code[0]) || !IsCapital(code[1]))
            throw "a country code is two capitals";
        index[static_cast<std::size_t>((code[0] - 'A') * 26 + (code[1] - 'A'))] = static_cast<Entry>(i);
    }
    return index;
}

static_assert(Countries < 0xFF);
constexpr auto RegistryIndex = IndexOf<std::uint8_t>(IbanRegistryTable);
// The ISO table has more rows than a byte can number.
constexpr auto Iso3166Index = IndexOf<std::uint16_t>(Iso3166Table);

constexpr std::size_t Slot(std::string_view code)
{
    return static_cast<std::size_t>((code[0] - 'A') * 26 + (code[1] - 'A'));
}

constexpr bool IsCode(std::string_view code)
{
    return code.size() == 2 && IsCapital(code[0]) && IsCapital(code[1]);
}

// Every registry country is an ISO 3166-1 country (or XK, which the ISO
// table carries too).
constexpr bool RegistryInIso = [] {
    for (const IbanCountry& row : IbanRegistryTable)
        if (Iso3166Index[Slot(row.code)] == 0xFFFF)
            return false;
    return true;
}();
static_assert(RegistryInIso, "every registry country has an ISO 3166-1 code");

#ifdef RARERADA_SSE2

// All ones in the blanks of x, and in its "a"-"z".
inline __m128i Blanks(__m128i x)
{
    return _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(x, _mm_set1_epi8(' ')), _mm_cmpeq_epi8(x, _mm_set1_epi8('\t'))),
        _mm_cmpeq_epi8(x, _mm_set1_epi8(static_cast<char>(0xA0))));
}
inline __m128i Lower(__m128i x)
{
    return _mm_and_si128(_mm_cmpgt_epi8(x, _mm_set1_epi8('a' - 1)), _mm_cmplt_epi8(x, _mm_set1_epi8('z' + 1)));
}

// Texts of 16 to 32 bytes, the length of almost every IBAN, sixteen bytes at
// a time: two loads that stay within the text (the second ending at its last
// byte, overlapping the first), upper-cased into e. False when the text holds
// a blank, which the byte loop then leaves out.
bool CleanWithoutBlanks(std::string_view text, char* e)
{
    const std::size_t n = text.size();
    const __m128i head = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data()));
    const __m128i tail = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + n - 16));
    if (_mm_movemask_epi8(_mm_or_si128(Blanks(head), Blanks(tail))))
        return false;
    const auto upper = [](__m128i x) { return _mm_sub_epi8(x, _mm_and_si128(Lower(x), _mm_set1_epi8(32))); };
    _mm_storeu_si128(reinterpret_cast<__m128i*>(e), upper(head));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(e + n - 16), upper(tail));
    return true;
}

// Whether a text of 16 to 32 bytes is its own electronic format (no blank,
// no lower case): it is then judged where it stands, without a copy, whose
// stores the next loads would wait for.
bool AlreadyElectronic(std::string_view text)
{
    const auto changes = [](__m128i x) { return _mm_or_si128(Blanks(x), Lower(x)); };
    const __m128i head = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data()));
    const __m128i tail = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + text.size() - 16));
    return _mm_movemask_epi8(_mm_or_si128(changes(head), changes(tail))) == 0;
}

// The class test of sixteen bytes of e from at, against the masks there: a
// bit for each byte whose class they do not allow.
inline unsigned ChunkMisfits(const char* e, std::size_t at, const Masks& masks)
{
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(e + at));
    const auto between = [&](char low, char high) {
        return _mm_and_si128(_mm_cmpgt_epi8(x, _mm_set1_epi8(static_cast<char>(low - 1))),
            _mm_cmplt_epi8(x, _mm_set1_epi8(static_cast<char>(high + 1))));
    };
    const __m128i kind = _mm_or_si128(_mm_and_si128(between('0', '9'), _mm_set1_epi8(DigitBit)),
        _mm_and_si128(between('A', 'Z'), _mm_set1_epi8(CapitalBit)));
    const __m128i allowed = _mm_loadu_si128(reinterpret_cast<const __m128i*>(masks.at.data() + at));
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_and_si128(kind, allowed), _mm_setzero_si128())));
}

// The misfits of an electronic text of 16 to 32 bytes where it stands, by
// two loads within it: the first sixteen and the last sixteen, which overlap
// for a text shorter than 32 and then agree on what they share.
unsigned MisfitsInPlace(const char* e, std::size_t n, const Masks& masks)
{
    return ChunkMisfits(e, 0, masks) | (ChunkMisfits(e, n - 16, masks) << (n - 16));
}

// The positions (bit i for position i + 1) of the first 32 bytes of e,
// which holds n of them, whose class the masks do not allow.
unsigned Misfits(const char* e, std::size_t n, const Masks& masks)
{
    const unsigned all = ChunkMisfits(e, 0, masks) | (ChunkMisfits(e, 16, masks) << 16);
    return n >= 32 ? all : all & ((1u << n) - 1);
}

#endif

#ifdef RARERADA_AVX2

// Whether the processor runs the remainder's path of the same name, asked
// once.
template <Mod97::Path P> bool Uses()
{
    static const bool use = Mod97::Runs(P);
    return use;
}

// What the vector path finds of a text of 16 to 32 bytes: whether it is
// clean (no blank, no lower case: the text is its electronic format), its
// misfits (bit i: position i + 1 breaks its class) and, when it is clean and
// has none, whether its remainder is 1. One word, not a struct of bools and
// an int: GCC returns such a struct by storing it a byte at a time and
// loading it back whole, which the processor cannot forward, and every call
// waited for the stores to land.
class InPlace {
public:
    static constexpr InPlace Unclean() { return InPlace(0); }
    static constexpr InPlace Clean(unsigned misfits) { return InPlace(CleanBit | misfits); }
    constexpr InPlace WithRemainderOne(bool one) const { return InPlace(m_bits | (one ? RemainderBit : 0)); }
    constexpr bool IsClean() const { return (m_bits & CleanBit) != 0; }
    constexpr unsigned Misfits() const { return static_cast<unsigned>(m_bits); }
    constexpr bool RemainderIsOne() const { return (m_bits & RemainderBit) != 0; }

private:
    static constexpr std::uint64_t CleanBit = 1ULL << 32, RemainderBit = 1ULL << 33;
    explicit constexpr InPlace(std::uint64_t bits)
        : m_bits(bits)
    {
    }
    std::uint64_t m_bits;
};

// Its byte constants, read from memory (see TextVector.h: built as set1,
// each would cost two shuffle-port operations).
struct alignas(32) InPlaceConstants {
    alignas(32) std::int8_t space[32];
    alignas(32) std::int8_t tab[32];
    alignas(32) std::int8_t noBreakSpace[32];
    alignas(32) std::int8_t letterClasses[32]; // 6: classes 2 and 4
    alignas(32) std::int8_t lowerBit[32]; // 0x20
    alignas(32) std::int8_t digitBit[32];
    alignas(32) std::int8_t capitalBit[32];
};

constexpr InPlaceConstants MakeInPlaceConstants()
{
    InPlaceConstants k {};
    for (int i = 0; i < 32; ++i) {
        k.space[i] = ' ';
        k.tab[i] = '\t';
        k.noBreakSpace[i] = static_cast<std::int8_t>(0xA0);
        k.letterClasses[i] = 6;
        k.lowerBit[i] = 0x20;
        k.digitBit[i] = DigitBit;
        k.capitalBit[i] = CapitalBit;
    }
    return k;
}

alignas(64) constexpr InPlaceConstants InPlaceBytes = MakeInPlaceConstants();

// Clean-up and classes from one vector of the text, x, zeroes past it (all
// ones in past), and its nibbles: where the SSE2 path takes two passes of
// two. The remainder is left to the caller.
__attribute__((target("avx2"))) inline InPlace Classified(
    __m256i x, __m256i past, __m256i high, __m256i low, const Masks& masks)
{
    using namespace TextVector;
    const __m256i classes = TextVector::Classes(FoldTable(), high, low);
    const InPlaceConstants* b = Hidden(InPlaceBytes);
    // Blanks, and lower case: a letter (class 2 or 4) whose high nibble is 6
    // or 7, that is, with bit 5 set.
    const __m256i blank = _mm256_or_si256(
        _mm256_or_si256(_mm256_cmpeq_epi8(x, Constant(b->space)), _mm256_cmpeq_epi8(x, Constant(b->tab))),
        _mm256_cmpeq_epi8(x, Constant(b->noBreakSpace)));
    const __m256i letterClass = _mm256_and_si256(classes, Constant(b->letterClasses));
    const __m256i notLetter = _mm256_cmpeq_epi8(letterClass, _mm256_setzero_si256());
    const __m256i lower = _mm256_andnot_si256(notLetter, _mm256_and_si256(x, Constant(b->lowerBit)));
    const __m256i changes = _mm256_andnot_si256(past, _mm256_or_si256(blank, lower));
    if (!_mm256_testz_si256(changes, changes))
        return InPlace::Unclean();
    // The masks' bits: DigitBit for a digit (class 1), CapitalBit for a
    // capital (class 2 or 4, brought to 2).
    const __m256i kind = _mm256_or_si256(
        _mm256_and_si256(classes, Constant(b->digitBit)), _mm256_min_epu8(letterClass, Constant(b->capitalBit)));
    const __m256i allowed = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(masks.at.data()));
    const __m256i misfit = _mm256_cmpeq_epi8(_mm256_and_si256(kind, allowed), _mm256_setzero_si256());
    return InPlace::Clean(static_cast<unsigned>(_mm256_movemask_epi8(_mm256_andnot_si256(past, misfit))));
}

// AVX2: the remainder from the same vector and nibbles.
__attribute__((target("avx2,popcnt"))) InPlace InPlaceAvx2(std::string_view text, const Masks& masks)
{
    using namespace TextVector;
    const FoldConstants* k = FoldTable();
    const __m256i x = Load(text);
    const __m256i high = HighNibbles(k, x);
    const __m256i low = LowNibbles(k, x);
    const InPlace r = Classified(x, PastText(text.size()), high, low, masks);
    return r.WithRemainderOne(r.IsClean() && r.Misfits() == 0 && FoldIsOne(k, high, low, text.size()));
}

// AVX-512BW: the text in one masked load, the remainder from a second one
// that rearranges it, and whose fold has no first four to take out.
__attribute__((target("avx2,popcnt,avx512bw,avx512vl"))) InPlace InPlaceAvx512(
    std::string_view text, const Masks& masks)
{
    using namespace TextVector;
    const FoldConstants* k = FoldTable();
    const auto in = static_cast<__mmask32>(~(~0ull << text.size())); // 32 bits shifted by 32 would be undefined
    const __m256i x = _mm256_maskz_loadu_epi8(in, text.data());
    const InPlace r = Classified(x, _mm256_movm_epi8(~in), HighNibbles(k, x), LowNibbles(k, x), masks);
    if (!r.IsClean() || r.Misfits() != 0)
        return r;
    const __m256i rearranged = LoadRearranged(k, text);
    return r.WithRemainderOne(FoldRightIsOne(k, HighNibbles(k, rearranged), LowNibbles(k, rearranged)));
}

#endif

// The checks from the class test on, of e, the electronic format (n bytes)
// of an IBAN of country's length; misfits: nonzero when the class test found
// a position whose class does not fit; remainderIsOne: 1 or 0 when already
// known, -1 when not. Inline in both callers: as a call, it cost a tenth of
// a check.
inline IbanVerdict Judged(
    const char* e, std::size_t n, const IbanCountry& country, const Masks& masks, unsigned misfits, int remainderIsOne)
{
    IbanVerdict v;
    v.length = n;
    v.code[0] = e[0];
    v.code[1] = e[1];
    v.country = &country;
    if (misfits) {
        // Rare: find where, and what was wanted there.
        std::size_t i = 2;
        while ((ByteClass[static_cast<unsigned char>(e[i])] & masks.at[i]) != 0)
            ++i;
        v.fault = IbanFault::Class;
        v.position = i + 1;
        v.expected = ClassOf(masks.at[i]);
        return v;
    }
    const int check = (e[2] - '0') * 10 + (e[3] - '0');
    if (check < 2 || check > 98) {
        v.fault = IbanFault::CheckDigitRange;
        return v;
    }
    if (remainderIsOne < 0 ? !IbanRemainderIsOne(std::string_view(e, n)) : remainderIsOne == 0) {
        v.fault = IbanFault::CheckDigits;
        return v;
    }
    if (!NationalDigitsHold(country, std::string_view(e + 4, n - 4), v.cin))
        v.fault = IbanFault::NationalDigits;
    return v;
}

// FindIbanCountry, inline: the check asks it of every line of a list.
inline const IbanCountry* CountryOf(std::string_view code)
{
    if (!IsCode(code))
        return nullptr;
    const std::uint8_t i = RegistryIndex[Slot(code)];
    return i == 0xFF ? nullptr : &IbanRegistryTable[i];
}

const Masks& MasksOf(const IbanCountry& country)
{
    return IbanMasks[static_cast<std::size_t>(&country - IbanRegistryTable.data())];
}

} // namespace

const IbanCountry* FindIbanCountry(std::string_view code) noexcept
{
    return CountryOf(code);
}

const Iso3166Country* FindIso3166(std::string_view code) noexcept
{
    if (!IsCode(code))
        return nullptr;
    const std::uint16_t i = Iso3166Index[Slot(code)];
    return i == 0xFFFF ? nullptr : &Iso3166Table[i];
}

bool Runs(RegistryPath path) noexcept
{
    switch (path) {
    case RegistryPath::Fastest:
    case RegistryPath::Portable:
        return true;
#ifdef RARERADA_SSE2
    case RegistryPath::Sse2:
        return true;
#endif
#ifdef RARERADA_AVX2
    case RegistryPath::Avx2:
        return Uses<Mod97::Path::Avx2>();
    case RegistryPath::Avx512:
        return Uses<Mod97::Path::Avx512>();
#endif
    default:
        return false;
    }
}

IbanVerdict CheckIbanRegistry(std::string_view text) noexcept
{
    return CheckIbanRegistry(text, RegistryPath::Fastest);
}

namespace {

// The general case: a text with blanks or lower case, or of another length,
// through the electronic format in a buffer. Apart, so that the common case
// above does not pay for its frame.
[[gnu::noinline]] IbanVerdict CleanedUp(std::string_view text, [[maybe_unused]] RegistryPath path) noexcept
{
    IbanVerdict v;
    // The electronic format is the text itself when it needs no clean-up
    // (almost always), or goes into a buffer of the longest IBAN; past that,
    // characters are only counted, since no country can take them. The
    // buffer is zeroed for the vector class test, which reads 32 bytes of it.
    char buffer[MaxIbanLength + 1];
    const char* e = buffer;
    std::size_t n = 0;
    bool inPlace = false;
#ifdef RARERADA_SSE2
    const bool vectorLength = text.size() >= 16 && text.size() <= 32 && path != RegistryPath::Portable;
    inPlace = vectorLength && AlreadyElectronic(text);
#endif
    if (inPlace) {
        e = text.data();
        n = text.size();
    } else {
        std::memset(buffer, 0, sizeof buffer);
#ifdef RARERADA_SSE2
        if (vectorLength && CleanWithoutBlanks(text, buffer))
            n = text.size();
        else
#endif
            n = Electronic(text, buffer, MaxIbanLength);
    }
    v.length = n;
    if (n == 0) {
        v.fault = IbanFault::Empty;
        return v;
    }
    v.code[0] = e[0];
    v.code[1] = n > 1 ? e[1] : '\0';
    const IbanCountry* country = n > 1 ? FindIbanCountry(std::string_view(e, 2)) : nullptr;
    if (!country) {
        v.fault = IbanFault::UnknownCountry;
        return v;
    }
    v.country = country;
    if (n != country->length) {
        v.fault = IbanFault::Length;
        return v;
    }
    const Masks& masks = MasksOf(*country);
    unsigned misfits = 0;
#ifdef RARERADA_SSE2
    if (inPlace)
        misfits = MisfitsInPlace(e, n, masks);
    else if (n <= 32 && path != RegistryPath::Portable)
        misfits = Misfits(e, n, masks);
    else
#endif
        for (std::size_t i = 2; i < n; ++i)
            misfits |= (ByteClass[static_cast<unsigned char>(e[i])] & masks.at[i]) == 0;
    return Judged(e, n, *country, masks, misfits, -1);
}

} // namespace

IbanVerdict CheckIbanRegistry(std::string_view text, RegistryPath path) noexcept
{
#ifdef RARERADA_AVX2
    // Almost every line of a list: the country and length read from the text
    // as it stands, then clean-up and classes tested in one vector.
    const bool fastest = path == RegistryPath::Fastest;
    const bool avx512 = path == RegistryPath::Avx512 || (fastest && Uses<Mod97::Path::Avx512>());
    if (text.size() - 16 <= 32 - 16
        && (avx512 || path == RegistryPath::Avx2 || (fastest && Uses<Mod97::Path::Avx2>()))) {
        const IbanCountry* country = CountryOf(text.substr(0, 2));
        if (country && country->length == text.size()) {
            const Masks& masks = MasksOf(*country);
            const InPlace r = avx512 ? InPlaceAvx512(text, masks) : InPlaceAvx2(text, masks);
            if (r.IsClean())
                return Judged(text.data(), text.size(), *country, masks, r.Misfits(), r.RemainderIsOne() ? 1 : 0);
        }
    }
#endif
    return CleanedUp(text, path);
}

std::string ElectronicFormat(std::string_view text)
{
    std::string e(text.size(), '\0');
    e.resize(Electronic(text, e.data(), e.size()));
    return e;
}

std::string PrintFormat(std::string_view iban)
{
    const std::string e = ElectronicFormat(iban);
    std::string p;
    p.reserve(e.size() + e.size() / 4);
    for (std::size_t i = 0; i < e.size(); ++i) {
        if (i > 0 && i % 4 == 0)
            p += ' ';
        p += e[i];
    }
    return p;
}

BicVerdict CheckBic(std::string_view text) noexcept
{
    BicVerdict v;
    constexpr std::size_t Longest = 11;
    char e[Longest];
    const std::size_t n = Electronic(text, e, Longest);
    v.length = n;
    if (n == 0) {
        v.fault = BicFault::Empty;
        return v;
    }
    if (n != 8 && n != 11) {
        v.fault = BicFault::Length;
        return v;
    }
    for (std::size_t i = 0; i < 4; ++i) {
        if (!IsCapital(e[i])) {
            v.fault = BicFault::Institution;
            v.position = i + 1;
            return v;
        }
    }
    v.country = FindIso3166(std::string_view(e + 4, 2));
    if (!v.country) {
        v.fault = BicFault::Country;
        v.code[0] = e[4];
        v.code[1] = e[5];
        v.position = 5;
        return v;
    }
    for (std::size_t i = 6; i < n; ++i) {
        if (!IsDigit(e[i]) && !IsCapital(e[i])) {
            v.fault = i < 8 ? BicFault::Location : BicFault::Branch;
            v.position = i + 1;
            return v;
        }
    }
    v.test = e[7] == '0';
    return v;
}

} // namespace BkUtils
