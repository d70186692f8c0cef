// CheckIBAN on any bytes: the textbook verdict; the same verdict with and
// without a warning callback and for the text in lower case; the warning at
// most once, with its fixed text, exactly when the country and length are not
// in the table, and the same two answers apart; nothing read past the text.
#include "BkUtils.h"
#include "Cpu.h"
#include "Require.h"
#include "Textbook.h"

#include <cstdint>

namespace {

struct Outcome {
    bool valid;
    int warnings;
};

Outcome Judge(const std::string& iban)
{
    int warnings = 0;
    const bool valid = BkUtils::CheckIBAN(iban, [&](const std::string& text) {
        ++warnings;
        Require(text == BkUtils::IbanWarning, "the warning's own text", iban);
    });
    return {valid, warnings};
}

std::string Lower(std::string s)
{
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return s;
}

char Upper(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

bool InTable(const std::string& iban)
{
    if (iban.size() < 2)
        return false;
    for (const BkUtils::IbanLength& row : BkUtils::IbanLengthTable)
        if (row.length == iban.size() && row.country[0] == Upper(iban[0]) && row.country[1] == Upper(iban[1]))
            return true;
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string iban(reinterpret_cast<const char*>(data), size);
    const Outcome outcome = Judge(iban);

    Require(outcome.warnings <= 1, "at most one warning", iban);
    Require((outcome.warnings == 1) == !InTable(iban), "a warning exactly outside the table", iban);
    Require(outcome.valid == Textbook::IbanIsValid(iban), "the textbook verdict", iban);
    Require(BkUtils::CheckIBAN(iban, {}) == outcome.valid, "the same verdict without a callback", iban);
    const BkUtils::WindowIbanVerdict verdict = BkUtils::JudgeWindowIban(iban);
    Require(verdict.Correct() == outcome.valid, "the same verdict alone", iban);
    Require(verdict.warned == !InTable(iban), "the verdict's warning", iban);
    Require(BkUtils::IbanInLengthTable(iban) == InTable(iban), "the table's answer apart", iban);
    // A refusal names a rule; a position only for a character that breaks one.
    using Fault = BkUtils::WindowIbanFault;
    const bool positioned = verdict.fault == Fault::Space || verdict.fault == Fault::Character;
    Require(outcome.valid == (verdict.fault == Fault::None), "a fault exactly for a refusal", iban);
    Require(positioned == (verdict.position != 0), "a position exactly for a character", iban);
    if (positioned) {
        const char c = iban[verdict.position - 1];
        Require(verdict.position > 4 && !((c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'z')),
            "the position holds a character that is neither digit nor letter", iban);
    }

    for (const BkUtils::Cpu::Path path : BkUtils::Cpu::Available()) {
        BkUtils::Cpu::Force(path);
        const BkUtils::WindowIbanVerdict other = BkUtils::JudgeWindowIban(iban);
        BkUtils::Cpu::Reset();
        Require(other.fault == verdict.fault && other.position == verdict.position, "every path judges alike", iban);
    }

    const Outcome lower = Judge(Lower(iban));
    Require(lower.valid == outcome.valid && lower.warnings == outcome.warnings, "lower case judged alike", iban);

    std::string padded = iban + "IT60X0542811101000000123456";
    padded.resize(iban.size());
    Require(BkUtils::CheckIBAN(padded, {}) == outcome.valid, "bytes after the text change nothing", iban);
    return 0;
}
