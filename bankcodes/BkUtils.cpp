#include "BkUtils.h"

#include "CinSum.h"
#include "Mod97.h"

#include <cstdint>
#include <cstdio>

namespace BkUtils {
namespace {

constexpr int MaxBankCode = 99999;

constexpr int Odd(int digit)
{
    return CinOddTable[static_cast<std::size_t>(digit)];
}

// What a bank code adds to the CIN sum, by its first three digits and by its
// last two: the ABI stands at positions 2-6, so its first, third and fifth
// digits take the table; the CAB at 7-11, so its second and fourth do. Two
// look-ups and one division each, instead of five divisions in a chain.
struct CodeSums {
    std::array<std::uint8_t, 1000> abiHigh {}, cabHigh {};
    std::array<std::uint8_t, 100> abiLow {}, cabLow {};
};

constexpr CodeSums MakeCodeSums()
{
    CodeSums t;
    for (int h = 0; h < 1000; ++h) {
        const int d0 = h / 100, d1 = h / 10 % 10, d2 = h % 10;
        t.abiHigh[static_cast<std::size_t>(h)] = static_cast<std::uint8_t>(Odd(d0) + d1 + Odd(d2));
        t.cabHigh[static_cast<std::size_t>(h)] = static_cast<std::uint8_t>(d0 + Odd(d1) + d2);
    }
    for (int l = 0; l < 100; ++l) {
        const int d3 = l / 10, d4 = l % 10;
        t.abiLow[static_cast<std::size_t>(l)] = static_cast<std::uint8_t>(d3 + Odd(d4));
        t.cabLow[static_cast<std::size_t>(l)] = static_cast<std::uint8_t>(Odd(d3) + d4);
    }
    return t;
}

constexpr CodeSums Codes = MakeCodeSums();

// An empty callback: zero-initialised before anything runs, so it is empty
// even for a check made while statics are built.
const std::function<void(const std::string&)> NoWarning;

// Out of line and cold: calling through std::function would otherwise give
// every check a stack frame it never uses. The message is built once: a list
// of foreign IBANs warns on every line.
[[gnu::noinline, gnu::cold]] void Warn(const std::function<void(const std::string&)>& warn)
{
    static const std::string message(IbanWarning);
    warn(message);
}

} // namespace

std::string ComputeCIN(int abi, int cab, const std::string& account)
{
    // A six-digit code beside an eleven-character account would still make 23
    // characters: it would be the CIN of some other BBAN, so every part is
    // bounded on its own.
    if (abi < 0 || abi > MaxBankCode || cab < 0 || cab > MaxBankCode || account.size() != AccountLength)
        return {};
    // The codes' part first: the account's sum is a call the compiler cannot
    // look into, and the codes' look-ups would otherwise wait for it.
    const auto a = static_cast<unsigned>(abi), c = static_cast<unsigned>(cab);
    const int codesSum
        = Codes.abiHigh[a / 100] + Codes.abiLow[a % 100] + Codes.cabHigh[c / 100] + Codes.cabLow[c % 100];
    const int accountSum = CinSum::Account(account.data());
    if (accountSum < 0)
        return {};
    return std::string(1, CinLetters[static_cast<std::size_t>(codesSum + accountSum + 1)]);
}

bool CheckBBAN(const std::string& bban)
{
    if (bban.size() != BbanLength)
        return false;
    // One branch: the letter's test and the sum's come to a verdict together.
    const bool capital = IsCapital(bban[0]);
    const bool called = CinLetter(std::string_view(bban).substr(1)) == bban[0];
    return capital & called;
}

bool CheckIBAN(const std::string& iban, const std::function<void(const std::string&)>& warn)
{
    return CheckIbanText(iban, warn);
}

bool CheckIbanText(std::string_view iban, const std::function<void(const std::string&)>& warn)
{
    // warn is tested first: it is there or not for a whole list, while the
    // table's answer varies from one text to the next.
    if (warn && !IbanInLengthTable(iban))
        Warn(warn);
    const std::size_t n = iban.size();
    if (n < 4)
        return false;
    const char* p = iban.data();
    // 00, 01 and 99 are never issued: they are the aliases of 97, 98 and 02
    // and would let a mistyped check digit through. Computed whatever the
    // two characters are, since the letters and digits are tested with the
    // remainder, in one pass; what they give for other bytes does not count.
    const unsigned check = static_cast<unsigned>(p[2] - '0') * 10u + static_cast<unsigned>(p[3] - '0');

    // The remainder runs over the whole text from position 5, then the first
    // four characters, so nothing past position 103 escapes it.
    return (check - 2u <= 96u) & Mod97::IbanIsOne(std::string_view(p, n));
}

bool CheckIbanText(std::string_view iban)
{
    // Through the other form, so that the remainder's dispatch has one caller
    // here and is taken into it.
    return CheckIbanText(iban, NoWarning);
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
