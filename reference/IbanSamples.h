#pragma once

#include "Textbook.h"

#include <cstdint>
#include <random>
#include <string>

// A repeatable stream of IBAN lines like a real list, for benchmarks and for
// the tests that compare the command-line checker with the routines: mostly
// valid Italian IBANs, some valid ones of other countries of the table, some
// with one character changed, some malformed (short, lower case, spaced,
// foreign letters, empty).
namespace Textbook {

class IbanSamples {
public:
    explicit IbanSamples(std::uint32_t seed)
        : m_random(seed)
    {
    }

    std::string Next()
    {
        const int kind = Pick(100);
        if (kind < 70)
            return Italian();
        if (kind < 82)
            return Foreign();
        if (kind < 92)
            return Mistyped(kind < 87 ? Italian() : Foreign());
        return Malformed();
    }

private:
    int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(m_random); }

    std::string Digits(int n)
    {
        std::string s;
        for (int i = 0; i < n; ++i)
            s += static_cast<char>('0' + Pick(10));
        return s;
    }

    std::string Italian()
    {
        const std::string codes = Digits(10);
        std::string account = Digits(12);
        if (Pick(10) == 0)
            account[static_cast<std::size_t>(Pick(12))] = static_cast<char>('A' + Pick(26));
        const std::string body = codes + account;
        const std::string bban = std::string(1, Cin(body)) + body;
        return "IT" + IbanCheckDigits("IT", bban) + bban;
    }

    std::string Foreign()
    {
        static const char* const countries[] = {"DE", "FR", "GB", "ES", "NL", "BE", "AT"};
        static const int lengths[] = {22, 27, 22, 24, 18, 16, 20};
        const int c = Pick(7);
        std::string bban = Digits(lengths[c] - 4);
        if (c == 2 || c == 4) // British and Dutch BBANs open with a bank's letters.
            for (int i = 0; i < 4; ++i)
                bban[static_cast<std::size_t>(i)] = static_cast<char>('A' + Pick(26));
        return countries[c] + IbanCheckDigits(countries[c], bban) + bban;
    }

    std::string Mistyped(std::string iban)
    {
        const auto at = static_cast<std::size_t>(2 + Pick(static_cast<int>(iban.size()) - 2));
        const char was = iban[at];
        do
            iban[at] = static_cast<char>('0' + Pick(10));
        while (iban[at] == was);
        return iban;
    }

    std::string Malformed()
    {
        std::string iban = Italian();
        switch (Pick(5)) {
        case 0:
            return iban.substr(0, static_cast<std::size_t>(Pick(static_cast<int>(iban.size()))));
        case 1:
            for (char& c : iban)
                if (c >= 'A' && c <= 'Z')
                    c = static_cast<char>(c - 'A' + 'a');
            return iban;
        case 2:
            return iban.substr(0, 4) + " " + iban.substr(4, 4) + " " + iban.substr(8);
        case 3:
            return "CH93" + Digits(17);
        default:
            return {};
        }
    }

    std::mt19937 m_random;
};

} // namespace Textbook
