/*
 * Turns a judged line into a row of text cells that matches a fixed list of column names. The mode
 * picks the list once, at construction; Values then fills the cells by index, so its indices and
 * the order of the names must change together. The cells are views, some into strings that the
 * object reuses, so a row must be used or copied before the next is asked for.
 */
#include "VerdictColumns.h"

#include "BkUtils.h"
#include "IbanRegistry.h"

#include <charconv>

namespace {

using namespace std::string_view_literals;
constexpr std::string_view IbanNames[]
    = {"esito"sv, "motivo o nota"sv, "IBAN elettronico"sv, "IBAN stampa"sv, "paese"sv, "area SEPA"sv};
constexpr std::string_view BbanNames[] = {"esito"sv, "motivo o nota"sv, "IBAN elettronico"sv, "IBAN stampa"sv};
constexpr std::string_view CinNames[] = {"esito"sv, "motivo o nota"sv, "CIN"sv, "BBAN"sv, "IBAN"sv};
constexpr std::string_view BicNames[] = {"esito"sv, "motivo o nota"sv, "paese"sv};

std::span<const std::string_view> NamesOf(Mode mode)
{
    switch (mode) {
    case Mode::Bban:
        return BbanNames;
    case Mode::Cin:
        return CinNames;
    case Mode::Bic:
        return BicNames;
    case Mode::Iban:
    case Mode::Print:
        break;
    }
    return IbanNames;
}

} // namespace

VerdictColumns::VerdictColumns(Mode mode)
    : m_mode(mode)
    , m_names(NamesOf(mode))
{
}

namespace {

// The number of a code of 1 to 5 digits.
int Code(std::string_view digits)
{
    // Stays -1 when from_chars finds no digits. Leading zeros are lost: "05428" gives 5428.
    int n = -1;
    std::from_chars(digits.data(), digits.data() + digits.size(), n);
    return n;
}

} // namespace

std::span<const std::string_view> VerdictColumns::Values(const JudgedLine& line)
{
    const Verdict& v = line.verdict;
    // Drops the previous line's views, so a column not set below comes out empty, not stale.
    m_values.fill({});
    m_values[0] = VerdictWord(v.correct);
    m_values[1] = NoteWithSuggestions(line, m_note);
    // A wrong line keeps the full width: for iban six cells, the last four empty.
    if (!v.correct)
        return {m_values.data(), m_names.size()};
    switch (m_mode) {
    case Mode::Iban:
    case Mode::Print: {
        AsTyped(line.text, m_typed);
        m_electronic = BkUtils::ElectronicFormat(m_typed);
        m_print = BkUtils::PrintFormat(m_electronic);
        m_values[2] = m_electronic;
        m_values[3] = m_print;
        m_values[4] = v.country;
        if (const BkUtils::IbanCountry* country = BkUtils::FindIssuingCountry(v.country))
            m_values[5] = country->sepa ? "sì" : "no";
        break;
    }
    case Mode::Bban: {
        // A correct BBAN is the CIN, ABI, CAB and account, 1, 5, 5 and 12
        // characters, with blanks and lower case taken as the judge took them.
        AsTyped(line.text, m_typed);
        const std::string bban = BkUtils::CompactFormat(m_typed);
        // The ABI starts at 1, the CAB at 6, the account at 11; the CIN at 0 is not passed on.
        if (bban.size() == BkUtils::BbanLength) {
            m_electronic = BkUtils::ItalianIban(
                Code(std::string_view(bban).substr(1, 5)), Code(std::string_view(bban).substr(6, 5)), bban.substr(11));
            m_print = BkUtils::PrintFormat(m_electronic);
            m_values[2] = m_electronic;
            m_values[3] = m_print;
        }
        break;
    }
    case Mode::Cin:
        m_values[2] = v.cin;
        // The BBAN follows the country code and two check digits; on an empty IBAN substr(4) would
        // throw.
        if (v.iban.size() > 4)
            m_values[3] = std::string_view(v.iban).substr(4);
        m_values[4] = v.iban;
        break;
    case Mode::Bic:
        m_values[2] = v.country;
        break;
    }
    return {m_values.data(), m_names.size()};
}
