#include "BkUtils.h"

#include "Mod97.h"

#include <cstdint>
#include <cstdio>

namespace BkUtils {
namespace {

constexpr int MaxBankCode = 99999;

// What one byte adds to the CIN sum at an even position (2, 4 ... 22: the
// table) and at an odd one (3, 5 ... 23: its own value). A byte that is not
// allowed adds so much below zero that no valid rest can make the sum
// positive again: the checks then cost one comparison at the end, not a
// branch per character.
constexpr int Refused = -1024;

struct CinWeights {
    std::array<std::int16_t, 256> even {};
    std::array<std::int16_t, 256> odd {};
};

constexpr CinWeights MakeCinWeights(bool capitalsAllowed)
{
    CinWeights w;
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

constexpr CinWeights DigitWeights = MakeCinWeights(false);
constexpr CinWeights AccountWeights = MakeCinWeights(true);

constexpr std::size_t Byte(char c)
{
    return static_cast<unsigned char>(c);
}

// Sum over ABI and CAB (positions 2-11) given as ten characters; negative
// when one of them is not a digit.
int CodesSum(const char* codes)
{
    int sum = 0;
    for (std::size_t i = 0; i < 10; i += 2)
        sum += DigitWeights.even[Byte(codes[i])] + DigitWeights.odd[Byte(codes[i + 1])];
    return sum;
}

// Sum over the account (positions 12-23); negative when one of its twelve
// characters is neither a digit nor a capital.
int AccountSum(const char* account)
{
    int sum = 0;
    for (std::size_t i = 0; i < AccountLength; i += 2)
        sum += AccountWeights.even[Byte(account[i])] + AccountWeights.odd[Byte(account[i + 1])];
    return sum;
}

constexpr std::size_t Slot(char c0, char c1)
{
    return static_cast<std::size_t>((c0 - 'A') * 26 + (c1 - 'A'));
}

// IbanLengthTable by code, 0 for a code it lacks (no text of length 0 has one).
constexpr std::array<std::size_t, 26 * 26> TableLength = [] {
    std::array<std::size_t, 26 * 26> t {};
    for (const IbanLength& row : IbanLengthTable) {
        if (t[Slot(row.country[0], row.country[1])] != 0)
            throw "each country is in the table once";
        t[Slot(row.country[0], row.country[1])] = row.length;
    }
    return t;
}();

// Out of line and cold: building the message's string and calling through
// std::function would otherwise give every check a stack frame it never uses.
[[gnu::noinline, gnu::cold]] void Warn(const std::function<void(const std::string&)>& warn)
{
    warn(std::string(IbanWarning));
}

} // namespace

std::string ComputeCIN(int abi, int cab, const std::string& account)
{
    // A six-digit code beside an eleven-character account would still make 23
    // characters: it would be the CIN of some other BBAN, so every part is
    // bounded on its own.
    if (abi < 0 || abi > MaxBankCode || cab < 0 || cab > MaxBankCode || account.size() != AccountLength)
        return {};

    char codes[10];
    for (int i = 4; i >= 0; --i) {
        codes[i] = static_cast<char>('0' + abi % 10);
        codes[i + 5] = static_cast<char>('0' + cab % 10);
        abi /= 10;
        cab /= 10;
    }
    const int sum = CodesSum(codes) + AccountSum(account.data());
    if (sum < 0)
        return {};
    return std::string(1, static_cast<char>('A' + sum % 26));
}

char CinLetter(std::string_view body)
{
    if (body.size() != BbanLength - 1)
        return '\0';
    const int sum = CodesSum(body.data()) + AccountSum(body.data() + 10);
    return sum < 0 ? '\0' : static_cast<char>('A' + sum % 26);
}

bool CheckBBAN(const std::string& bban)
{
    return bban.size() == BbanLength && IsCapital(bban[0]) && CinLetter(std::string_view(bban).substr(1)) == bban[0];
}

bool CheckIBAN(const std::string& iban, const std::function<void(const std::string&)>& warn)
{
    const std::size_t n = iban.size();
    if (n < 4) {
        // No table country has a length below 4.
        if (warn)
            Warn(warn);
        return false;
    }
    const char* p = iban.data();
    const char c0 = Upper(p[0]);
    const char c1 = Upper(p[1]);
    const bool letters = IsCapital(c0) && IsCapital(c1);

    // Every row tried, as one look-up: each code is in the table once, so the
    // length a row gives its code is the only length that sets the flag.
    // warn is tested first: it is there or not for a whole list, while known
    // varies from one text to the next.
    if (warn && !(letters && TableLength[Slot(c0, c1)] == n))
        Warn(warn);

    if (!letters || !IsDigit(p[2]) || !IsDigit(p[3]))
        return false;

    // 00, 01 and 99 are never issued: they are the aliases of 97, 98 and 02
    // and would let a mistyped check digit through.
    const int check = (p[2] - '0') * 10 + (p[3] - '0');
    if (check < 2 || check > 98)
        return false;

    // The remainder runs over the whole text from position 5, then the first
    // four characters, so nothing past position 103 escapes it.
    return Mod97::RemainderIsOne(std::string_view(p, n));
}

std::string ItalianIban(int abi, int cab, const std::string& account)
{
    const std::string cin = ComputeCIN(abi, cab, account);
    if (cin.empty())
        return {};
    std::string iban = "IT00" + cin;
    char codes[11];
    std::snprintf(codes, sizeof codes, "%05d%05d", abi, cab);
    iban += codes;
    iban += account;
    // The check digits are 98 minus the remainder of BBAN + "IT00".
    const int check = 98 - Mod97::Remainder(iban);
    iban[2] = static_cast<char>('0' + check / 10);
    iban[3] = static_cast<char>('0' + check % 10);
    return iban;
}

bool IbanRemainderIsOne(std::string_view text)
{
    return text.size() >= 4 && Mod97::RemainderIsOne(text);
}

} // namespace BkUtils
