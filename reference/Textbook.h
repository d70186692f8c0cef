#pragma once

#include <string>

// The check values computed the slow, obvious way, one character at a time,
// as the published descriptions give them. Tests, fuzzers and benchmarks
// compare the program's routines with these; the program never uses them.
namespace Textbook {

// Value of a digit or capital in the remainder: "0"-"9" are 0-9, "A"-"Z" are
// 10-35 and count as two digits. Other bytes are not expected.
inline int Remainder97(const std::string& digitsAndCapitals)
{
    int r = 0;
    for (const char c : digitsAndCapitals) {
        if (c >= '0' && c <= '9') {
            r = (r * 10 + (c - '0')) % 97;
        } else {
            const int v = c - 'A' + 10;
            r = (r * 10 + v / 10) % 97;
            r = (r * 10 + v % 10) % 97;
        }
    }
    return r;
}

// True when iban, after upper-casing "a"-"z", is two capitals, two digits of
// 02-98 and digits or capitals, and moving its first four characters to the
// end leaves remainder 1.
inline bool IbanIsValid(std::string iban)
{
    for (char& c : iban)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    const auto capital = [](char c) { return c >= 'A' && c <= 'Z'; };
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    if (iban.size() < 4 || !capital(iban[0]) || !capital(iban[1]) || !digit(iban[2]) || !digit(iban[3]))
        return false;
    for (const char c : iban)
        if (!capital(c) && !digit(c))
            return false;
    const int check = (iban[2] - '0') * 10 + (iban[3] - '0');
    return check >= 2 && check <= 98 && Remainder97(iban.substr(4) + iban.substr(0, 4)) == 1;
}

// Two check digits that give country + digits + rest remainder 1.
inline std::string IbanCheckDigits(const std::string& country, const std::string& rest)
{
    const int cd = 98 - Remainder97(rest + country + "00");
    return std::string {char('0' + cd / 10), char('0' + cd % 10)};
}

// The CIN of a 22-character body (ABI, CAB, account; digits and capitals):
// odd positions weighted by the published table, even ones by their value
// ("0"-"9" and "A"-"Z" both count 0-9, 0-25), the sum modulo 26 as a letter.
inline char Cin(const std::string& body)
{
    static const int odd[26]
        = {1, 0, 5, 7, 9, 13, 15, 17, 19, 21, 2, 4, 18, 20, 11, 3, 6, 8, 12, 14, 16, 10, 22, 25, 24, 23};
    int sum = 0;
    for (std::size_t i = 0; i < body.size(); ++i) {
        const char c = body[i];
        const int v = (c >= '0' && c <= '9') ? c - '0' : c - 'A';
        sum += (i % 2 == 0) ? odd[v] : v;
    }
    return static_cast<char>('A' + sum % 26);
}

} // namespace Textbook
