#include "NationalDigits.h"

#include "BkUtils.h"
#include "Mod97.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <iterator>

// Each rule below was confirmed on real IBANs or account numbers published by
// their holders (tests/tst_registry.cpp lists them), and on the registry's
// example; bankcodes/README.md has the table of where each is published,
// whether it refuses or warns, and why. A rule refuses only where its
// publisher makes it hold for every account of the country and real IBANs
// confirm it; where real accounts break it, it warns (Finland, whose payment
// institutions' accounts need not follow the Luhn digit, and Iceland, where
// kennitölur issued from 18 February 2026 have no check digit). Countries
// whose rules are per bank (Germany, Austria, Switzerland), no longer
// universal (the Netherlands' "elfproef") or not confirmed here on a real
// account (Mauritania, Burundi and Djibouti, whose examples fit Tunisia's
// key, and Timor-Leste, whose example fits MOD 97-10) are left to the
// structure check.
namespace BkUtils {
namespace {

constexpr int Digit(char c)
{
    return c - '0';
}

// The digits of text as a number; at most 18 of them.
constexpr std::uint64_t Number(std::string_view text)
{
    std::uint64_t n = 0;
    for (const char c : text)
        n = n * 10 + static_cast<unsigned>(Digit(c));
    return n;
}

// Sum of digit i times weight i.
template <std::size_t N> constexpr int Weighted(std::string_view digits, const int (&weights)[N])
{
    int sum = 0;
    for (std::size_t i = 0; i < N && i < digits.size(); ++i)
        sum += Digit(digits[i]) * weights[i];
    return sum;
}

constexpr bool AllDigits(std::string_view text)
{
    for (const char c : text)
        if (c < '0' || c > '9')
            return false;
    return true;
}

// Belgium: the last two digits are the first ten modulo 97, 97 for a
// remainder of 0 (Febelfin, structure of the Belgian account number).
bool Belgium(std::string_view b)
{
    const int r = static_cast<int>(Number(b.substr(0, 10)) % 97);
    return (r == 0 ? 97 : r) == static_cast<int>(Number(b.substr(10, 2)));
}

// Two check digits that are 97 minus a remainder by 97: always 01-97, so
// 00, 98 and 99, which give the same remainder as 97, 01 and 02, are
// stand-ins that no account has.
bool KeyInRange(std::string_view key)
{
    const auto k = Number(key);
    return k >= 1 && k <= 97;
}

// Two check digits that are 98 minus a remainder by 97 (ISO 7064 MOD
// 97-10): always 02-98, as the IBAN's own, so 00, 01 and 99 are stand-ins.
bool CheckInRange(std::string_view check)
{
    return Mod97::CheckDigitsInRange(static_cast<int>(Number(check)));
}

// France and Monaco: the clé RIB. Letters of the account stand for digits
// (A, J = 1; B, K, S = 2 ... I, R, Z = 9), and 89 × bank + 15 × branch + 3 ×
// account + key is a multiple of 97, the key being 97 minus a remainder
// (CFONB, relevé d'identité bancaire).
bool CleRib(std::string_view b)
{
    std::uint64_t account = 0;
    for (const char c : b.substr(10, 11)) {
        int v = 0;
        if (c >= '0' && c <= '9')
            v = Digit(c);
        else if (c <= 'I')
            v = c - 'A' + 1;
        else if (c <= 'R')
            v = c - 'J' + 1;
        else
            v = c - 'S' + 2;
        account = account * 10 + static_cast<unsigned>(v);
    }
    const std::uint64_t sum
        = 89 * Number(b.substr(0, 5)) + 15 * Number(b.substr(5, 5)) + 3 * account + Number(b.substr(21, 2));
    return sum % 97 == 0 && KeyInRange(b.substr(21, 2));
}

// Spain: the two digits of the Código Cuenta Cliente, the first over "00"
// + bank + branch, the second over the account, each 11 minus the weighted
// sum modulo 11 with weights 1, 2, 4, 8, 5, 10, 9, 7, 3, 6; 11 gives 0 and
// 10 gives 1 (Banco de España, CCC).
bool Spain(std::string_view b)
{
    static constexpr int weights[10] = {1, 2, 4, 8, 5, 10, 9, 7, 3, 6};
    const auto digit = [](int sum) {
        const int d = 11 - sum % 11;
        return d == 11 ? 0 : d == 10 ? 1 : d;
    };
    // "00" + bank + branch: the two leading zeros take the first two weights.
    int codes = 0;
    for (std::size_t i = 0; i < 8; ++i)
        codes += Digit(b[i]) * weights[i + 2];
    return digit(codes) == Digit(b[8]) && digit(Weighted(b.substr(10, 10), weights)) == Digit(b[9]);
}

// Portugal: the NIB (bank, branch, account, two check digits 02-98)
// leaves 1 modulo 97 (Banco de Portugal, ISO 7064 MOD 97-10).
bool Portugal(std::string_view b)
{
    return Mod97::Remainder(b) == 1 && CheckInRange(b.substr(b.size() - 2));
}

// Norway: the eleventh digit is 11 minus the weighted sum of the first ten
// modulo 11 (weights 5, 4, 3, 2, 7, 6, 5, 4, 3, 2), 0 for 11; a remainder
// of 1 gives no valid account (Finans Norge, MOD11 of the kontonummer).
// For an account whose fifth and sixth digits are "00", ECBS TR201 has the
// digit cover the seventh to tenth only; with that one source and no second,
// such accounts are left to the IBAN's own check digits, so that no real
// account is refused.
bool Norway(std::string_view b)
{
    if (b.substr(4, 2) == "00")
        return true;
    static constexpr int weights[10] = {5, 4, 3, 2, 7, 6, 5, 4, 3, 2};
    const int r = Weighted(b.substr(0, 10), weights) % 11;
    if (r == 1)
        return false;
    return (r == 0 ? 0 : 11 - r) == Digit(b[10]);
}

// Finland: the Luhn check (weights 1, 2 from the right, digits of products
// summed) over the 14-digit machine form of the account, as Finance
// Finland's "The structure of Finnish bank account numbers" (2009) gives it
// for the bank groups of its day. It warns only: accounts are issued in the
// IBAN format alone since SEPA, Finance Finland grants new institution codes
// without a check digit rule, and real IBANs of the payment institution with
// code 798 (Viva Payment Services) break it, which led ibantools to drop the
// rule (issue 354).
bool Finland(std::string_view b)
{
    int sum = 0;
    for (std::size_t i = 0; i < b.size(); ++i) {
        int d = Digit(b[b.size() - 1 - i]);
        if (i % 2 == 1) {
            d *= 2;
            if (d > 9)
                d -= 9;
        }
        sum += d;
    }
    return sum % 10 == 0;
}

// Estonia: the last digit by the 7-3-1 method over the domestic account
// number without its bank code (positions 3-15), weights 7, 3, 1 from the
// right, (10 - sum mod 10) mod 10 (Eesti Pangaliit).
bool Estonia(std::string_view b)
{
    static constexpr int weights[3] = {7, 3, 1};
    int sum = 0;
    const std::string_view account = b.substr(2, 13);
    for (std::size_t i = 0; i < account.size(); ++i)
        sum += Digit(account[account.size() - 1 - i]) * weights[i % 3];
    return (10 - sum % 10) % 10 == Digit(b[15]);
}

// Slovenia, Montenegro, Serbia, North Macedonia, Bosnia and Herzegovina:
// the whole BBAN, its last two digits being the check, leaves 1 modulo 97
// (ISO 7064 MOD 97-10, as their central banks prescribe). A Macedonian
// account may hold letters; no rule for those was confirmed here.
bool Mod97Bban(std::string_view b)
{
    return !AllDigits(b) || (Mod97::Remainder(b) == 1 && CheckInRange(b.substr(b.size() - 2)));
}

// Tunisia: the RIB's last two digits, 97 minus the remainder of the first
// eighteen followed by "00", make the whole RIB a multiple of 97 (Banque
// Centrale de Tunisie, relevé d'identité bancaire). Confirmed on the
// registry's example and on the RIB of the BCT's "Fonds Citoyen 111".
bool Tunisia(std::string_view b)
{
    return Mod97::Remainder(b) == 0 && KeyInRange(b.substr(18, 2));
}

// Albania: the eighth digit checks the bank and branch codes before it,
// weighted 9, 7, 3, 1, 9, 7, 3: with it, weighted 1, the sum is a multiple
// of 10 (Banka e Shqipërisë). Confirmed on the registry's example and on
// accounts published by the Ministry of Defence and the Order of Malta in
// Albania.
bool Albania(std::string_view b)
{
    static constexpr int weights[8] = {9, 7, 3, 1, 9, 7, 3, 1};
    return Weighted(b.substr(0, 8), weights) % 10 == 0;
}

// Iceland: the last ten digits are the holder's kennitala, whose ninth
// digit is 11 minus the first eight weighted 3, 2, 7, 6, 5, 4, 3, 2 modulo
// 11, 0 for 11; a remainder of 1 gives no kennitala (Þjóðskrá Íslands).
// Confirmed on the registry's example and on the Icelandic Red Cross's
// account and kennitala. It warns only: Þjóðskrá issues kennitölur without
// that check digit from 18 February 2026 (skra.is, "Um kennitölur"), so a
// new holder's account breaks it.
bool Iceland(std::string_view b)
{
    static constexpr int weights[8] = {3, 2, 7, 6, 5, 4, 3, 2};
    const std::string_view kennitala = b.substr(12, 10);
    const int r = Weighted(kennitala.substr(0, 8), weights) % 11;
    return r != 1 && (r == 0 ? 0 : 11 - r) == Digit(kennitala[8]);
}

// ISO 7064 MOD 11,10 over digits, the last being the check.
bool Mod1110(std::string_view digits)
{
    int p = 10;
    for (std::size_t i = 0; i + 1 < digits.size(); ++i) {
        int s = (p + Digit(digits[i])) % 10;
        if (s == 0)
            s = 10;
        p = 2 * s % 11;
    }
    return (p + Digit(digits.back())) % 10 == 1;
}

// Croatia: the bank code (7 digits) and the account (10 digits) each end in
// an ISO 7064 MOD 11,10 check digit (Hrvatska narodna banka).
bool Croatia(std::string_view b)
{
    return Mod1110(b.substr(0, 7)) && Mod1110(b.substr(7, 10));
}

// Poland: the eighth digit of the sort code makes 3, 9, 7, 1, 3, 9, 7, 1
// times its eight digits a multiple of 10 (Narodowy Bank Polski, numer
// rozliczeniowy). The account's own check is the IBAN's.
bool Poland(std::string_view b)
{
    static constexpr int weights[8] = {3, 9, 7, 1, 3, 9, 7, 1};
    return Weighted(b.substr(0, 8), weights) % 10 == 0;
}

// Czechia and Slovakia: the prefix weighted 10, 5, 8, 4, 2, 1 and the
// account weighted 6, 3, 7, 9, 10, 5, 8, 4, 2, 1 are each a multiple of 11
// (ČNB decree 169/2011; NBS decree 1/2012).
bool CzechSlovak(std::string_view b)
{
    static constexpr int prefix[6] = {10, 5, 8, 4, 2, 1};
    static constexpr int account[10] = {6, 3, 7, 9, 10, 5, 8, 4, 2, 1};
    return Weighted(b.substr(4, 6), prefix) % 11 == 0 && Weighted(b.substr(10, 10), account) % 11 == 0;
}

// Czechia: the basic part of the account number (its last ten digits) has
// at least two digits that are not zero (ČNB decree 169/2011, § 5, as decree
// 62/2004 before it). An all-zero account passes the weights above, since
// every sum is 0, but names no account: CZ0401000000000000000000.
bool CzechAccountPossible(std::string_view b)
{
    int nonZero = 0;
    for (const char c : b.substr(10, 10))
        nonZero += c != '0';
    return nonZero >= 2;
}

// Hungary: bank and branch with their check digit (8 digits), then the
// account with its own (16 digits), each weighted 9, 7, 3, 1 over and over
// to a multiple of 10 (MNB, the CDV digits of the pénzforgalmi jelzőszám).
bool Hungary(std::string_view b)
{
    static constexpr int weights[16] = {9, 7, 3, 1, 9, 7, 3, 1, 9, 7, 3, 1, 9, 7, 3, 1};
    return Weighted(b.substr(0, 8), weights) % 10 == 0 && Weighted(b.substr(8, 16), weights) % 10 == 0;
}

// Italy and San Marino: the CIN, the first character of the BBAN, is the
// one the rest calls for, by ComputeCIN's rule (CinLetter). The class test
// has run: ABI and CAB are digits, the account digits and capitals.
bool Cin(std::string_view b, char& cin)
{
    const char letter = CinLetterOfFittingBody(b.substr(1));
    if (letter != '\0' && letter == b[0])
        return true;
    cin = letter;
    return false;
}

using Rule = bool (*)(std::string_view bban, char& cin);
using Format = bool (*)(std::string_view bban);

template <bool (*Check)(std::string_view)> bool Plain(std::string_view bban, char&)
{
    return Check(bban);
}

bool NoRule(std::string_view, char&)
{
    return true;
}

// The countries whose BBAN begins with the Italian CIN.
constexpr std::string_view CinCountries[] = {"IT", "SM"};

// A country's national rule, whether breaking it refuses the IBAN, and
// what else its account number's format rules out (nullptr: nothing, and
// no call on every line of a list).
struct National {
    Rule rule = NoRule;
    bool refuses = true;
    Format possible = nullptr;
};

// Each registry row's rule, by the row's index. A rule for a code the
// registry lacks does not build.
constexpr std::array<National, IbanRegistryTable.size()> Rules = [] {
    std::array<National, IbanRegistryTable.size()> r {};
    const auto row = [&](std::string_view code) -> National& {
        for (std::size_t i = 0; i < IbanRegistryTable.size(); ++i)
            if (IbanRegistryTable[i].code == code)
                return r[i];
        throw "a national rule for a country the registry lacks";
    };
    const auto set = [&](std::string_view code, Rule rule) { row(code).rule = rule; };
    for (const std::string_view code : CinCountries)
        set(code, Cin);
    set("BE", Plain<Belgium>);
    set("FR", Plain<CleRib>);
    set("MC", Plain<CleRib>);
    set("ES", Plain<Spain>);
    set("PT", Plain<Portugal>);
    set("NO", Plain<Norway>);
    set("FI", Plain<Finland>);
    set("EE", Plain<Estonia>);
    for (const std::string_view code : {"SI", "ME", "RS", "MK", "BA"})
        set(code, Plain<Mod97Bban>);
    set("HR", Plain<Croatia>);
    set("PL", Plain<Poland>);
    set("CZ", Plain<CzechSlovak>);
    set("SK", Plain<CzechSlovak>);
    set("HU", Plain<Hungary>);
    set("TN", Plain<Tunisia>);
    set("AL", Plain<Albania>);
    set("IS", Plain<Iceland>);
    // Real accounts break these two (see their rules): a warning, never a
    // refusal.
    row("FI").refuses = false;
    row("IS").refuses = false;
    row("CZ").possible = CzechAccountPossible;
    return r;
}();

const National& Of(const IbanCountry& country)
{
    return Rules[static_cast<std::size_t>(&country - IbanRegistryTable.data())];
}

} // namespace

NationalCheck CheckNationalDigits(const IbanCountry& country, std::string_view bban, char& cin) noexcept
{
    const National& n = Of(country);
    // The CIN, the rule of most lines of an Italian list, called by name so
    // that it is inlined here (200,000 lines: 1.7 M fewer instructions than
    // through the pointer, callgrind, rarerada-check iban).
    if (!(n.rule == Cin ? Cin(bban, cin) : n.rule(bban, cin)))
        return n.refuses ? NationalCheck::Broken : NationalCheck::Unconfirmed;
    return !n.possible || n.possible(bban) ? NationalCheck::Holds : NationalCheck::ImpossibleAccount;
}

bool NationalRuleRefuses(const IbanCountry& country) noexcept
{
    return Of(country).refuses;
}

bool NationalDigitIsCin(const IbanCountry& country) noexcept
{
    return std::find(std::begin(CinCountries), std::end(CinCountries), country.code) != std::end(CinCountries);
}

} // namespace BkUtils
