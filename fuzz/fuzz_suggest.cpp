// The suggestions for any bytes: none for an IBAN the registry accepts;
// otherwise every candidate accepted without a national rule's warning and
// as it is written (digits and capitals, nothing of a wrapping left), one
// edit from the cleaned text (or its CIN made anew, where the check digits
// agree with a wrong one), each text once, ranked; the ranking one way
// only.
#include "IbanRegistry.h"
#include "IbanSuggest.h"
#include "Require.h"

#include <cstdint>
#include <string>

namespace {

// Whether a and b are one replacement, swap of neighbours, insertion or
// removal apart.
bool OneEditApart(const std::string& a, const std::string& b)
{
    if (a.size() == b.size()) {
        std::size_t first = 0;
        while (first < a.size() && a[first] == b[first])
            ++first;
        std::size_t last = a.size();
        while (last > first && a[last - 1] == b[last - 1])
            --last;
        if (last - first == 1)
            return true;
        return last - first == 2 && a[first] == b[first + 1] && a[first + 1] == b[first];
    }
    const std::string& longer = a.size() > b.size() ? a : b;
    const std::string& shorter = a.size() > b.size() ? b : a;
    if (longer.size() != shorter.size() + 1)
        return false;
    for (std::size_t i = 0; i < longer.size(); ++i)
        if (longer.substr(0, i) + longer.substr(i + 1) == shorter)
            return true;
    return false;
}

// Whether candidate is text with its CIN (position 5) put right and the
// check digits made anew: text's one fault a CIN that its check digits
// agree with, and nothing else changed.
bool CinMadeAnew(const std::string& text, const std::string& candidate)
{
    return BkUtils::CheckIbanRegistry(text).fault == BkUtils::IbanFault::NationalDigits
        && text.size() == candidate.size() && text.size() > 5 && text.compare(0, 2, candidate, 0, 2) == 0
        && text[4] != candidate[4] && text.compare(5, std::string::npos, candidate, 5, std::string::npos) == 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const BkUtils::IbanSuggestions s = BkUtils::SuggestIbans(text);
    if (BkUtils::CheckIbanRegistry(text).Correct()) {
        Require(s.total == 0, "none for an accepted IBAN", text);
        return 0;
    }
    Require(s.kept <= s.total && s.kept <= BkUtils::IbanSuggestions::Kept, "kept within the total", text);
    const std::string cleaned = BkUtils::ElectronicFormat(text);
    for (std::size_t i = 0; i < s.kept; ++i) {
        const BkUtils::IbanCandidate& c = s.best[i];
        const std::string candidate(c.Text());
        const BkUtils::IbanVerdict v = BkUtils::CheckIbanRegistry(candidate);
        Require(v.Correct(), "every candidate accepted", text);
        Require(v.warning != BkUtils::RegistryWarning::NationalDigits, "no candidate breaks a rule that warns", text);
        Require(BkUtils::ElectronicFormat(candidate) == candidate
                && candidate.find_first_not_of("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ") == std::string::npos,
            "every candidate a bare IBAN, as it is to be written", text);
        if (c.edit == BkUtils::IbanEdit::Cin)
            Require(
                CinMadeAnew(cleaned, candidate), "a CIN made anew only for a CIN the check digits agree with", text);
        else
            Require(OneEditApart(cleaned, candidate), "one edit from the cleaned text", text);
        Require(c.position >= 1 && c.position <= cleaned.size() + 1, "a position in the text", text);
        for (std::size_t j = 0; j < i; ++j) {
            Require(s.best[j].Text() != c.Text(), "each text once", text);
            Require(BkUtils::RanksBefore(s.best[j], c) && !BkUtils::RanksBefore(c, s.best[j]), "ranked", text);
        }
    }
    return 0;
}
