#include "IbanRegistry.h"

#include "BkUtils.h"
#include "CodeIndex.h"
#include "Mod97.h"
#include "NationalDigits.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__) && !defined(RARERADA_NO_SIMD)
#define RARERADA_SSE2 1
#include <emmintrin.h>
#endif

#if defined(__x86_64__) && !defined(RARERADA_NO_SIMD)
#define RARERADA_AVX2_BUILT 1
#include "Cpu.h"
#include "TextVector.h"
#endif

namespace BkUtils {
namespace {

// What invoices, e-mails and people put between the groups of an IBAN or a
// BIC: spaces, tabs, the no-break space (byte 0xA0); and between an IBAN's
// groups alone, "-" and ".". The one list of them; the vector test below
// compares against each.
constexpr std::array<char, 5> BlankBytes = {' ', '\t', static_cast<char>(0xA0), '-', '.'};
constexpr std::size_t Whitespace = 3; // the first three: the blanks a BIC may hold

// Each byte's place in BlankBytes, from 1; 0 for the bytes that are not
// blanks. By table, since a text with blanks (an IBAN as printed) passes
// here with each of its bytes: 200,000 lines, 1.8 M fewer instructions than
// comparing each byte with each blank (callgrind, rarerada-check iban).
constexpr std::array<std::uint8_t, 256> BlankPlaces = [] {
    std::array<std::uint8_t, 256> t {};
    for (std::size_t i = BlankBytes.size(); i-- > 0;)
        t[static_cast<unsigned char>(BlankBytes[i])] = static_cast<std::uint8_t>(i + 1);
    return t;
}();

constexpr bool IsBlank(char c, std::size_t kinds = BlankBytes.size())
{
    return BlankPlaces[static_cast<unsigned char>(c)] - 1u < kinds;
}

constexpr bool IsQuote(char c)
{
    return c == '"' || c == '\'' || static_cast<unsigned char>(c) == 0xAB || static_cast<unsigned char>(c) == 0xBB;
}

// Whether an electronic text may carry a wrapping: almost no line of a list
// begins with a quote or "IB", or ends with a quote. By table: bit 0 a
// quote, bit 1 an "I".
constexpr std::array<std::uint8_t, 256> WrapStarts = [] {
    std::array<std::uint8_t, 256> t {};
    for (int b = 0; b < 256; ++b)
        t[static_cast<std::size_t>(b)]
            = static_cast<std::uint8_t>((IsQuote(static_cast<char>(b)) ? 1 : 0) | (b == 'I' ? 2 : 0));
    return t;
}();

inline bool MayBeWrapped(const char* e, std::size_t n, std::size_t kept)
{
    if (n > kept)
        return true; // longer than any IBAN with room for a wrapping: rare, and looked at whole
    if (kept < 2)
        return kept == 1 && (WrapStarts[static_cast<unsigned char>(e[0])] & 1);
    const std::uint8_t first = WrapStarts[static_cast<unsigned char>(e[0])];
    const std::uint8_t last = n == kept ? WrapStarts[static_cast<unsigned char>(e[n - 1])] : 0;
    return ((first | last) & 1) | ((first & 2) && e[1] == 'B');
}

// The electronic format of text (blanks left out, the first kinds of
// BlankBytes, "a"-"z" upper-cased) less its first skip characters: its first
// capacity bytes into e; gives how many it has in all.
std::size_t Electronic(
    std::string_view text, char* e, std::size_t capacity, std::size_t kinds = BlankBytes.size(), std::size_t skip = 0)
{
    std::size_t n = 0;
    for (const char c : text) {
        if (IsBlank(c, kinds))
            continue;
        if (skip > 0) {
            --skip;
            continue;
        }
        if (n < capacity)
            e[n] = Upper(c);
        ++n;
    }
    return n;
}

// Where the electronic format lies among the characters that are left
// when the blanks are: from lead, length of them.
struct Wrapping {
    std::size_t lead = 0, length = 0;
};

// What pasting left around an IBAN in text, of any length, read in one pass
// over the characters and one back from its end: before it, quotes and a
// label "IBAN" (any case, a ":" after it), as often as they come; after it,
// quotes. The one home of that rule, for the check and for ElectronicFormat.
Wrapping WrappingOf(std::string_view text)
{
    static constexpr std::string_view Label = "IBAN";
    Wrapping w;
    std::size_t n = 0; // characters so far
    std::size_t matched = 0; // of Label, from character lead on
    bool searching = true, afterLabel = false;
    for (const char byte : text) {
        if (IsBlank(byte))
            continue;
        const char c = Upper(byte);
        ++n;
        if (!searching)
            continue;
        if (matched > 0) {
            if (c == Label[matched] && ++matched < Label.size())
                continue;
            if (matched == Label.size()) {
                // A whole label: past it, and past a ":" after it.
                w.lead += matched;
                matched = 0;
                afterLabel = true;
                continue;
            }
            searching = false; // a label begun and not ended is the text's
            continue;
        }
        if (afterLabel && c == ':') {
            afterLabel = false;
            ++w.lead;
            continue;
        }
        afterLabel = false;
        if (IsQuote(c))
            ++w.lead;
        else if (c == Label[0])
            matched = 1;
        else
            searching = false;
    }
    std::size_t trailing = 0;
    for (auto c = text.rbegin(); c != text.rend() && trailing < n - w.lead; ++c) {
        if (IsBlank(*c))
            continue;
        if (!IsQuote(*c))
            break;
        ++trailing;
    }
    w.length = n - w.lead - trailing;
    return w;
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
// position allows. A byte fits where the two share a bit: the class test is
// one AND a character. A capital's bits are both of those the AVX2 pass finds
// a capital by (2 for "A"-"O", 4 for "P"-"Z"), so that its kinds meet the
// masks as they are.
constexpr std::uint8_t DigitBit = 1;
constexpr std::uint8_t CapitalBit = 2 | 4;
#ifdef RARERADA_AVX2_BUILT
static_assert(DigitBit == TextVector::DigitKind && CapitalBit == TextVector::CapitalKinds);
#endif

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
    // A bit for each position of the IBAN, up to 32: where a misfit counts
    // (200,000 lines: 0.6 M fewer instructions than a mask made of the
    // length on every line, callgrind, rarerada-check iban).
    std::uint32_t positions = 0;
};
template <std::size_t N> constexpr void AddMasks(const std::array<IbanCountry, N>& table, Masks* to)
{
    for (std::size_t i = 0; i < N; ++i) {
        const IbanCountry& row = table[i];
        const Classes bban = Parse(row.bban);
        if (bban.size + 4 != row.length || row.example.size() != row.length)
            throw "a row whose structure or example does not have its length";
        if (row.bankTo > bban.size || row.branchTo > bban.size)
            throw "a row whose bank or branch lies outside its BBAN";
        if (i > 0 && !(table[i - 1].code < row.code))
            throw "a table of countries is sorted by code";
        to[i].at[0] = to[i].at[1] = CapitalBit;
        to[i].at[2] = to[i].at[3] = DigitBit;
        for (std::size_t j = 0; j < bban.size; ++j)
            to[i].at[j + 4] = MaskOf(bban.at[j]);
        if (row.length <= 32)
            to[i].positions = static_cast<std::uint32_t>((std::uint64_t {1} << row.length) - 1);
    }
}
// By IssuingCountryIndex: the registry's rows, then those outside it.
constexpr std::array<Masks, IssuingCountries> IbanMasks = [] {
    std::array<Masks, IssuingCountries> all {};
    AddMasks(IbanRegistryTable, all.data());
    AddMasks(OutsideRegistryTable, all.data() + Countries);
    return all;
}();

// Row numbers by country code, 0xFF (0xFFFF) for none: one look-up, not a
// search, on every line of a list.
static_assert(Countries < 0xFF);
constexpr auto RegistryIndex = CodeIndex::Build<std::uint8_t>(
    IbanRegistryTable, std::uint8_t {0xFF}, [](const IbanCountry& row) { return row.code; },
    [](const IbanCountry&, std::size_t i) { return static_cast<std::uint8_t>(i); });
// The ISO table has more rows than a byte can number.
constexpr auto Iso3166Index = CodeIndex::Build<std::uint16_t>(
    Iso3166Table, std::uint16_t {0xFFFF}, [](const Iso3166Country& row) { return row.code; },
    [](const Iso3166Country&, std::size_t i) { return static_cast<std::uint16_t>(i); });

using CodeIndex::IsCode;
using CodeIndex::Slot;

// Every registry country is an ISO 3166-1 country (or XK, which the ISO
// table carries too).
constexpr bool RegistryInIso = [] {
    for (const IbanCountry& row : IbanRegistryTable)
        if (Iso3166Index[Slot(row.code)] == 0xFFFF)
            return false;
    return true;
}();
static_assert(RegistryInIso, "every registry country has an ISO 3166-1 code");

// Issuing country numbers (IssuingCountryIndex) by code, 0xFF for none: the
// registry's and then the others, each an ISO 3166-1 country and none of
// them in the registry.
static_assert(IssuingCountries < 0xFF);
constexpr auto IssuingIndex = [] {
    auto index = CodeIndex::Build<std::uint8_t>(
        IbanRegistryTable, std::uint8_t {0xFF}, [](const IbanCountry& row) { return row.code; },
        [](const IbanCountry&, std::size_t i) { return static_cast<std::uint8_t>(i); });
    for (std::size_t i = 0; i < OutsideRegistryTable.size(); ++i) {
        const std::string_view code = OutsideRegistryTable[i].code;
        if (!IsCode(code) || Iso3166Index[Slot(code)] == 0xFFFF)
            throw "a country outside the registry has an ISO 3166-1 code";
        if (index[Slot(code)] != 0xFF)
            throw "a country outside the registry is not in the registry";
        index[Slot(code)] = static_cast<std::uint8_t>(Countries + i);
    }
    return index;
}();

const IbanCountry& IssuingRow(std::size_t i)
{
    return i < Countries ? IbanRegistryTable[i] : OutsideRegistryTable[i - Countries];
}

// No country's code begins an IBAN as its label "IBAN" does: a text that
// begins with a country's code carries no label.
static_assert(IssuingIndex[Slot("IB")] == 0xFF);

// The issuing country number of code (IssuingCountryIndex), or NoIssuer.
constexpr std::size_t NoIssuer = 0xFF;
std::size_t IssuingNumber(std::string_view code)
{
    return IsCode(code) ? IssuingIndex[Slot(code)] : NoIssuer;
}

#ifdef RARERADA_AVX2_BUILT
// IssuingIndex by the two bytes of any text's start read as one
// little-endian word, for the AVX2 common case: one load where IsCode and
// Slot take a dozen instructions (200,000 lines: 2.0 M fewer, callgrind,
// rarerada-check iban). Only where that case is built: 64 KiB, of which a
// list touches a line for each country it holds.
static_assert(std::endian::native == std::endian::little);
constexpr auto IssuingByWord = [] {
    std::array<std::uint8_t, 1 << 16> t {};
    for (std::uint8_t& number : t)
        number = NoIssuer;
    for (std::size_t slot = 0; slot < CodeIndex::Slots; ++slot)
        t[('A' + slot / 26) | ('A' + slot % 26) << 8] = IssuingIndex[slot];
    return t;
}();

std::size_t IssuingNumberOfStart(const char* text)
{
    std::uint16_t word;
    std::memcpy(&word, text, sizeof word);
    return IssuingByWord[word];
}
#endif

#ifdef RARERADA_SSE2

// All ones in the blanks of x (BlankBytes), and in its "a"-"z". "-" and "."
// are neighbours, 0x2D and 0x2E: one range test for both.
static_assert(BlankBytes[3] == 0x2D && BlankBytes[4] == 0x2E);
inline __m128i Blanks(__m128i x)
{
    __m128i blank = _mm_setzero_si128();
    for (std::size_t i = 0; i < Whitespace; ++i)
        blank = _mm_or_si128(blank, _mm_cmpeq_epi8(x, _mm_set1_epi8(BlankBytes[i])));
    const __m128i fromHyphen = _mm_sub_epi8(x, _mm_set1_epi8(0x2D));
    return _mm_or_si128(blank, _mm_cmpeq_epi8(_mm_min_epu8(fromHyphen, _mm_set1_epi8(1)), fromHyphen));
}
inline __m128i Lower(__m128i x)
{
    return _mm_and_si128(_mm_cmpgt_epi8(x, _mm_set1_epi8('a' - 1)), _mm_cmplt_epi8(x, _mm_set1_epi8('z' + 1)));
}

// Texts of 16 to 32 bytes, the length of almost every IBAN, as two loads
// that stay within the text: its first sixteen bytes and its last sixteen,
// which overlap for a text shorter than 32 and then agree on what they share.
struct Window {
    __m128i head, tail;
};

inline Window Load(const char* text, std::size_t n)
{
    return {_mm_loadu_si128(reinterpret_cast<const __m128i*>(text)),
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + n - 16))};
}

// The kind of each of sixteen bytes x: DigitBit, CapitalBit or 0.
inline __m128i Kinds(__m128i x)
{
    const auto between = [&](char low, char high) {
        return _mm_and_si128(_mm_cmpgt_epi8(x, _mm_set1_epi8(static_cast<char>(low - 1))),
            _mm_cmplt_epi8(x, _mm_set1_epi8(static_cast<char>(high + 1))));
    };
    return _mm_or_si128(_mm_and_si128(between('0', '9'), _mm_set1_epi8(DigitBit)),
        _mm_and_si128(between('A', 'Z'), _mm_set1_epi8(CapitalBit)));
}

// How a text of 16 to 32 bytes was cleaned up.
enum class Cleaned {
    Plain, // digits and capitals alone: the text is its own electronic format
    InPlace, // no blank or lower case, yet other bytes: the text is its own electronic format
    Copied, // no blank: upper-cased into the buffer, with the text's length
    Blanks, // left to the byte loop, which leaves the blanks out
};

// The clean-up of a text of 16 to 32 bytes into e. A text of digits and
// capitals alone, almost every line of a list, is settled by the kinds of
// its bytes, which go into kinds for the class test (Misfits) to use
// again: 200,000 lines of gen_ibans, 162.1 M instructions in all against
// 169.1 M with the blank and lower-case tests first and the kinds found
// again (callgrind, rarerada-check iban, tab-separated output).
Cleaned CleanUp(std::string_view text, char* e, Window& kinds)
{
    const std::size_t n = text.size();
    const Window w = Load(text.data(), n);
    kinds = {Kinds(w.head), Kinds(w.tail)};
    const __m128i none = _mm_setzero_si128();
    if (_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(kinds.head, none), _mm_cmpeq_epi8(kinds.tail, none))) == 0)
        return Cleaned::Plain;
    if (_mm_movemask_epi8(_mm_or_si128(Blanks(w.head), Blanks(w.tail))))
        return Cleaned::Blanks;
    const __m128i lowerHead = Lower(w.head), lowerTail = Lower(w.tail);
    if (_mm_movemask_epi8(_mm_or_si128(lowerHead, lowerTail)) == 0)
        return Cleaned::InPlace;
    const auto upper
        = [](__m128i x, __m128i lower) { return _mm_sub_epi8(x, _mm_and_si128(lower, _mm_set1_epi8(32))); };
    const Window u = {upper(w.head, lowerHead), upper(w.tail, lowerTail)};
    _mm_storeu_si128(reinterpret_cast<__m128i*>(e), u.head);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(e + n - 16), u.tail);
    kinds = {Kinds(u.head), Kinds(u.tail)};
    return Cleaned::Copied;
}

// The class test of sixteen bytes of these kinds, against the masks from
// at: a bit for each byte whose class they do not allow.
inline unsigned ChunkMisfits(__m128i kind, std::size_t at, const Masks& masks)
{
    const __m128i allowed = _mm_loadu_si128(reinterpret_cast<const __m128i*>(masks.at.data() + at));
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_and_si128(kind, allowed), _mm_setzero_si128())));
}

// Nonzero when a position of the electronic text (16 to 32 bytes, n) whose
// bytes have these kinds breaks its class.
unsigned Misfits(const Window& kinds, std::size_t n, const Masks& masks)
{
    return ChunkMisfits(kinds.head, 0, masks) | ChunkMisfits(kinds.tail, n - 16, masks);
}

#endif

// Whether the first n characters of e hold one, past the country code,
// that is neither a digit nor a capital: then v says which and where.
bool FoundStrayCharacter(const char* e, std::size_t n, IbanVerdict& v)
{
    for (std::size_t i = 2; i < n; ++i) {
        if (ByteClass[static_cast<unsigned char>(e[i])] == 0) {
            v.fault = IbanFault::Character;
            v.position = i + 1;
            v.found = e[i];
            return true;
        }
    }
    return false;
}

// Whether text holds a byte that is neither a digit nor a capital.
[[maybe_unused]] bool HasStrayByte(std::string_view text)
{
    for (const char c : text)
        if (ByteClass[static_cast<unsigned char>(c)] == 0)
            return true;
    return false;
}

// What the class test found of a text, and the check digits' remainder
// where it passed.
struct Fit {
    unsigned misfits = 0; // nonzero when a position's class does not fit
    bool one = false; // misfits 0 only: whether the remainder is 1
};

#ifdef RARERADA_AVX2_BUILT

// The class test and the remainder of an electronic text of 16 to 32 bytes
// (n, the length of the country whose masks these are) in one AVX2 pass, the nibbles that give each byte's kind also
// those the remainder is folded from: a bit of misfits for each position whose byte its mask does not allow, any byte
// but a digit or a capital among them.
__attribute__((target("avx2,popcnt"))) Fit Avx2Fit(const char* e, std::size_t n, const Masks& masks)
{
    using namespace TextVector;
    const FoldConstants* k = FoldTable();
    const __m256i x = TextVector::Load(std::string_view(e, n)); // not the SSE2 pair of loads above
    const __m256i high = HighNibbles(k, x);
    const __m256i low = LowNibbles(k, x);
    const __m256i allowed = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(masks.at.data()));
    const __m256i misfit
        = _mm256_cmpeq_epi8(_mm256_and_si256(TextVector::Kinds(k, high, low), allowed), _mm256_setzero_si256());
    const unsigned misfits = static_cast<unsigned>(_mm256_movemask_epi8(misfit)) & masks.positions;
    if (misfits != 0)
        return {misfits, false};
    return {0, FoldIsOne(k, high, low, n)};
}

#endif

// The checks from the class test on, of e, the electronic format (n bytes)
// of an IBAN of the length of the country numbered number (IssuingNumber),
// by what its class test found.
IbanVerdict Judged(const char* e, std::size_t n, std::size_t number, const Masks& masks, Fit fit)
{
    const IbanCountry& country = IssuingRow(number);
    IbanVerdict v;
    v.length = n;
    v.code[0] = e[0];
    v.code[1] = e[1];
    v.country = &country;
    if (fit.misfits) {
        // Rare: find where, and what was wanted there.
        std::size_t i = 2;
        while ((ByteClass[static_cast<unsigned char>(e[i])] & masks.at[i]) != 0)
            ++i;
        // The first character that is neither digit nor letter comes
        // first, wherever it stands.
        if (FoundStrayCharacter(e, n, v))
            return v;
        v.fault = IbanFault::Class;
        v.position = i + 1;
        v.expected = ClassOf(masks.at[i]);
        return v;
    }
    const int check = (e[2] - '0') * 10 + (e[3] - '0');
    if (!Mod97::CheckDigitsInRange(check)) {
        v.fault = IbanFault::CheckDigitRange;
        return v;
    }
    if (!fit.one) {
        v.fault = IbanFault::CheckDigits;
        return v;
    }
    if (number >= Countries) {
        v.warning = RegistryWarning::OutsideRegistry;
        return v;
    }
    // The CIN into a variable of its own, not into v, which then need not
    // live in memory (200,000 lines: 1.6 M fewer instructions, callgrind,
    // rarerada-check iban).
    char cin = 0;
    switch (CheckNationalDigits(country, std::string_view(e + 4, n - 4), cin)) {
    case NationalCheck::Holds:
        break;
    case NationalCheck::Broken:
        v.fault = IbanFault::NationalDigits;
        v.cin = cin;
        break;
    case NationalCheck::Unconfirmed:
        v.warning = RegistryWarning::NationalDigits;
        break;
    case NationalCheck::ImpossibleAccount:
        v.fault = IbanFault::AccountNumber;
        break;
    }
    return v;
}

const Masks& MasksOf(const IbanCountry& country)
{
    return IbanMasks[IssuingCountryIndex(country)];
}

} // namespace

const IbanCountry* FindIbanCountry(std::string_view code) noexcept
{
    if (!IsCode(code))
        return nullptr;
    const std::uint8_t i = RegistryIndex[Slot(code)];
    return i == 0xFF ? nullptr : &IbanRegistryTable[i];
}

const IbanCountry* FindIssuingCountry(std::string_view code) noexcept
{
    const std::size_t i = IssuingNumber(code);
    return i == NoIssuer ? nullptr : &IssuingRow(i);
}

const IbanCountry* FindOutsideRegistry(std::string_view code) noexcept
{
    const IbanCountry* country = FindIssuingCountry(code);
    return country && !InRegistry(*country) ? country : nullptr;
}

const Iso3166Country* FindIso3166(std::string_view code) noexcept
{
    if (!IsCode(code))
        return nullptr;
    const std::uint16_t i = Iso3166Index[Slot(code)];
    return i == 0xFFFF ? nullptr : &Iso3166Table[i];
}

namespace {

// CheckIbanRegistry on any text: its clean-up to the electronic format
// first.
IbanVerdict CleanedUp(std::string_view text)
{
#ifdef RARERADA_AVX2_BUILT
    // Almost every line of a list, on a processor with AVX2: a text of its
    // country's length, judged where it lies by the one pass of its class
    // test and remainder, unless a byte in it is neither a digit nor a
    // capital, which the clean-up may change. Digits and capitals alone
    // hold no blank or quote, and a label would begin with "IB", which is no
    // country's code. In place of the SSE2 clean-up and class test and an
    // AVX2 pass for the remainder alone: 200,000 lines, 11.3 M fewer
    // instructions (callgrind, rarerada-check iban).
    if (text.size() - 16 <= 32 - 16 && Cpu::Active() == Cpu::Path::Avx2) {
        const std::size_t number = IssuingNumberOfStart(text.data());
        if (number != NoIssuer && IssuingRow(number).length == text.size()) {
            const Masks& masks = IbanMasks[number];
            const Fit fit = Avx2Fit(text.data(), text.size(), masks);
            if (fit.misfits == 0 || !HasStrayByte(text))
                return Judged(text.data(), text.size(), number, masks, fit);
        }
    }
#endif
    IbanVerdict v;
    // The electronic format is the text itself when it needs no clean-up
    // (almost always), or goes into a buffer of the longest IBAN; past that,
    // characters are only counted, since no country can take them.
    char buffer[MaxIbanLength];
    const char* e = buffer;
    std::size_t n = 0;
    bool plain = false; // known to hold digits and capitals alone
#ifdef RARERADA_SSE2
    // The kinds of the electronic format's bytes, as CleanUp found them,
    // while it is the text as CleanUp saw it.
    Window kinds;
    const Cleaned cleaned = text.size() - 16 <= 32 - 16 ? CleanUp(text, buffer, kinds) : Cleaned::Blanks;
    plain = cleaned == Cleaned::Plain;
    bool kindsKnown = cleaned != Cleaned::Blanks;
    if (cleaned == Cleaned::Plain || cleaned == Cleaned::InPlace)
        e = text.data();
    if (cleaned != Cleaned::Blanks)
        n = text.size();
    else
#endif
        n = Electronic(text, buffer, MaxIbanLength);
    std::size_t kept = n < MaxIbanLength ? n : MaxIbanLength;
    // Digits and capitals alone hold no quote: a label is all that may wrap
    // them (200,000 lines: 2.4 M fewer instructions than MayBeWrapped's
    // tables, callgrind, rarerada-check iban).
    if (plain ? e[0] == 'I' && e[1] == 'B' : MayBeWrapped(e, n, kept)) {
        const Wrapping w = WrappingOf(text);
        n = w.length;
        kept = n < MaxIbanLength ? n : MaxIbanLength;
        Electronic(text, buffer, kept, BlankBytes.size(), w.lead);
        e = buffer;
#ifdef RARERADA_SSE2
        kindsKnown = false;
#endif
    }
    v.length = n;
    if (n == 0) {
        v.fault = IbanFault::Empty;
        return v;
    }
    v.code[0] = e[0];
    v.code[1] = n > 1 ? e[1] : '\0';
    // By its number, which finds its masks and whether it is in the
    // registry without going back from its row (200,000 lines: 1.7 M fewer
    // instructions, callgrind, rarerada-check iban).
    const std::size_t number = n > 1 ? IssuingNumber(std::string_view(e, 2)) : NoIssuer;
    if (number == NoIssuer) {
        v.fault = IbanFault::UnknownCountry;
        return v;
    }
    const IbanCountry* country = &IssuingRow(number);
    v.country = country;
    if (n != country->length) {
        // A character that belongs in no IBAN says more than the length it
        // gives; past the longest IBAN characters are counted, not kept.
        if (FoundStrayCharacter(e, kept, v))
            return v;
        v.fault = IbanFault::Length;
        return v;
    }
    const Masks& masks = IbanMasks[number];
#ifdef RARERADA_AVX2_BUILT
    if (n - 16 <= 32 - 16 && Cpu::Active() == Cpu::Path::Avx2)
        return Judged(e, n, number, masks, Avx2Fit(e, n, masks));
#endif
    Fit fit;
#ifdef RARERADA_SSE2
    if (n - 16 <= 32 - 16) {
        if (!kindsKnown) {
            const Window w = Load(e, n);
            kinds = {Kinds(w.head), Kinds(w.tail)};
        }
        fit.misfits = Misfits(kinds, n, masks);
    } else
#endif
        for (std::size_t i = 2; i < n; ++i)
            fit.misfits |= (ByteClass[static_cast<unsigned char>(e[i])] & masks.at[i]) == 0;
    // No misfit: every byte is a digit or a capital.
    fit.one = fit.misfits == 0 && Mod97::IsOne(std::string_view(e, n));
    return Judged(e, n, number, masks, fit);
}

} // namespace

IbanVerdict CheckIbanRegistry(std::string_view text) noexcept
{
    return CleanedUp(text);
}

std::string CompactFormat(std::string_view text)
{
    std::string e(text.size(), '\0');
    e.resize(Electronic(text, e.data(), e.size()));
    return e;
}

bool IsIbanBlank(char c) noexcept
{
    return IsBlank(c);
}

std::string ElectronicFormat(std::string_view text)
{
    std::string e(text.size(), '\0');
    e.resize(ElectronicFormat(text, e.data(), e.size()));
    return e;
}

std::size_t ElectronicFormat(std::string_view text, char* to, std::size_t capacity) noexcept
{
    const Wrapping w = WrappingOf(text);
    Electronic(text, to, w.length < capacity ? w.length : capacity, BlankBytes.size(), w.lead);
    return w.length;
}

CharClass IbanPositionClass(const IbanCountry& country, std::size_t position) noexcept
{
    return ClassOf(MasksOf(country).at[position - 1]);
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
    const std::size_t n = Electronic(text, e, Longest, Whitespace);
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
