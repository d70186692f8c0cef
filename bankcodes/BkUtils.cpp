#include "BkUtils.h"

#include "CodeIndex.h"
#include "Mod97.h"

#include <cstdint>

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

int PairSum(const char* p, std::size_t n, const Weights& w)
{
    int sum = 0;
    for (std::size_t i = 0; i < n; i += 2)
        sum += w.even[Byte(p[i])] + w.odd[Byte(p[i + 1])];
    return sum;
}

constexpr std::size_t CodesLength = BbanLength - 1 - AccountLength;

// The weighted sum of a body (ABI, CAB, account: 22 characters from body),
// or a negative number when a character is not allowed where it stands.
int BodySum(const char* body)
{
    return PairSum(body, CodesLength, CodeWeights) + PairSum(body + CodesLength, AccountLength, AccountWeights);
}

// The CIN letter of a body's sum; '\0' for a refused one. A body's sum is
// at most 22 * 25.
char Letter(int sum)
{
    return sum < 0 ? '\0' : static_cast<char>('A' + sum % 26);
}

// IbanLengthTable's length for each country code, 0 for a code it lacks (no
// text of length 0 has one).
constexpr auto IbanLengthByCode = CodeIndex::Build<std::uint8_t>(
    IbanLengthTable, std::uint8_t {0}, [](const IbanLength& row) { return row.country; },
    [](const IbanLength& row, std::size_t) { return static_cast<std::uint8_t>(row.length); });

// Out of line and cold: a check that warns is rare, and calling through
// std::function would otherwise give every check a frame it never uses.
[[gnu::noinline, gnu::cold]] void Warn(const std::function<void(const std::string&)>& warn)
{
    warn(std::string(IbanWarning));
}

// The rule a refused text breaks, for JudgeWindowIban: the same tests in
// their order, one at a time. Apart and cold: the verdict's common case
// needs none of it.
[[gnu::noinline, gnu::cold]] WindowIbanFault RefusedFor(std::string_view iban, std::size_t& position)
{
    const auto letter = [](char c) { return IsCapital(Upper(c)); };
    const auto alphanumeric = [&](char c) { return IsDigit(c) || letter(c); };
    if (iban.empty())
        return WindowIbanFault::Empty;
    if (iban.size() < 4)
        return WindowIbanFault::TooShort;
    if (!letter(iban[0]) || !letter(iban[1]))
        return WindowIbanFault::NotACountry;
    if (!IsDigit(iban[2]) || !IsDigit(iban[3]))
        return WindowIbanFault::NotDigits;
    for (std::size_t i = 4; i < iban.size(); ++i) {
        if (!alphanumeric(iban[i])) {
            position = i + 1;
            return iban[i] == ' ' ? WindowIbanFault::Space : WindowIbanFault::Character;
        }
    }
    const int check = (iban[2] - '0') * 10 + (iban[3] - '0');
    return check < 2 || check > 98 ? WindowIbanFault::CheckDigitRange : WindowIbanFault::CheckDigits;
}

} // namespace

bool IbanInLengthTable(std::string_view iban) noexcept
{
    if (iban.size() < 4)
        return false; // no row has a length below 4
    const std::size_t slot = CodeIndex::FoldedSlot(iban[0], iban[1]);
    return slot < CodeIndex::Slots && IbanLengthByCode[slot] == iban.size();
}

char CinLetter(std::string_view body) noexcept
{
    if (body.size() != BbanLength - 1)
        return '\0';
    return Letter(BodySum(body.data()));
}

std::string ComputeCIN(int abi, int cab, const std::string& account)
{
    // A six-digit code beside an eleven-character account would still make 23
    // characters: it would be the CIN of some other BBAN, so every part is
    // bounded on its own.
    if (abi < 0 || abi > MaxBankCode || cab < 0 || cab > MaxBankCode || account.size() != AccountLength)
        return {};
    // The body as CinLetter reads it: the codes with their leading zeros.
    char body[BbanLength - 1];
    for (std::size_t i = 5; i-- > 0; abi /= 10, cab /= 10) {
        body[i] = static_cast<char>('0' + abi % 10);
        body[5 + i] = static_cast<char>('0' + cab % 10);
    }
    account.copy(body + CodesLength, AccountLength);
    const char letter = Letter(BodySum(body));
    return letter == '\0' ? std::string() : std::string(1, letter);
}

bool CheckBBAN(const std::string& bban)
{
    if (bban.size() != BbanLength)
        return false;
    return IsCapital(bban[0]) && CinLetter(std::string_view(bban).substr(1)) == bban[0];
}

WindowIbanVerdict JudgeWindowIban(std::string_view iban) noexcept
{
    WindowIbanVerdict v;
    v.warned = !IbanInLengthTable(iban);
    // 00, 01 and 99 are never issued: they are the aliases of 97, 98 and 02
    // and would let a mistyped check digit through. Computed whatever the
    // two characters are, since the letters and digits are tested with the
    // remainder, in one pass; what they give for other bytes does not count.
    // The remainder runs over the whole text from position 5, then the first
    // four characters, so nothing past position 103 escapes it.
    const std::size_t n = iban.size();
    const bool correct = n >= 4
        && (static_cast<unsigned>(iban[2] - '0') * 10u + static_cast<unsigned>(iban[3] - '0') - 2u <= 96u)
        && Mod97::IbanIsOne(iban);
    if (!correct)
        v.fault = RefusedFor(iban, v.position);
    return v;
}

bool CheckIBAN(const std::string& iban, const std::function<void(const std::string&)>& warn)
{
    const WindowIbanVerdict v = JudgeWindowIban(iban);
    if (v.warned && warn)
        Warn(warn);
    return v.Correct();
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
