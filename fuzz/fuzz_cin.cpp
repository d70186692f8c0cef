// ComputeCIN with any ABI and CAB (negative and too large included) and any
// account bytes: the letter or nothing, by the stated rule, and the letter
// is the textbook one and the only one that CheckBBAN accepts.
#include "BkUtils.h"
#include "Require.h"
#include "Textbook.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

int TakeInt(const std::uint8_t*& data, std::size_t& size)
{
    std::int32_t v = 0;
    const std::size_t n = size < sizeof v ? size : sizeof v;
    std::memcpy(&v, data, n);
    data += n;
    size -= n;
    // Mostly in range, so that the letters themselves get exercised.
    return (v & 1) ? v : static_cast<int>((static_cast<std::uint32_t>(v) >> 1) % 100000);
}

bool IsBodyChar(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z');
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    const int abi = TakeInt(data, size);
    const int cab = TakeInt(data, size);
    const std::string account(reinterpret_cast<const char*>(data), size);

    const std::string cin = BkUtils::ComputeCIN(abi, cab, account);

    bool valid = abi >= 0 && abi <= 99999 && cab >= 0 && cab <= 99999 && account.size() == 12;
    for (const char c : account)
        valid = valid && IsBodyChar(c);
    Require(cin.empty() != valid, "a letter exactly for a valid body", input);
    const std::string iban = BkUtils::ItalianIban(abi, cab, account);
    Require(iban.empty() != valid, "an IBAN exactly for a valid body", input);
    if (!valid)
        return 0;

    Require(cin.size() == 1 && cin[0] >= 'A' && cin[0] <= 'Z', "one capital letter", input);
    char codes[11];
    std::snprintf(codes, sizeof codes, "%05d%05d", abi, cab);
    const std::string body = codes + account;
    Require(cin[0] == Textbook::Cin(body), "the textbook letter", input);
    for (char letter = 'A'; letter <= 'Z'; ++letter)
        Require(BkUtils::CheckBBAN(letter + body) == (letter == cin[0]), "CheckBBAN accepts only that letter", input);
    Require(iban == "IT" + Textbook::IbanCheckDigits("IT", cin + body) + cin + body, "the textbook IBAN", input);
    Require(BkUtils::CheckIBAN(iban, {}), "the composed IBAN passes CheckIBAN", input);
    return 0;
}
