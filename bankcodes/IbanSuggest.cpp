#include "IbanSuggest.h"

#include "BkUtils.h"
#include "Mod97.h"
#include "NationalDigits.h"

#include <algorithm>
#include <cstring>
#include <tuple>

namespace BkUtils {

namespace {

constexpr std::string_view Digits = "0123456789";
constexpr std::string_view Capitals = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
constexpr std::string_view DigitsAndCapitals = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";

std::string_view Alphabet(CharClass k)
{
    return k == CharClass::Digit ? Digits : k == CharClass::Capital ? Capitals : DigitsAndCapitals;
}

// Characters that are read or typed for one another.
constexpr std::string_view LookAlikes[] = {"0O", "1IL", "5S", "8B", "2Z", "6G", "UV"};

bool LookAlike(char a, char b)
{
    for (const std::string_view group : LookAlikes)
        if (group.find(a) != std::string_view::npos && group.find(b) != std::string_view::npos)
            return true;
    return false;
}

// A character's value and width in the remainder's number, from the
// remainder itself: a stray character counts as a digit 0, which only the
// candidates that keep it (and fail the full check) see.
struct Place {
    std::uint8_t value = 0;
    std::uint8_t width = 1;
};
const std::array<Place, 256> Places = [] {
    std::array<Place, 256> t {};
    for (int b = 0; b < 256; ++b) {
        const char c = static_cast<char>(b);
        const int r = Mod97::Remainder(std::string_view(&c, 1));
        if (r >= 0 && (IsDigit(c) || IsCapital(c)))
            t[static_cast<std::size_t>(b)]
                = {static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(IsDigit(c) ? 1 : 2)};
    }
    return t;
}();

// The longest text an edit can bring to an IBAN's length.
constexpr std::size_t Longest = MaxIbanLength + 1;

// The remainders of the text rearranged as an IBAN (from position 5, then
// the first four), split at each gap h between rearranged characters: the
// part before it, the part after it and the digits the part after takes. A
// character put in at a gap, or in place of the one after it, then gives
// the whole remainder in a few operations instead of a pass over the text.
class Remainders {
public:
    Remainders(const char* e, std::size_t n)
    {
        m_size = n;
        for (std::size_t h = 0; h < n; ++h)
            m_r[h] = h < n - 4 ? e[h + 4] : e[h - (n - 4)];
        m_before[0] = 0;
        for (std::size_t h = 0; h < n; ++h) {
            const Place p = Places[static_cast<unsigned char>(m_r[h])];
            m_before[h + 1] = static_cast<std::uint8_t>((m_before[h] * Mod97::Pow10[p.width] + p.value) % 97);
        }
        m_after[n] = 0;
        m_digits[n] = 0;
        for (std::size_t h = n; h-- > 0;) {
            const Place p = Places[static_cast<unsigned char>(m_r[h])];
            m_after[h] = static_cast<std::uint8_t>((p.value * Mod97::Pow10[m_digits[h + 1]] + m_after[h + 1]) % 97);
            m_digits[h] = static_cast<std::uint8_t>(m_digits[h + 1] + p.width);
        }
    }
    // The rearranged index of the text's index i (0-based).
    std::size_t At(std::size_t i) const { return i >= 4 ? i - 4 : m_size - 4 + i; }
    // Whether c in place of rearranged character q makes the remainder 1.
    bool ReplacedIsOne(std::size_t q, char c) const { return Joined(m_before[q], c, q + 1) == 1; }
    // Whether c put in at rearranged gap h makes it 1.
    bool InsertedIsOne(std::size_t h, char c) const { return Joined(m_before[h], c, h) == 1; }

private:
    unsigned Joined(unsigned before, char c, std::size_t after) const
    {
        const Place p = Places[static_cast<unsigned char>(c)];
        return (before * Mod97::Pow10[p.width + m_digits[after]] + p.value * Mod97::Pow10[m_digits[after]]
                   + m_after[after])
            % 97;
    }

    std::size_t m_size = 0;
    std::array<char, Longest> m_r {};
    std::array<std::uint8_t, Longest + 1> m_before {}, m_after {}, m_digits {};
};

// Whether the cleaned text e (n characters) may be offered a country outside
// the registry: only when it cannot be an IBAN of the registry country its
// code names (no such country, or not its length). A slip in an Italian
// IBAN of the right length is never answered with an IBAN of Cameroon,
// which has its length.
bool OutsideAllowed(const char* e, std::size_t n)
{
    const IbanCountry* country = FindIbanCountry(std::string_view(e, 2));
    return !country || country->length != n;
}

// Whether text's first two characters are a country whose IBANs have length;
// outside: whether a country outside the registry may be one.
bool CountryOfLength(const char* text, std::size_t length, bool outside)
{
    const std::string_view code(text, 2);
    const IbanCountry* country = outside ? FindIssuingCountry(code) : FindIbanCountry(code);
    return country && country->length == length;
}

// Candidates gathered for one text.
class Search {
public:
    Search(const char* e, std::size_t n, IbanCandidate* all, std::size_t capacity)
        : m_e(e)
        , m_n(n)
        , m_outside(OutsideAllowed(e, n))
        , m_all(all)
        , m_capacity(capacity)
    {
    }

    // Whether a country outside the registry may be offered (OutsideAllowed).
    bool Outside() const { return m_outside; }

    // Takes candidate text (length bytes) if the registry accepts it as it
    // stands: digits and capitals of a country's length, so that nothing of
    // a wrapping ("IBAN:", a quote, a byte of another alphabet) that an
    // edit left in or made is ever offered as an IBAN; a country outside the
    // registry only where Outside() says. A candidate that breaks a national
    // rule which only warns is no correction: the digits it changed may have
    // been right.
    void Offer(const char* text, std::size_t length, IbanEdit edit, std::size_t position, char was, char now)
    {
        if (!CountryOfLength(text, length, m_outside)
            || !std::all_of(text, text + length, [](char c) { return IsDigit(c) || IsCapital(c); }))
            return;
        const IbanVerdict v = CheckIbanRegistry(std::string_view(text, length));
        if (!v.Correct() || v.warning == RegistryWarning::NationalDigits)
            return;
        IbanCandidate c;
        std::memcpy(c.text.data(), text, length);
        c.length = static_cast<std::uint8_t>(length);
        c.edit = edit == IbanEdit::Replace && LookAlike(was, now) ? IbanEdit::LookAlike : edit;
        c.position = static_cast<std::uint8_t>(position);
        c.was = was;
        c.now = now;
        c.checkDigitsOnly
            = length == m_n && std::memcmp(text, m_e, 2) == 0 && std::memcmp(text + 4, m_e + 4, m_n - 4) == 0;
        // Each text once, by its most likely edit.
        for (std::size_t i = 0; i < std::min(m_count, m_capacity); ++i) {
            if (m_all[i].Text() == c.Text()) {
                if (RanksBefore(c, m_all[i]))
                    m_all[i] = c;
                return;
            }
        }
        if (m_count < m_capacity)
            m_all[m_count] = c;
        ++m_count;
    }
    std::size_t Count() const { return m_count; }

private:
    const char* m_e;
    std::size_t m_n;
    bool m_outside;
    IbanCandidate* m_all;
    std::size_t m_capacity;
    std::size_t m_count = 0;
};

int Tier(IbanEdit edit)
{
    switch (edit) {
    case IbanEdit::Swap:
    case IbanEdit::LookAlike:
        return 0;
    case IbanEdit::Replace:
        return 1;
    default:
        return 2;
    }
}

// A change that any account can be given, and so a hint rather than a
// correction: the check digits alone, or the CIN with them.
bool AnyAccount(const IbanCandidate& c)
{
    return c.checkDigitsOnly || c.edit == IbanEdit::Cin;
}

} // namespace

bool RanksBefore(const IbanCandidate& a, const IbanCandidate& b) noexcept
{
    return std::make_tuple(AnyAccount(a), Tier(a.edit), a.position, a.Text())
        < std::make_tuple(AnyAccount(b), Tier(b.edit), b.position, b.Text());
}

std::size_t FindIbanCandidates(std::string_view text, IbanCandidate* all, std::size_t capacity) noexcept
{
    char e[Longest];
    const std::size_t n = ElectronicFormat(text, e, sizeof e);
    if (n < 4 || n > Longest)
        return 0;
    const IbanVerdict verdict = CheckIbanRegistry(std::string_view(e, n));
    if (verdict.Correct())
        return 0;
    Search search(e, n, all, capacity);
    const Remainders remainders(e, n);
    // The text's own country may be outside the registry; an edit of its
    // code makes one only where Search::Outside says.
    const IbanCountry* country = FindIssuingCountry(std::string_view(e, 2));
    char t[Longest + 1];

    // One character replaced: the country code by any capital that makes a
    // country of this length; the rest as the country's structure allows.
    for (std::size_t i = 0; i < n; ++i) {
        const bool code = i < 2;
        if (!code && !(country && n == country->length))
            break;
        const std::string_view alphabet = code ? Capitals : Alphabet(IbanPositionClass(*country, i + 1));
        const std::size_t q = remainders.At(i);
        for (const char c : alphabet) {
            if (c == e[i] || !remainders.ReplacedIsOne(q, c))
                continue;
            std::memcpy(t, e, n);
            t[i] = c;
            if (code && !CountryOfLength(t, n, search.Outside()))
                continue;
            search.Offer(t, n, IbanEdit::Replace, i + 1, e[i], c);
        }
    }

    // Two neighbours swapped.
    for (std::size_t i = 0; i + 1 < n; ++i) {
        if (e[i] == e[i + 1])
            continue;
        std::memcpy(t, e, n);
        std::swap(t[i], t[i + 1]);
        search.Offer(t, n, IbanEdit::Swap, i + 1, e[i], e[i + 1]);
    }

    // One character missing: put in at each gap, where it may make a
    // country (the first three) or where the country's structure says.
    if (n + 1 <= MaxIbanLength) {
        const bool lengthFits = country && country->length == n + 1;
        for (std::size_t g = 0; g <= n; ++g) {
            if (g > 2 && !lengthFits)
                break;
            const std::string_view alphabet = g < 2 ? Capitals
                : g < 4                             ? Digits
                                                    : Alphabet(IbanPositionClass(*country, g + 1));
            for (const char c : alphabet) {
                // Past the check digits the remainder says first.
                if (g >= 4 && !remainders.InsertedIsOne(g - 4, c))
                    continue;
                std::memcpy(t, e, g);
                t[g] = c;
                std::memcpy(t + g + 1, e + g, n - g);
                if (g < 3 && !CountryOfLength(t, n + 1, search.Outside()))
                    continue;
                search.Offer(t, n + 1, IbanEdit::Insert, g + 1, 0, c);
            }
        }
    }

    // One character too many: taken away.
    if (n > 4) {
        const bool lengthFits = country && country->length == n - 1;
        for (std::size_t i = 0; i < n; ++i) {
            if (i > 2 && !lengthFits)
                break;
            std::memcpy(t, e, i);
            std::memcpy(t + i, e + i + 1, n - i - 1);
            if (i < 3 && !CountryOfLength(t, n - 1, search.Outside()))
                continue;
            search.Offer(t, n - 1, IbanEdit::Remove, i + 1, e[i], 0);
        }
    }

    // Check digits that agree with a CIN that ABI, CAB and account do not
    // call for were made over a BBAN that was already wrong (a slip made
    // after them would, but for chance, break them), so the edits above
    // seldom lead back. The slip may be the CIN itself, or a character of
    // ABI, CAB or account that the CIN was computed without. The CIN, one
    // letter modulo 26, fits 12 to 32 of the 510 replacements of those 22
    // characters (bankcodes/README.md), so it points at none of them and
    // none is offered; what the text does give is the IBAN of ABI, CAB and
    // account as they were written, with their CIN.
    if (verdict.fault == IbanFault::NationalDigits && NationalDigitIsCin(*verdict.country) && IsCapital(verdict.cin)) {
        std::memcpy(t, e, n);
        t[4] = verdict.cin;
        t[2] = t[3] = '0';
        const int check = 98 - Mod97::IbanRemainder(std::string_view(t, n));
        t[2] = static_cast<char>('0' + check / 10);
        t[3] = static_cast<char>('0' + check % 10);
        search.Offer(t, n, IbanEdit::Cin, 5, e[4], verdict.cin);
    }
    return search.Count();
}

IbanSuggestions SuggestIbans(std::string_view text) noexcept
{
    IbanSuggestions s;
    // Room for many more than a single slip leaves: past it, only counted.
    IbanCandidate all[128];
    s.total = FindIbanCandidates(text, all, std::size(all));
    const std::size_t found = std::min(s.total, std::size(all));
    s.kept = std::min(found, IbanSuggestions::Kept);
    std::partial_sort(all, all + s.kept, all + found, RanksBefore);
    std::copy(all, all + s.kept, s.best.begin());
    return s;
}

} // namespace BkUtils
