// The registry check, the national check digits, the print format and BICs.
#include "IbanRegistry.h"

#include "BkUtils.h"
#include "CaseNames.h"
#include "Cpu.h"
#include "GuardedPage.h"
#include "NationalDigits.h"
#include "PublishedRegistry.h"
#include "RealIbanSet.h"
#include "RealIbans.h"
#include "RegistryTextbook.h"
#include "Textbook.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <iostream>
#include <map>
#include <new>
#include <string>
#include <vector>

using CaseNames::PrintTo;

using namespace BkUtils;

// Counts every allocation of this test program, so that a test can show that
// the checks make none. GCC takes the malloc/free pair of these replacements
// for a mismatch once it inlines them; they are the standard's own pair.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
static std::atomic<long> allocations {0};
void* operator new(std::size_t size)
{
    ++allocations;
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}
#pragma GCC diagnostic pop

namespace {

// A structure in the registry's notation ("IT2!n1!a") spelled out, a class a
// position ("ITnna"): notations that differ in their runs alone agree.
std::string Expanded(const std::string& structure)
{
    std::string classes = structure.substr(0, 2);
    for (std::size_t i = 2; i < structure.size();) {
        const std::size_t bang = structure.find('!', i);
        classes += std::string(std::stoul(structure.substr(i, bang - i)), structure[bang + 1]);
        i = bang + 2;
    }
    return classes;
}

// text with its check digits made right again, so that only what was
// changed in its BBAN can be wrong.
std::string WithCheckDigits(const std::string& iban)
{
    return iban.substr(0, 2) + Textbook::IbanCheckDigits(iban.substr(0, 2), iban.substr(4)) + iban.substr(4);
}

} // namespace

namespace BkUtils {
// A country's code in the test list, not its bytes.
void PrintTo(const IbanCountry& row, std::ostream* os)
{
    *os << row.code;
}
} // namespace BkUtils

class RegistryExample : public testing::TestWithParam<IbanCountry> { };

TEST_P(RegistryExample, IsCorrectWithItsCountry)
{
    const IbanCountry& row = GetParam();
    const IbanVerdict v = CheckIbanRegistry(row.example);
    EXPECT_EQ(v.fault, IbanFault::None) << row.example;
    ASSERT_NE(v.country, nullptr);
    EXPECT_EQ(v.country->name, row.name);
    EXPECT_EQ(v.length, row.length);
    // The same in print format, and in lower case.
    std::string lower = PrintFormat(row.example);
    for (char& c : lower)
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    EXPECT_TRUE(CheckIbanRegistry(lower).Correct()) << lower;
    // What passes the registry passes the window's check too.
    EXPECT_TRUE(CheckIBAN(std::string(row.example), {}));
}

INSTANTIATE_TEST_SUITE_P(EveryCountry, RegistryExample, testing::ValuesIn(IbanRegistryTable),
    [](const testing::TestParamInfo<IbanCountry>& info) { return std::string(info.param.code); });

// The table as the registry's published file has it, country by country
// (read here by reference/, not by the generator): the same codes in the
// same order, and for each its length, BBAN structure, bank and branch
// positions, SEPA flag and example; France's branch is the one departure.
TEST(Registry, IsThePublishedFile)
{
    const std::vector<Published::Country>& published = Published::Registry();
    ASSERT_EQ(IbanRegistryTable.size(), published.size());
    for (std::size_t i = 0; i < published.size(); ++i) {
        const IbanCountry& row = IbanRegistryTable[i];
        const Published::Country& p = published[i];
        EXPECT_EQ(row.code, p.code);
        EXPECT_EQ(row.length, p.length) << p.code;
        // The file's BBAN and IBAN structures may group a run differently
        // (Czechia's 4!n16!n and 4!n6!n10!n): the classes agree.
        EXPECT_EQ(Expanded(p.code + "2!n" + std::string(row.bban)), Expanded(p.structure)) << p.code;
        EXPECT_EQ(row.example, p.example) << p.code;
        EXPECT_EQ(row.bankFrom, p.bankFrom) << p.code;
        EXPECT_EQ(row.bankTo, p.bankTo) << p.code;
        if (p.code == "FR") {
            EXPECT_EQ(p.branchFrom, 0u);
            EXPECT_EQ(row.branchFrom, 6u);
            EXPECT_EQ(row.branchTo, 10u);
        } else {
            EXPECT_EQ(row.branchFrom, p.branchFrom) << p.code;
            EXPECT_EQ(row.branchTo, p.branchTo) << p.code;
        }
        EXPECT_EQ(row.registrySepa, p.sepa) << p.code;
    }
}

// The EPC's SEPA area: the registry's, and the five countries it admitted
// after the registry last said so.
TEST(Registry, SepaAsTheEpcHasIt)
{
    for (const IbanCountry& row : IbanRegistryTable) {
        const bool admitted
            = row.code == "AL" || row.code == "ME" || row.code == "MD" || row.code == "MK" || row.code == "RS";
        EXPECT_EQ(row.sepa, row.registrySepa || admitted) << row.code;
    }
    EXPECT_FALSE(FindIbanCountry("TR")->sepa);
    EXPECT_TRUE(FindIbanCountry("SM")->sepa);
}

TEST(Registry, FindsEachCountryByItsCodeOnly)
{
    for (const IbanCountry& row : IbanRegistryTable)
        EXPECT_EQ(FindIbanCountry(row.code), &row) << row.code;
    EXPECT_EQ(FindIbanCountry("US"), nullptr);
    EXPECT_EQ(FindIbanCountry("it"), nullptr);
    EXPECT_EQ(FindIbanCountry("I"), nullptr);
    EXPECT_EQ(FindIbanCountry("ITA"), nullptr);
}

struct Mutation {
    const char* name;
    const char* text;
    IbanFault fault;
    std::size_t position; // Class only
    CharClass expected; // Class only
};

class RegistryMutation : public testing::TestWithParam<Mutation> { };

// What a paste leaves is taken away; what else does not belong is named.

TEST_P(RegistryMutation, IsRefusedForItsOwnReason)
{
    const Mutation& m = GetParam();
    const IbanVerdict v = CheckIbanRegistry(m.text);
    EXPECT_EQ(v.fault, m.fault) << m.text;
    if (m.fault == IbanFault::Class || m.fault == IbanFault::Character) {
        EXPECT_EQ(v.position, m.position);
    }
    if (m.fault == IbanFault::Class) {
        EXPECT_EQ(v.expected, m.expected);
    }
    // The textbook, which reads the registry's own file, agrees.
    EXPECT_EQ(static_cast<int>(Textbook::RegistryVerdict(m.text)), static_cast<int>(m.fault)) << m.text;
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(OneOfEachKind, RegistryMutation, testing::Values(
    Mutation{"Empty", "", IbanFault::Empty, 0, {}},
    Mutation{"OnlyBlanks", " \t ", IbanFault::Empty, 0, {}},
    Mutation{"UnknownCountry", "XX60X0542811101000000123456", IbanFault::UnknownCountry, 0, {}},
    Mutation{"DigitForCountry", "1T60X0542811101000000123456", IbanFault::UnknownCountry, 0, {}},
    Mutation{"OneCharacter", "I", IbanFault::UnknownCountry, 0, {}},
    Mutation{"ItalianTooShort", "IT60X054281110100000012345", IbanFault::Length, 0, {}},
    Mutation{"ItalianTooLong", "IT60X05428111010000001234567", IbanFault::Length, 0, {}},
    Mutation{"SwissTooShort", "CH930076201162385295", IbanFault::Length, 0, {}},
    Mutation{"NorwegianTooLong", "NO93860111179470", IbanFault::Length, 0, {}},
    Mutation{"HyphenBetweenGroupsIsABlank", "IT60-X054-2811-1010-0000-0123-456", IbanFault::None, 0, {}},
    Mutation{"LabelAndQuotesOfAPaste", "IBAN: \"IT60 X054 2811 1010 0000 0123 456\"", IbanFault::None, 0, {}},
    Mutation{"SlashBeforeTheLength", "IT60/X0542811101000000123456", IbanFault::Character, 5, {}},
    Mutation{"LetterInGermanBban", "DE93814973559177B08672", IbanFault::Class, 17, CharClass::Digit},
    Mutation{"LetterInCheckDigits", "IT6AX0542811101000000123456", IbanFault::Class, 4, CharClass::Digit},
    Mutation{"DigitForItalianCin", "IT6010542811101000000123456", IbanFault::Class, 5, CharClass::Capital},
    Mutation{"SymbolInItalianAccount", "IT60X05428111010000001234_6", IbanFault::Character, 26, {}},
    Mutation{"SymbolAfterAClassMisfit", "IT6010542811101000000123*56", IbanFault::Character, 25, {}},
    Mutation{"DigitInBritishBank", "GB29NW3K60161331926819", IbanFault::Class, 7, CharClass::Capital},
    Mutation{"LetterInBrazilianBranch", "BR1800360305A00010009795493C1", IbanFault::Class, 13, CharClass::Digit},
    Mutation{"CheckDigits00", "IT00X0542811101000000123456", IbanFault::CheckDigitRange, 0, {}},
    Mutation{"CheckDigits99", "DE99370400440532013000", IbanFault::CheckDigitRange, 0, {}},
    Mutation{"ItalianCheckDigitChanged", "IT61X0542811101000000123456", IbanFault::CheckDigits, 0, {}},
    Mutation{"GermanAccountDigitChanged", "DE89370400440532013001", IbanFault::CheckDigits, 0, {}},
    Mutation{"ItalianCinWrong", "IT64V1749734306ZEGBYIL1IXW4", IbanFault::NationalDigits, 0, {}},
    Mutation{"BelgianNationalWrong", "BE41539007547035", IbanFault::NationalDigits, 0, {}},
    Mutation{"CzechAllZeroAccount", "CZ0401000000000000000000", IbanFault::AccountNumber, 0, {}},
    Mutation{"CzechPrefixButZeroAccount", "CZ8701000000190000000000", IbanFault::AccountNumber, 0, {}},
    Mutation{"CzechOneNonZeroDigit", "CZ7401000000000000000001", IbanFault::NationalDigits, 0, {}},
    Mutation{"OutsideRegistryTooShort", "AO0600440000672950301010", IbanFault::Length, 0, {}},
    Mutation{"OutsideRegistryCheckDigits", "AO07004400006729503010102", IbanFault::CheckDigits, 0, {}},
    Mutation{"OutsideRegistryCheckDigits00", "AO00004400006729503010102", IbanFault::CheckDigitRange, 0, {}},
    Mutation{"OutsideRegistrySymbol", "AO06004400006729503010_02", IbanFault::Character, 23, {}},
    Mutation{"OutsideRegistryLetterInCheckDigits", "AO0A004400006729503010102", IbanFault::Class, 4, CharClass::Digit},
    Mutation{"IsoCountryWithoutIbans", "US06004400006729503010102", IbanFault::UnknownCountry, 0, {}},
    Mutation{"NoIsoCountry", "QQ06004400006729503010102", IbanFault::UnknownCountry, 0, {}}
), CaseNames::ByName());
// clang-format on

namespace BkUtils::Cpu {
// A path's name in the test list, not its byte.
void PrintTo(Path path, std::ostream* os)
{
    *os << Name(path);
}
} // namespace BkUtils::Cpu

// By every path this build and processor run (Cpu::Available), forced in
// turn for the test and set back after it.
class RegistryPathCheck : public testing::TestWithParam<Cpu::Path> {
protected:
    void SetUp() override { ASSERT_TRUE(Cpu::Force(GetParam())); }
    void TearDown() override { Cpu::Reset(); }
};

TEST_P(RegistryPathCheck, AgreesWithTheTextbookOnEveryOneCharacterChange)
{
    // Each example with each of its characters replaced by a few others,
    // blanks among them (which the clean-up drops, so that the length
    // changes), and with its check digits made right again, so that the
    // later tests (class, national digits) are reached as well.
    const std::string replacements = "0159AKZa -\t\xA0";
    long compared = 0, national = 0;
    for (const IbanCountry& row : IbanRegistryTable) {
        for (std::size_t i = 0; i < row.example.size(); ++i) {
            for (const char r : replacements) {
                std::string text(row.example);
                text[i] = r;
                for (const std::string& t : {text, WithCheckDigits(text)}) {
                    const IbanVerdict v = CheckIbanRegistry(t);
                    ASSERT_EQ(static_cast<int>(v.fault), static_cast<int>(Textbook::RegistryVerdict(t)))
                        << testing::PrintToString(t);
                    national += v.fault == IbanFault::NationalDigits;
                    ++compared;
                }
            }
        }
    }
    EXPECT_GT(compared, 40000);
    EXPECT_GT(national, 1000);
}

// Every example, and the same with a letter among its check digits, at the
// start and at the end of readable memory: a path that read a byte outside
// the text would fault.
TEST_P(RegistryPathCheck, ReadsNothingOutsideTheText)
{
    const GuardedPage page;
    ASSERT_TRUE(page.ready());
    for (const IbanCountry& row : IbanRegistryTable) {
        std::string misfit(row.example);
        misfit[2] = 'X';
        for (const bool atEnd : {false, true}) {
            const IbanVerdict right = CheckIbanRegistry(atEnd ? page.atEnd(row.example) : page.atStart(row.example));
            EXPECT_EQ(static_cast<int>(right.fault), static_cast<int>(IbanFault::None)) << row.example;
            const IbanVerdict wrong = CheckIbanRegistry(atEnd ? page.atEnd(misfit) : page.atStart(misfit));
            EXPECT_EQ(static_cast<int>(wrong.fault), static_cast<int>(IbanFault::Class)) << misfit;
        }
    }
}

// A letter in lower case is its capital wherever it stands, on every path:
// each example with each of its letters lowered in turn, and with all of
// them, with no blank, so that a path that judges a text where it lies sees
// the lower case itself. A lowered CIN or account letter is judged by the
// national rule too.
TEST_P(RegistryPathCheck, TakesEachLetterInLowerCaseAsItsCapital)
{
    long lowered = 0;
    for (const IbanCountry& row : IbanRegistryTable) {
        std::string all(row.example);
        for (std::size_t i = 0; i < row.example.size(); ++i) {
            if (!IsCapital(row.example[i]))
                continue;
            std::string one(row.example);
            one[i] = static_cast<char>(one[i] - 'A' + 'a');
            all[i] = one[i];
            EXPECT_TRUE(CheckIbanRegistry(one).Correct()) << one;
            ++lowered;
        }
        EXPECT_TRUE(CheckIbanRegistry(all).Correct()) << all;
    }
    EXPECT_GT(lowered, 300);
}

INSTANTIATE_TEST_SUITE_P(Paths, RegistryPathCheck, testing::ValuesIn(Cpu::Available()),
    [](const testing::TestParamInfo<Cpu::Path>& info) { return std::string(Cpu::Name(info.param)); });

TEST(RegistryCheck, ItalianCinReasonNamesTheRightLetter)
{
    const IbanVerdict v = CheckIbanRegistry("IT64V1749734306ZEGBYIL1IXW4");
    ASSERT_EQ(v.fault, IbanFault::NationalDigits);
    const std::string cin = ComputeCIN(17497, 34306, "ZEGBYIL1IXW4");
    ASSERT_EQ(cin.size(), 1u);
    EXPECT_NE(cin[0], 'V');
    EXPECT_EQ(v.cin, cin[0]);
    // With that letter and its own check digits the account is correct.
    EXPECT_TRUE(CheckIbanRegistry(WithCheckDigits("IT00" + cin + "1749734306ZEGBYIL1IXW4")).Correct());
}

TEST(RegistryCheck, ReportsTheCountryCodeItDoesNotKnow)
{
    const IbanVerdict v = CheckIbanRegistry("us12 3456");
    EXPECT_EQ(v.fault, IbanFault::UnknownCountry);
    EXPECT_EQ(v.code[0], 'U');
    EXPECT_EQ(v.code[1], 'S');
    EXPECT_EQ(v.length, 8u);
}

TEST(RegistryCheck, BlanksOfInvoicesAreDropped)
{
    EXPECT_TRUE(CheckIbanRegistry("IT60 X054 2811 1010 0000 0123 456").Correct());
    EXPECT_TRUE(CheckIbanRegistry("\tIT60X0542811101000000123456  ").Correct());
    EXPECT_TRUE(CheckIbanRegistry("IT60\xA0X054\xA0"
                                  "2811\xA0"
                                  "1010\xA0"
                                  "0000\xA0"
                                  "0123\xA0"
                                  "456")
                    .Correct());
    // The window's check refuses the print format; this one is beside it.
    EXPECT_FALSE(CheckIBAN("IT60 X054 2811 1010 0000 0123 456", {}));
}

TEST(RegistryCheck, TextLongerThanAnyIbanIsCountedNotStored)
{
    const std::string long_text = "IT60X0542811101000000123456" + std::string(1000, '7');
    const IbanVerdict v = CheckIbanRegistry(long_text);
    EXPECT_EQ(v.fault, IbanFault::Length);
    EXPECT_EQ(v.length, long_text.size());
}

// What pasting leaves around an IBAN, at every length up to 200 on each
// side: the wrapping's end may fall anywhere against the check's buffer, a
// label's ":" on the other side of it included.
TEST(RegistryCheck, EveryWrappingLengthIsTakenOff)
{
    const std::string iban = "IT60X0542811101000000123456";
    const struct {
        const char* name;
        const char* label;
        char quote;
    } wraps[] = {{"quotes", "", '"'}, {"label and colon", "IBAN:", '"'}, {"label", "Iban ", '\''},
        {"guillemets", "IBAN:", static_cast<char>(0xAB)},
        // Without quotes, digits and capitals alone, which the clean-up
        // settles by their kinds.
        {"label glued", "IBAN", '"'}};
    for (const auto& wrap : wraps) {
        for (std::size_t quotes = 0; quotes <= 200; ++quotes) {
            const std::string q(quotes, wrap.quote);
            const std::string text = q + wrap.label + iban + q;
            SCOPED_TRACE(std::string(wrap.name) + ", " + std::to_string(quotes) + " quotes");
            EXPECT_TRUE(CheckIbanRegistry(text).Correct());
            EXPECT_EQ(ElectronicFormat(text), iban);
            char e[MaxIbanLength];
            ASSERT_EQ(ElectronicFormat(text, e, sizeof e), iban.size());
            EXPECT_EQ(std::string_view(e, iban.size()), iban);
        }
    }
}

// A wrapping with nothing inside it leaves nothing, though its closing
// quotes are also quotes that open it.
TEST(RegistryCheck, AWrappingAloneIsEmpty)
{
    for (const std::string text : {"\"", "''", " \" \"\" ", "IBAN", "iban:", "\"IBAN:\"", "\xAB \xBB", "IBAN: ''"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(CheckIbanRegistry(text).fault, IbanFault::Empty);
        EXPECT_EQ(ElectronicFormat(text), "");
        char e[4];
        EXPECT_EQ(ElectronicFormat(text, e, sizeof e), 0u);
    }
}

TEST(RegistryCheck, MakesNoAllocation)
{
    std::vector<std::string> texts;
    for (const IbanCountry& row : IbanRegistryTable) {
        texts.push_back(std::string(row.example));
        texts.push_back(PrintFormat(row.example));
        texts.push_back(std::string(row.example) + "0");
    }
    texts.push_back("IT64V1749734306ZEGBYIL1IXW4");
    texts.push_back(std::string(5000, 'A'));
    const long before = allocations.load();
    int correct = 0;
    for (const std::string& t : texts)
        correct += CheckIbanRegistry(t).Correct() ? 1 : 0;
    correct += CheckBic("UNCRITMMXXX").Correct() ? 1 : 0;
    EXPECT_EQ(allocations.load(), before);
    EXPECT_EQ(correct, 2 * 89 + 1);
}

// What a correct IBAN is accepted with: nothing, a national rule that not
// every bank follows, or a country outside the registry; the textbook agrees.
struct Accepted {
    const char* name;
    const char* text;
    RegistryWarning warning;
};

class AcceptedWith : public testing::TestWithParam<Accepted> { };

TEST_P(AcceptedWith, ItsWarning)
{
    const IbanVerdict v = CheckIbanRegistry(GetParam().text);
    ASSERT_TRUE(v.Correct()) << GetParam().text << " fault " << static_cast<int>(v.fault);
    EXPECT_EQ(v.warning, GetParam().warning);
    EXPECT_EQ(static_cast<int>(Textbook::RegistryJudged(GetParam().text).warning), static_cast<int>(v.warning));
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Cases, AcceptedWith, testing::Values(
    // Viva Payment Services (bank code 798), refused before: its accounts do not follow the Luhn digit.
    Accepted{"FinnishPaymentInstitution", "FI3679823415324729", RegistryWarning::NationalDigits},
    Accepted{"FinnishBank", "FI1840551110001397", RegistryWarning::None},
    // A kennitala without its check digit, as Þjóðskrá issues them from 2026: the Red Cross's account with another holder.
    Accepted{"IcelandicNewKennitala", "IS340342260000121905269999", RegistryWarning::NationalDigits},
    Accepted{"IcelandicKennitala", "IS460342260000125302692649", RegistryWarning::None},
    Accepted{"CzechTwoNonZeroDigits", "CZ7301000000000000000019", RegistryWarning::None},
    Accepted{"Angola", "AO06004400006729503010102", RegistryWarning::OutsideRegistry},
    Accepted{"SenegalInGroupsAndLowerCase", "sn08 sn01 0015 2000 0485 0000 3035", RegistryWarning::OutsideRegistry},
    Accepted{"Iran", "IR710570029971601460641001", RegistryWarning::OutsideRegistry}
), CaseNames::ByName());
// clang-format on

TEST(OutsideRegistry, EachRowIsAnIsoCountryOutsideTheRegistryFoundByItsCode)
{
    for (const IbanCountry& row : OutsideRegistryTable) {
        EXPECT_EQ(FindOutsideRegistry(row.code), &row);
        EXPECT_EQ(FindIssuingCountry(row.code), &row);
        EXPECT_EQ(FindIbanCountry(row.code), nullptr) << row.code;
        EXPECT_FALSE(InRegistry(row));
        EXPECT_NE(FindIso3166(row.code), nullptr) << row.code;
        EXPECT_EQ(row.example.size(), row.length);
        EXPECT_FALSE(row.sepa);
        // Only the length and the check digits: any letter or digit past them.
        for (std::size_t p = 5; p <= row.length; ++p)
            EXPECT_EQ(IbanPositionClass(row, p), CharClass::DigitOrCapital);
    }
    for (const IbanCountry& row : IbanRegistryTable) {
        EXPECT_EQ(FindOutsideRegistry(row.code), nullptr) << row.code;
        EXPECT_EQ(FindIssuingCountry(row.code), &row);
        EXPECT_TRUE(InRegistry(row));
    }
    EXPECT_EQ(FindIssuingCountry("US"), nullptr);
    EXPECT_EQ(FindIssuingCountry("ao"), nullptr);
}

class NationalRule : public testing::TestWithParam<RealIban> { };

// Where the rule holds for every account the changed digit is refused;
// where it only warns (Finland, Iceland), the changed IBAN is accepted with
// the warning, and the real one without.
TEST_P(NationalRule, HoldsForRealAccountsAndCatchesOneDigitChanged)
{
    const std::string iban = GetParam().iban;
    ASSERT_TRUE(Textbook::IbanIsValid(iban)) << "not a real IBAN: " << iban;
    const IbanVerdict v = CheckIbanRegistry(iban);
    EXPECT_TRUE(v.Correct()) << iban << " fault " << static_cast<int>(v.fault);
    EXPECT_EQ(v.warning, RegistryWarning::None) << iban;
    ASSERT_NE(v.country, nullptr);

    // One digit that the rule covers moved by one, with the IBAN's check
    // digits made right again: only the national rule can catch it.
    std::string changed = iban;
    char& digit = GetParam().covered ? changed[GetParam().covered - 1] : changed.back();
    ASSERT_TRUE(digit >= '0' && digit <= '9');
    digit = digit == '9' ? '0' : static_cast<char>(digit + 1);
    changed = WithCheckDigits(changed);
    ASSERT_TRUE(Textbook::IbanIsValid(changed));
    const IbanVerdict c = CheckIbanRegistry(changed);
    if (NationalRuleRefuses(*v.country)) {
        EXPECT_EQ(c.fault, IbanFault::NationalDigits) << changed;
    } else {
        EXPECT_EQ(c.fault, IbanFault::None) << changed;
        EXPECT_EQ(c.warning, RegistryWarning::NationalDigits) << changed;
    }
}

INSTANTIATE_TEST_SUITE_P(Published, NationalRule, testing::ValuesIn(RealIbans), CaseNames::ByName());

// The regression set: no valid IBAN of it refused, no reported mistake
// accepted; a warning only where its country is outside the registry or its
// national rule warns. The figures by country are printed.
TEST(RegressionSet, RefusesNoValidIbanAndAcceptsNoReportedMistake)
{
    std::map<std::string, int> warned, outside;
    int valid = 0, mistakes = 0;
    for (const RealIbanSet::Row& row : RealIbanSet::Rows) {
        const IbanVerdict v = CheckIbanRegistry(row.text);
        // The textbook, which reads the registry's own file, agrees.
        const Textbook::RegistryJudgement t = Textbook::RegistryJudged(row.text);
        EXPECT_EQ(static_cast<int>(v.fault), static_cast<int>(t.fault)) << row.text;
        EXPECT_EQ(static_cast<int>(v.warning), static_cast<int>(t.warning)) << row.text;
        if (!row.valid) {
            ++mistakes;
            EXPECT_FALSE(v.Correct()) << "a reported mistake accepted: " << row.text;
            continue;
        }
        ++valid;
        ASSERT_TRUE(v.Correct()) << "a valid IBAN refused: " << row.text << ", fault " << static_cast<int>(v.fault);
        const std::string code(v.country->code);
        if (v.warning == RegistryWarning::OutsideRegistry) {
            EXPECT_FALSE(InRegistry(*v.country)) << row.text;
            ++outside[code];
        } else if (v.warning == RegistryWarning::NationalDigits) {
            EXPECT_FALSE(NationalRuleRefuses(*v.country)) << row.text;
            ++warned[code];
        }
    }
    // Every country outside the registry has its length confirmed here.
    for (const IbanCountry& row : OutsideRegistryTable)
        EXPECT_GT(outside[std::string(row.code)], 0) << row.code;
    EXPECT_EQ(valid, 525);
    EXPECT_EQ(mistakes, 29);
    std::cout << valid << " valid IBANs, none refused; " << mistakes << " reported mistakes, none accepted\n";
    for (const auto& [code, n] : warned)
        std::cout << "  " << code << ": " << n << " with the national rule's warning\n";
    for (const auto& [code, n] : outside)
        std::cout << "  " << code << ": " << n << " outside the registry\n";
}

// National check digits that stand in for the right ones: each gives the
// same remainder by 97 as the right pair (00 for 97, 01 for 98, 98 for 01,
// 99 for 02), but no account has it. With the IBAN's check digits made right
// again, only the range of the national ones can catch them.
struct StandIn {
    const char* name;
    const char* iban; // the stand-in, its IBAN check digits right
};

class NationalStandIn : public testing::TestWithParam<StandIn> { };

TEST_P(NationalStandIn, IsRefused)
{
    const std::string iban = GetParam().iban;
    ASSERT_TRUE(Textbook::IbanIsValid(iban)) << iban;
    EXPECT_EQ(CheckIbanRegistry(iban).fault, IbanFault::NationalDigits) << iban;
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Cases, NationalStandIn, testing::Values(
    StandIn{"FR_98For01", "FR7623238339486999281227598"},
    StandIn{"PT_01For98", "PT50591559291001450759201"},
    StandIn{"RS_99For02", "RS35444052554502754399"},
    StandIn{"BA_00For97", "BA396470811984413200"}
), CaseNames::ByName());
// clang-format on

// The same for every country whose national digits are a remainder's
// complement, from accounts made for it: the first account (counting up
// from the registry's example) whose right digits have a stand-in, with
// that stand-in in their place.
TEST(NationalStandIn, RefusedForEveryCountryWithSuchDigits)
{
    struct Rule {
        const char* code;
        std::size_t from; // the national digits, from this position of the IBAN (1-based)
        std::vector<std::pair<std::string, std::string>> aliases; // right, stand-in
    };
    const std::vector<std::pair<std::string, std::string>> key = {{"97", "00"}, {"01", "98"}, {"02", "99"}};
    const std::vector<std::pair<std::string, std::string>> check = {{"97", "00"}, {"98", "01"}, {"02", "99"}};
    const std::vector<Rule> rules = {{"FR", 26, key}, {"MC", 26, key}, {"TN", 23, key}, {"PT", 24, check},
        {"SI", 18, check}, {"ME", 21, check}, {"RS", 21, check}, {"BA", 19, check}, {"MK", 18, check}};
    for (const Rule& rule : rules) {
        const IbanCountry* country = FindIbanCountry(rule.code);
        ASSERT_NE(country, nullptr);
        for (const auto& [right, standIn] : rule.aliases) {
            bool found = false;
            std::string iban(country->example);
            // Count the account up (the digits before the national ones) until
            // its right national digits are the pair sought.
            for (int n = 0; n < 20000 && !found; ++n) {
                for (std::size_t i = rule.from - 2; i > 4; --i) {
                    if (iban[i] < '0' || iban[i] > '9')
                        continue;
                    iban[i] = iban[i] == '9' ? '0' : static_cast<char>(iban[i] + 1);
                    if (iban[i] != '0')
                        break;
                }
                for (const char* digits : {"00", "01", "02", "97", "98", "99"}) {
                    std::string candidate = iban;
                    candidate.replace(rule.from - 1, 2, digits);
                    candidate = WithCheckDigits(candidate);
                    if (digits == right && Textbook::RegistryVerdict(candidate) == Textbook::RegistryFault::None) {
                        found = true;
                        EXPECT_TRUE(CheckIbanRegistry(candidate).Correct()) << candidate;
                        std::string alias = candidate;
                        alias.replace(rule.from - 1, 2, standIn);
                        alias = WithCheckDigits(alias);
                        EXPECT_EQ(CheckIbanRegistry(alias).fault, IbanFault::NationalDigits) << alias;
                        break;
                    }
                }
            }
            EXPECT_TRUE(found) << rule.code << ": no account with national digits " << right;
        }
    }
}

// Norway's accounts whose fifth and sixth digits are "00" are left to the
// IBAN's check digits (one source for their rule): whatever their last
// digit, they pass; the same account otherwise is checked.
TEST(NationalRule, NorwegianAccountsWithDoubleZeroAreNotRefused)
{
    for (char last = '0'; last <= '9'; ++last) {
        const std::string iban = WithCheckDigits(std::string("NO0012340012345").substr(0, 14) + last);
        EXPECT_TRUE(CheckIbanRegistry(iban).Correct()) << iban;
    }
    int refused = 0;
    for (char last = '0'; last <= '9'; ++last)
        refused += CheckIbanRegistry(WithCheckDigits(std::string("NO00123401123") + "4" + last)).fault
            == IbanFault::NationalDigits;
    EXPECT_EQ(refused, 9);
}

TEST(NationalRule, CountriesWithoutAUniversalRuleKeepTheirAccounts)
{
    // A Dutch account that fails the old "elfproef" is still an account, and
    // German check methods are per bank: only the structure is checked.
    EXPECT_TRUE(CheckIbanRegistry(WithCheckDigits("NL00INGB0001234567")).Correct());
    EXPECT_TRUE(CheckIbanRegistry(WithCheckDigits("DE00370400440532013001")).Correct());
}

TEST(PrintFormat, GroupsOfFourAndBack)
{
    EXPECT_EQ(PrintFormat("IT60X0542811101000000123456"), "IT60 X054 2811 1010 0000 0123 456");
    EXPECT_EQ(PrintFormat("no9386011117947"), "NO93 8601 1117 947");
    EXPECT_EQ(PrintFormat("BE68539007547034"), "BE68 5390 0754 7034");
    EXPECT_EQ(PrintFormat(""), "");
    for (const IbanCountry& row : IbanRegistryTable) {
        const std::string print = PrintFormat(row.example);
        EXPECT_EQ(ElectronicFormat(print), row.example);
        EXPECT_EQ(PrintFormat(print), print);
    }
}

TEST(ElectronicFormat, DropsBlanksUpperCasesAndKeepsTheRest)
{
    EXPECT_EQ(ElectronicFormat(" it60 x054-2811\t\xA0z/ "), "IT60X0542811Z/");
    EXPECT_EQ(ElectronicFormat("Iban: 'it60.x054'"), "IT60X054");
    EXPECT_EQ(ElectronicFormat(ElectronicFormat(" it60 x054-2811 ")), ElectronicFormat(" it60 x054-2811 "));
}

struct BicCase {
    const char* name;
    const char* text;
    BicFault fault;
    bool test;
    const char* country;
};

class Bic : public testing::TestWithParam<BicCase> { };

TEST_P(Bic, IsJudged)
{
    const BicCase& c = GetParam();
    const BicVerdict v = CheckBic(c.text);
    EXPECT_EQ(v.fault, c.fault) << c.text;
    EXPECT_EQ(v.test, c.test);
    if (c.country) {
        ASSERT_NE(v.country, nullptr);
        EXPECT_EQ(v.country->name, c.country);
    }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Cases, Bic, testing::Values(
    BicCase{"Unicredit", "UNCRITMMXXX", BicFault::None, false, "Italia"},
    BicCase{"EightCharacters", "BPPIITRR", BicFault::None, false, "Italia"},
    BicCase{"LowerCaseAndBlanks", "kbma si 2x", BicFault::None, false, "Slovenia"},
    BicCase{"Kosovo", "RBKOXKPR", BicFault::None, false, "Kosovo"},
    BicCase{"TestBic", "UNCRIT20XXX", BicFault::None, true, "Italia"},
    BicCase{"Empty", "", BicFault::Empty, false, nullptr},
    BicCase{"TooShort", "UNCRITM", BicFault::Length, false, nullptr},
    BicCase{"NineCharacters", "UNCRITMMX", BicFault::Length, false, nullptr},
    BicCase{"TwelveCharacters", "UNCRITMMXXXX", BicFault::Length, false, nullptr},
    BicCase{"DigitInInstitution", "UNC1ITMMXXX", BicFault::Institution, false, nullptr},
    BicCase{"NoSuchCountry", "UNCRQQMMXXX", BicFault::Country, false, nullptr},
    BicCase{"NotACountry", "UNCRI1MMXXX", BicFault::Country, false, nullptr},
    BicCase{"SymbolInLocation", "UNCRITM-XXX", BicFault::Location, false, "Italia"},
    BicCase{"SymbolInBranch", "UNCRITMMXX-", BicFault::Branch, false, "Italia"}
), CaseNames::ByName());
// clang-format on
