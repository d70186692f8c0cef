// The likely intended IBANs for a mistyped one: every single slip of a real
// or registry IBAN leads back to it, and the ranking puts the likely first.
#include "IbanSuggest.h"

#include "BkUtils.h"
#include "CaseNames.h"
#include "NationalDigits.h"
#include "RealIbanSet.h"
#include "RealIbans.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using CaseNames::PrintTo;

using namespace BkUtils;

std::vector<std::string> Originals()
{
    std::vector<std::string> all;
    for (const IbanCountry& row : IbanRegistryTable)
        all.emplace_back(row.example);
    for (const RealIban& real : RealIbans)
        all.emplace_back(real.iban);
    return all;
}

std::vector<std::string> Slips(const std::string& iban)
{
    const std::string replacements = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ#";
    std::vector<std::string> slips;
    for (std::size_t i = 0; i < iban.size(); ++i) {
        for (const char c : replacements) {
            std::string s = iban;
            s[i] = c;
            slips.push_back(s);
            slips.push_back(iban.substr(0, i) + c + iban.substr(i));
        }
        slips.push_back(iban.substr(0, i) + iban.substr(i + 1));
        if (i + 1 < iban.size()) {
            std::string s = iban;
            std::swap(s[i], s[i + 1]);
            slips.push_back(s);
        }
    }
    for (const char c : replacements)
        slips.push_back(iban + c);
    return slips;
}

// Every replacement, insertion, removal and swap of neighbours that the
// registry refuses has the original among its candidates, all of them and
// not only the ones a person is shown.
TEST(Suggestions, LeadBackFromEverySingleSlip)
{
    std::size_t slips = 0, most = 0;
    std::vector<IbanCandidate> found(256);
    for (const std::string& original : Originals()) {
        ASSERT_TRUE(CheckIbanRegistry(original).Correct()) << original;
        for (const std::string& slip : Slips(original)) {
            if (CheckIbanRegistry(slip).Correct())
                continue;
            ++slips;
            const std::size_t total = FindIbanCandidates(slip, found.data(), found.size());
            ASSERT_LE(total, found.size()) << slip;
            most = std::max(most, total);
            bool back = false;
            for (std::size_t i = 0; i < total; ++i) {
                ASSERT_TRUE(CheckIbanRegistry(found[i].Text()).Correct()) << slip << " -> " << found[i].Text();
                back = back || found[i].Text() == original;
            }
            ASSERT_TRUE(back) << original << " not among the " << total << " candidates for " << slip;
        }
    }
    EXPECT_GT(slips, 100000u);
    RecordProperty("most_candidates", static_cast<int>(most));
}

// A real IBAN, or a registry's example, is correct and is offered nothing:
// those above, and the valid ones of the regression set as their sources
// write them.
TEST(Suggestions, NoneForARealIban)
{
    for (const std::string& original : Originals())
        EXPECT_EQ(SuggestIbans(original).total, 0u) << original;
    std::size_t valid = 0;
    for (const RealIbanSet::Row& row : RealIbanSet::Rows) {
        if (!row.valid)
            continue;
        ++valid;
        EXPECT_EQ(SuggestIbans(row.text).total, 0u) << row.text;
    }
    EXPECT_GT(valid, 500u);
}

// text with the check digits that make its IBAN remainder 1, found by
// trying each pair 02-98 until the check passes them.
std::string WithAgreeingCheckDigits(std::string text)
{
    for (int d = 2; d <= 98; ++d) {
        text[2] = static_cast<char>('0' + d / 10);
        text[3] = static_cast<char>('0' + d % 10);
        const IbanFault fault = CheckIbanRegistry(text).fault;
        if (fault != IbanFault::CheckDigits && fault != IbanFault::CheckDigitRange)
            return text;
    }
    return "";
}

// Every Italian and Sammarinese IBAN with its CIN changed and its check
// digits made to agree, as a generator makes them over a mistyped BBAN:
// the original comes back as the one change of the CIN, flagged, after any
// plain edit, and with the check digits said to be made anew.
TEST(Suggestions, LeadBackFromAWrongCinThatTheCheckDigitsAgreeWith)
{
    std::size_t cases = 0, withOthers = 0;
    std::vector<IbanCandidate> found(256);
    for (const std::string& original : Originals()) {
        const IbanCountry* country = FindIbanCountry(original.substr(0, 2));
        if (!NationalDigitIsCin(*country))
            continue;
        for (char cin = 'A'; cin <= 'Z'; ++cin) {
            if (cin == original[4])
                continue;
            std::string wrong = original;
            wrong[4] = cin;
            wrong = WithAgreeingCheckDigits(wrong);
            ASSERT_EQ(CheckIbanRegistry(wrong).fault, IbanFault::NationalDigits) << wrong;
            ++cases;
            const IbanSuggestions s = SuggestIbans(wrong);
            ASSERT_GE(s.kept, 1u) << wrong;
            withOthers += s.total > 1;
            const IbanCandidate& last = s.best[s.kept - 1];
            EXPECT_EQ(last.Text(), original) << wrong;
            EXPECT_EQ(last.edit, IbanEdit::Cin) << wrong;
            EXPECT_EQ(last.position, 5u) << wrong;
            EXPECT_EQ(last.was, cin) << wrong;
            EXPECT_EQ(last.now, original[4]) << wrong;
            EXPECT_FALSE(last.checkDigitsOnly) << wrong;
            const std::size_t total = FindIbanCandidates(wrong, found.data(), found.size());
            EXPECT_EQ(std::count_if(found.begin(), found.begin() + static_cast<std::ptrdiff_t>(total),
                          [](const IbanCandidate& c) { return c.edit == IbanEdit::Cin; }),
                1)
                << wrong;
        }
    }
    EXPECT_GT(cases, 100u);
    RecordProperty("with_other_candidates", static_cast<int>(withOthers));
}

// Where the check digits do not agree, a wrong CIN is a slip of the IBAN
// like any other: the one change of the CIN back, and never a CIN made anew
// over the rest as written.
TEST(Suggestions, NoCinMadeAnewWhereTheCheckDigitsDisagree)
{
    for (const std::string& original : Originals()) {
        if (!NationalDigitIsCin(*FindIbanCountry(original.substr(0, 2))))
            continue;
        for (const std::string& slip : Slips(original)) {
            const IbanVerdict v = CheckIbanRegistry(slip);
            if (v.Correct() || v.fault == IbanFault::NationalDigits)
                continue;
            const IbanSuggestions s = SuggestIbans(slip);
            for (std::size_t i = 0; i < s.kept; ++i)
                ASSERT_NE(s.best[i].edit, IbanEdit::Cin) << slip;
        }
    }
}

bool PlainIban(std::string_view text)
{
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return IsDigit(c) || IsCapital(c); })
        && ElectronicFormat(text) == text;
}

// A candidate is an IBAN as it is to be written, nothing of what pasting
// left around the text: a suggestion is copied as it is shown. Where the
// wrapping came off, the slip inside it still leads back.
TEST(Suggestions, AreBareIbansWhateverWrappedTheText)
{
    const struct {
        const char* text;
        const char* original; // among the candidates; "" for none expected
    } cases[] = {
        {"IABN:\xABIT60X0542811101000000123456", ""},
        {"IBNA:IT60X0542811101000000123456", ""},
        {"IBAN:IT60X054281110100000123456", "IT60X0542811101000000123456"},
        {"'IT60X0542811101000000124356'", "IT60X0542811101000000123456"},
        {"\xAB IT60 X054 2811 1010 0000 0123 4566 \xBB", "IT60X0542811101000000123456"},
        {"IBANIT60X0542811101000000123465", "IT60X0542811101000000123456"},
    };
    std::vector<IbanCandidate> found(256);
    for (const auto& c : cases) {
        const std::size_t total = FindIbanCandidates(c.text, found.data(), found.size());
        bool back = false;
        for (std::size_t i = 0; i < std::min(total, found.size()); ++i) {
            EXPECT_TRUE(PlainIban(found[i].Text())) << c.text << " -> " << found[i].Text();
            back = back || found[i].Text() == c.original;
        }
        EXPECT_EQ(back, *c.original != '\0') << c.text;
    }
}

// Outside the registry a slip leads back too, unless it reads as an IBAN of
// a registry country of its length: then no country outside the registry is
// offered (a slip in an Italian IBAN is not answered with one of Cameroon).
TEST(Suggestions, LeadBackOutsideTheRegistryUnlessTheSlipReadsAsARegistryCountry)
{
    std::size_t back = 0, registryLike = 0;
    std::vector<IbanCandidate> found(256);
    for (const IbanCountry& row : OutsideRegistryTable) {
        const std::string original(row.example);
        for (const std::string& slip : Slips(original)) {
            if (CheckIbanRegistry(slip).Correct())
                continue;
            const std::size_t total = FindIbanCandidates(slip, found.data(), found.size());
            ASSERT_LE(total, found.size()) << slip;
            bool led = false;
            for (std::size_t i = 0; i < total; ++i)
                led = led || found[i].Text() == original;
            const IbanCountry* registry = FindIbanCountry(slip.substr(0, 2));
            if (registry && registry->length == slip.size()) {
                ++registryLike;
                for (std::size_t i = 0; i < total; ++i)
                    EXPECT_EQ(CheckIbanRegistry(found[i].Text()).warning, RegistryWarning::None) << slip;
            } else {
                ASSERT_TRUE(led) << original << " not among the " << total << " candidates for " << slip;
                ++back;
            }
        }
    }
    EXPECT_GT(back, 10000u);
    EXPECT_GT(registryLike, 0u);
}

// A warning is never a reason to change digits: an IBAN accepted with a
// national rule's warning has no suggestions, and no candidate for any slip
// of it carries that warning (the one meant is then not offered: its
// digits break the rule, and a suggestion is a correct IBAN without doubt).
TEST(Suggestions, NeverAnIbanWithANationalRulesWarning)
{
    for (const std::string warned : {"FI3679823415324729", "FI6879826661004681", "IS340342260000121905269999"}) {
        ASSERT_EQ(CheckIbanRegistry(warned).warning, RegistryWarning::NationalDigits) << warned;
        EXPECT_EQ(SuggestIbans(warned).total, 0u) << warned;
        std::size_t offered = 0;
        std::vector<IbanCandidate> found(256);
        for (const std::string& slip : Slips(warned)) {
            if (CheckIbanRegistry(slip).Correct())
                continue;
            const std::size_t total = FindIbanCandidates(slip, found.data(), found.size());
            for (std::size_t i = 0; i < std::min(total, found.size()); ++i) {
                const IbanVerdict v = CheckIbanRegistry(found[i].Text());
                EXPECT_TRUE(v.Correct()) << slip << " -> " << found[i].Text();
                EXPECT_NE(v.warning, RegistryWarning::NationalDigits) << slip << " -> " << found[i].Text();
                EXPECT_NE(found[i].Text(), warned);
                ++offered;
            }
        }
        // The slips have candidates still: those that keep every rule.
        EXPECT_GT(offered, 0u) << warned;
    }
}

struct SuggestCase {
    const char* name;
    const char* text;
    std::size_t total; // every candidate
    const char* first; // "" for none
    IbanEdit edit;
    std::size_t position;
    bool checkDigitsOnly;
};

class Ranking : public testing::TestWithParam<SuggestCase> { };

TEST_P(Ranking, PutsTheLikelyFirst)
{
    const SuggestCase& c = GetParam();
    const IbanSuggestions s = SuggestIbans(c.text);
    EXPECT_EQ(s.total, c.total);
    ASSERT_EQ(s.kept, std::min(c.total, IbanSuggestions::Kept));
    for (std::size_t i = 1; i < s.kept; ++i)
        EXPECT_TRUE(RanksBefore(s.best[i - 1], s.best[i])) << i;
    if (*c.first == '\0')
        return;
    const IbanCandidate& best = s.best[0];
    EXPECT_EQ(best.Text(), c.first);
    EXPECT_EQ(best.edit, c.edit);
    EXPECT_EQ(best.position, c.position);
    EXPECT_EQ(best.checkDigitsOnly, c.checkDigitsOnly);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Cases, Ranking, testing::Values(
    SuggestCase{"ValidHasNone", "IT60X0542811101000000123456", 0, "", IbanEdit::Swap, 0, false},
    SuggestCase{"PrintFormatValidHasNone", "it60 x054 2811 1010 0000 0123 456", 0, "", IbanEdit::Swap, 0, false},
    SuggestCase{"WrongCinLetterFixedFirst", "IT60Y0542811101000000123456", 1, "IT60X0542811101000000123456",
                IbanEdit::Replace, 5, false},
    SuggestCase{"SwapOfNeighbours", "IT60X0542811101000000124356", 1, "IT60X0542811101000000123456",
                IbanEdit::Swap, 24, false},
    SuggestCase{"LetterOForZero", "IT60X054281110100000O123456", 1, "IT60X0542811101000000123456",
                IbanEdit::LookAlike, 21, false},
    SuggestCase{"CharacterMissing", "IT60X054281110100000123456", 1, "IT60X0542811101000000123456",
                IbanEdit::Insert, 16, false},
    SuggestCase{"CharacterTooMany", "DE89 3704 0044 0532 0130 000", 1, "DE89370400440532013000",
                IbanEdit::Remove, 20, false},
    SuggestCase{"CountryCodeSwapped", "TI60X0542811101000000123456", 1, "IT60X0542811101000000123456",
                IbanEdit::Swap, 1, false},
    SuggestCase{"CheckDigitsThemselvesFlagged", "IT61X0542811101000000123456", 1, "IT60X0542811101000000123456",
                IbanEdit::Replace, 4, true},
    SuggestCase{"WrongCinThatTheCheckDigitsAgreeWith", "IT64Y0542811101000000123456", 1,
                "IT60X0542811101000000123456", IbanEdit::Cin, 5, false},
    SuggestCase{"SanMarinoWrongCinThatTheCheckDigitsAgreeWith", "SM06 A032 2509 8000 0000 0270 100", 1,
                "SM86U0322509800000000270100", IbanEdit::Cin, 5, false},
    SuggestCase{"TooFarOffHasNone", "IT60X0542811101000999123457", 0, "", IbanEdit::Swap, 0, false},
    SuggestCase{"NoCountryAtAll", "ZZ60X0542811101000000123456", 0, "", IbanEdit::Swap, 0, false}
), CaseNames::ByName());
// clang-format on

// A German IBAN has no national check digits: a wrong check digit has
// several candidates, each a change of the account but one, which changes
// the check digits alone and comes last.
TEST(Ranking, CheckDigitsAloneComeLast)
{
    const IbanSuggestions s = SuggestIbans("DE88370400440532013000");
    ASSERT_EQ(s.kept, 4u);
    for (std::size_t i = 0; i + 1 < s.kept; ++i)
        EXPECT_FALSE(s.best[i].checkDigitsOnly) << i;
    EXPECT_TRUE(s.best[3].checkDigitsOnly);
    EXPECT_EQ(s.best[3].Text(), "DE89370400440532013000");
}

// Whole rankings, each spelled out from the rules and not from RanksBefore:
// swaps and look-alikes first, by position, whatever their place; then
// other replacements by position; a change of the check digits alone last.
// Malta's account takes digits and letters and has no national check
// digits, so a slip there has several candidates of different kinds. Each
// look-alike pair of either direction has its row, a plain replacement
// before it in the text.
struct RankCase {
    const char* name;
    const char* text;
    std::vector<std::string> ranked; // "IBAN edit position", most likely first
};

class WholeRanking : public testing::TestWithParam<RankCase> { };

std::string EditName(IbanEdit edit)
{
    switch (edit) {
    case IbanEdit::Swap:
        return "swap";
    case IbanEdit::LookAlike:
        return "look-alike";
    case IbanEdit::Replace:
        return "replace";
    case IbanEdit::Insert:
        return "insert";
    case IbanEdit::Remove:
        return "remove";
    case IbanEdit::Cin:
        break;
    }
    return "cin";
}

TEST_P(WholeRanking, FollowsTheRules)
{
    const RankCase& c = GetParam();
    const IbanSuggestions s = SuggestIbans(c.text);
    std::vector<std::string> ranked;
    for (std::size_t i = 0; i < s.kept; ++i)
        ranked.push_back(std::string(s.best[i].Text()) + " " + EditName(s.best[i].edit) + " "
            + std::to_string(s.best[i].position) + (s.best[i].checkDigitsOnly ? " check digits only" : ""));
    EXPECT_EQ(s.total, c.ranked.size());
    EXPECT_EQ(ranked, c.ranked);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Malta, WholeRanking, testing::Values(
    RankCase{"SwapBeforeEarlierReplacements", "MT84MALT011000012345MTLCAST010S", {
        "MT84MALT011000012345MTLCAST001S swap 29",
        "MT84MRLT011000012345MTLCAST010S replace 6",
        "MT84MALT01100001G345MTLCAST010S replace 17",
        "MT84MALT0110000123D5MTLCAST010S replace 19",
        "MT84MALT01100001234QMTLCAST010S replace 20",
        "MT84MALT011000012345MTLQAST010S replace 24",
        "MT84MALT011000012345MTLCA9T010S replace 26",
        "MT84MALT011000012345MTLCASJ010S replace 27",
        "MT84MALT011000012345MTLCAST0104 replace 31",
        "MT34MALT011000012345MTLCAST010S replace 3 check digits only",
    }},
    RankCase{"SixForLetterGBeforeALaterSwap", "MT52MALT011004BJT3AHR29GQG8FP07", {
        "MT52MALT011004BJT3AHR29GQ68FP07 look-alike 26",
        "MT52MALT011004BJT3AHR29GQG8F0P7 swap 29",
        "MT52MALT011004BJT3QHR29GQG8FP07 replace 19",
        "MT52MALT011004BJT3AHR2NGQG8FP07 replace 23",
        "MT52MALT011004BJT3AHR29GYG8FP07 replace 25",
    }},
    RankCase{"ZeroForLetterO", "MT58MALT01100NY6DMX5CKW4BOT3AHR", {
        "MT58MALT01100NY6DMX5CKW4B0T3AHR look-alike 26",
        "MT58MALT01100CY6DMX5CKW4BOT3AHR replace 14",
        "MT58MALT01100NY6DMX5CJW4BOT3AHR replace 22",
        "MT58MALT01100NY6DMX5CKT4BOT3AHR replace 23",
        "MT58MALT01100NY6DMX5CKW4IOT3AHR replace 25",
    }},
    RankCase{"LetterOForZero", "MT12MALT011009GQ18FP07ENY0DMX5C", {
        "MT12MALT011009GQ18FP07ENYODMX5C look-alike 26",
        "MT12MNLT011009GQ18FP07ENY0DMX5C replace 6",
        "MT12MALT611009GQ18FP07ENY0DMX5C replace 9",
        "MT12MALT011009GQ48FP07ENY0DMX5C replace 17",
        "MT12MALT011009GQ18FP07JNY0DMX5C replace 23",
    }},
    RankCase{"OneForLetterI", "MT10MALT01100FP07ENY6DMX5IKW4BJ", {
        "MT10MALT01100FP07ENY6DMX51KW4BJ look-alike 26",
        "MT10MALT01100FP0RENY6DMX5IKW4BJ replace 17",
        "MT10MALT01100FP07MNY6DMX5IKW4BJ replace 18",
        "MT10MALT01100FP07ENY6DMX5IVW4BJ replace 27",
        "MT10MALT01100FP07ENY6DMX5IKW4VJ replace 30",
    }},
    RankCase{"LetterIForOne", "MT97MALT0110007ENY6DMX5CK14BJT3", {
        "MT97MALT0110007ENY6DMX5CKI4BJT3 look-alike 26",
        "MT97KALT0110007ENY6DMX5CK14BJT3 replace 5",
        "MT97MALT01100Y7ENY6DMX5CK14BJT3 replace 14",
        "MT97MALT0110007LNY6DMX5CK14BJT3 replace 16",
        "MT97MALT0110007ENY6DMX5CK147JT3 replace 28",
    }},
    RankCase{"OneForLetterL", "MT64MALT01100Q18FP07ENY6DLX5CKW", {
        "MT64MALT01100Q18FP07ENY6D1X5CKW look-alike 26",
        "MT64MALT01100N18FP07ENY6DLX5CKW replace 14",
        "MT64MALT01100Q1QFP07ENY6DLX5CKW replace 16",
        "MT64MALT01100Q18FP07ENY6DLXWCKW replace 28",
        "MT64MALT01100Q18FP07ENY6DLX5COW replace 30",
    }},
    RankCase{"LetterLForI", "MT29MALT01100JQX4BIPW3AHOI29GNU", {
        "MT29MALT01100JQX4BIPW3AHOL29GNU look-alike 26",
        "MT29MALT01100NQX4BIPW3AHOI29GNU replace 14",
        "MT29MALT01100JQX4OIPW3AHOI29GNU replace 18",
        "MT29MALT01100JQX4BIPW3AH8I29GNU replace 25",
        "MT29MALT01100JQX4BIPW3AHPI29GNU replace 25",
    }},
    RankCase{"FiveForLetterS", "MT84MALT01100JT3AHR29GQ18SP07EN", {
        "MT84MALT01100JT3AHR29GQ185P07EN look-alike 26",
        "MT84MALG01100JT3AHR29GQ18SP07EN replace 8",
        "MT84MALT01100JTAAHR29GQ18SP07EN replace 16",
        "MT84MALT01100JT3AHR29GQ13SP07EN replace 25",
        "MT84MALT01100JT3AHR29GQ18DP07EN replace 26",
    }},
    RankCase{"LetterSForFive", "MT96MALT01100DKRY5CJQX4BI5W3AHO", {
        "MT96MALT01100DKRY5CJQX4BISW3AHO look-alike 26",
        "MT96MALT011009KRY5CJQX4BI5W3AHO replace 14",
        "MT96MALT01100DMRY5CJQX4BI5W3AHO replace 15",
        "MT96MALT01100DKXY5CJQX4BI5W3AHO replace 16",
        "MT96MALT01100DKRY5CJQX4BI5W3AHG replace 31",
    }},
    RankCase{"EightForLetterB", "MT62MALT0110029GQ18FP07ENB6DMX5", {
        "MT62MALT0110029GQ18FP07EN86DMX5 look-alike 26",
        "MT62MAVT0110029GQ18FP07ENB6DMX5 replace 7",
        "MT62MALT9110029GQ18FP07ENB6DMX5 replace 9",
        "MT62MALT0110029GQ18FP07ENB6DMK5 replace 30",
    }},
    RankCase{"LetterBForEight", "MT94MALT01100T3AHR29GQ18F807ENY", {
        "MT94MALT01100T3AHR29GQ18FB07ENY look-alike 26",
        "MT94MAQT01100T3AHR29GQ18F807ENY replace 7",
        "MT94MALT01100T39HR29GQ18F807ENY replace 16",
        "MT94MALT01100T3AHR29GQ18F607ENY replace 26",
        "MT94MALT01100T3AHR29GQ18F801ENY replace 28",
    }},
    RankCase{"TwoForLetterZ", "MT07MALT01100GNU18FMT07ELZZ6DKR", {
        "MT07MALT01100GNU18FMT07EL2Z6DKR look-alike 26",
        "MT07MILT01100GNU18FMT07ELZZ6DKR replace 6",
        "MT07MALT01100GNU18FMT07ELZZODKR replace 28",
        "MT07MALT01100GNU18FMT07ELZZ65KR replace 29",
        "MT07MALT01100GNU18FMT07ELZZ6D2R replace 30",
    }},
    RankCase{"LetterZForTwo", "MT18MALT01100QX4BIPW3AHOV29GNU1", {
        "MT18MALT01100QX4BIPW3AHOVZ9GNU1 look-alike 26",
        "MT18GALT01100QX4BIPW3AHOV29GNU1 replace 5",
        "MT18MALT00100QX4BIPW3AHOV29GNU1 replace 10",
        "MT18MALT01100XX4BIPW3AHOV29GNU1 replace 14",
    }},
    RankCase{"LetterGForSix", "MT03MALT01100JQX4BIPW3AHO629GNU", {
        "MT03MALT01100JQX4BIPW3AHOG29GNU look-alike 26",
        "MT03MALT01100DQX4BIPW3AHO629GNU replace 14",
        "MT03MALT01100JQXCBIPW3AHO629GNU replace 17",
        "MT03MALT01100JQX4BIPW3QHO629GNU replace 23",
        "MT03MALT01100JQX4BIPW3A2O629GNU replace 24",
    }},
    RankCase{"LetterUForV", "MT43MALT0110007ENY6DMX5CKV4BJT3", {
        "MT43MALT0110007ENY6DMX5CKU4BJT3 look-alike 26",
        "MT43MALT0110003ENY6DMX5CKV4BJT3 replace 15",
        "MT43MALT0110007ENN6DMX5CKV4BJT3 replace 18",
        "MT43MALT0110007ENY6DMX5CKV4BQT3 replace 29",
    }},
    RankCase{"LetterVForU", "MT51MALT01100W3AHOV29GNU1UFMT07", {
        "MT51MALT01100W3AHOV29GNU1VFMT07 look-alike 26",
        "MT51MALT01100W3XHOV29GNU1UFMT07 replace 16",
        "MT51MALT01100W3AHOV49GNU1UFMT07 replace 20",
        "MT51MALT01100W3AHOV29GNU1UIMT07 replace 27",
        "MT51MALT01100W3AHOV29GNU1UFVT07 replace 28",
    }}
), CaseNames::ByName());
// clang-format on

// An Italian IBAN whose check digits agree with a wrong CIN: its one plain
// edit, where a letter took a digit's place and kept the remainder, before
// the CIN made anew for the account as written, last with the hints. The
// replacements among themselves by position, whichever one leads back to
// the IBAN the slip was made in.
// clang-format off
INSTANTIATE_TEST_SUITE_P(Italy, WholeRanking, testing::Values(
    RankCase{"CinMadeAnewAlone", "IT64Y0542811101000000123456", {
        "IT60X0542811101000000123456 cin 5",
    }},
    RankCase{"LetterForADigitBeforeTheCinMadeAnew", "IT60X05428111010E0000123456", {
        "IT60X0542811101000000123456 replace 17",
        "IT53B05428111010E0000123456 cin 5",
    }},
    RankCase{"TwoReplacementsBeforeTheCinMadeAnew", "IT17Y076010260000103O116044", {
        "IT17Y0760102600H0103O116044 replace 16",
        "IT17Y0760102600001034116044 replace 21",
        "IT56I076010260000103O116044 cin 5",
    }}
), CaseNames::ByName());
// clang-format on

} // namespace
