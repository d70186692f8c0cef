#include "BkUtils.h"

namespace BkUtils {
namespace {

constexpr std::size_t BbanLength = 23;
constexpr std::size_t AccountLength = 12;
constexpr int MaxBankCode = 99999;

constexpr bool IsDigit(char c) { return c >= '0' && c <= '9'; }
constexpr bool IsCapital(char c) { return c >= 'A' && c <= 'Z'; }
constexpr bool IsDigitOrCapital(char c) { return IsDigit(c) || IsCapital(c); }
constexpr char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Positions 2-11 digits, 12-23 digits or capitals; body[0] (the CIN place) is
// not looked at.
bool BodyCharactersValid(std::string_view body)
{
    for (std::size_t i = 1; i < 11; ++i) {
        if (!IsDigit(body[i]))
            return false;
    }
    for (std::size_t i = 11; i < BbanLength; ++i) {
        if (!IsDigitOrCapital(body[i]))
            return false;
    }
    return true;
}

// Check value 0-25 over positions 2-23 of a body that passed BodyCharactersValid.
int CinCheckValue(std::string_view body)
{
    int sum = 0;
    for (std::size_t i = 1; i < BbanLength; ++i) {
        const int v = CharValue(body[i]);
        // Index 1 is position 2: even positions use the table.
        sum += (i % 2 == 1) ? CinOddTable[static_cast<std::size_t>(v)] : v;
    }
    return sum % 26;
}

void PutFiveDigits(char* out, int value)
{
    for (int i = 4; i >= 0; --i) {
        out[i] = static_cast<char>('0' + value % 10);
        value /= 10;
    }
}

int IbanValue(char c)
{
    return IsDigit(c) ? c - '0' : static_cast<unsigned char>(c) - 55;
}

int Mod97Step(int r, char c)
{
    const int v = IbanValue(c);
    return v <= 9 ? (r * 10 + v) % 97 : (r * 100 + v) % 97;
}

} // namespace

std::string ComputeCIN(int abi, int cab, const std::string& account)
{
    // A six-digit code beside an eleven-character account would still make 23
    // characters: it would be the CIN of some other BBAN, so every part is
    // bounded on its own.
    if (abi < 0 || abi > MaxBankCode || cab < 0 || cab > MaxBankCode || account.size() != AccountLength)
        return {};

    char body[BbanLength];
    body[0] = ' ';
    PutFiveDigits(body + 1, abi);
    PutFiveDigits(body + 6, cab);
    account.copy(body + 11, AccountLength);

    const std::string_view view(body, BbanLength);
    if (!BodyCharactersValid(view))
        return {};
    return std::string(1, static_cast<char>('A' + CinCheckValue(view)));
}

bool CheckBBAN(const std::string& bban)
{
    if (bban.size() != BbanLength || !IsCapital(bban[0]) || !BodyCharactersValid(bban))
        return false;
    return CharValue(bban[0]) == CinCheckValue(bban);
}

bool CheckIBAN(const std::string& iban, const std::function<void(const std::string&)>& warn)
{
    const std::size_t n = iban.size();
    const char c0 = n > 0 ? Upper(iban[0]) : '\0';
    const char c1 = n > 1 ? Upper(iban[1]) : '\0';

    bool known = false;
    for (const IbanLength& row : IbanLengthTable) {
        if (n >= 2 && row.country[0] == c0 && row.country[1] == c1 && row.length == n)
            known = true;
    }
    if (!known && warn)
        warn(std::string(IbanWarning));

    if (n < 4 || !IsCapital(c0) || !IsCapital(c1) || !IsDigit(iban[2]) || !IsDigit(iban[3]))
        return false;
    for (const char c : iban) {
        if (!IsDigitOrCapital(Upper(c)))
            return false;
    }

    // 00, 01 and 99 are never issued: they are the aliases of 97, 98 and 02
    // and would let a mistyped check digit through.
    const int check = (iban[2] - '0') * 10 + (iban[3] - '0');
    if (check < 2 || check > 98)
        return false;

    // The remainder runs over the whole text from position 5, then the first
    // four characters, so nothing past position 103 escapes it.
    int r = 0;
    for (std::size_t i = 4; i < n; ++i)
        r = Mod97Step(r, Upper(iban[i]));
    for (std::size_t i = 0; i < 4; ++i)
        r = Mod97Step(r, Upper(iban[i]));
    return r == 1;
}

} // namespace BkUtils
