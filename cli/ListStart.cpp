#include "ListStart.h"

#include "BkUtils.h"
#include "Bytes.h"
#include "Fields.h"
#include "IbanRegistry.h"

#include <algorithm>
#include <iterator>

namespace {

constexpr std::string_view Bom = "\xEF\xBB\xBF";

std::string_view WithoutBom(std::string_view start)
{
    return start.substr(0, Bom.size()) == Bom ? start.substr(Bom.size()) : start;
}

// The records of start by delimiter, each into its fields, up to most of
// them; the last one without a line break only when ended. A CRLF is one
// line end.
std::vector<std::vector<std::string>> Records(std::string_view start, char delimiter, std::size_t most, bool ended)
{
    using Role = CsvQuotes::Role;
    std::vector<std::vector<std::string>> records;
    std::vector<std::string> record(1);
    CsvQuotes quotes(delimiter);
    for (std::size_t i = 0; i < start.size() && records.size() < most; ++i) {
        const char c = start[i];
        switch (quotes.Step(c)) {
        case Role::Value:
        case Role::Doubled:
            record.back() += c;
            break;
        case Role::Delimiter:
            record.emplace_back();
            break;
        case Role::Break:
            if (c == '\r' && i + 1 < start.size() && start[i + 1] == '\n')
                ++i;
            records.push_back(std::move(record));
            record.assign(1, std::string());
            break;
        case Role::Opening:
        case Role::Pending:
            break;
        }
    }
    const bool begun = record.size() > 1 || !record[0].empty();
    if (ended && begun && records.size() < most)
        records.push_back(std::move(record));
    return records;
}

// The fields of the first record of start by delimiter: 0 when it is not
// whole.
std::size_t FirstRecordFields(std::string_view start, char delimiter)
{
    CsvQuotes quotes(delimiter);
    std::size_t fields = 1;
    for (const char c : start) {
        const CsvQuotes::Role role = quotes.Step(c);
        if (role == CsvQuotes::Role::Break)
            return fields;
        fields += role == CsvQuotes::Role::Delimiter;
    }
    return 0;
}

} // namespace

bool FirstRecordWhole(std::string_view start)
{
    return std::all_of(
        std::begin(Delimiters), std::end(Delimiters), [start](char d) { return FirstRecordFields(start, d) > 0; });
}

char ChooseDelimiter(std::string_view start)
{
    std::size_t counts[std::size(Delimiters)] = {};
    for (std::size_t i = 0; i < std::size(Delimiters); ++i) {
        CsvQuotes quotes(Delimiters[i]);
        for (const char c : start) {
            const CsvQuotes::Role role = quotes.Step(c);
            if (role == CsvQuotes::Role::Break)
                break;
            counts[i] += role == CsvQuotes::Role::Delimiter;
        }
    }
    std::size_t best = 0;
    for (std::size_t i = 1; i < std::size(Delimiters); ++i)
        if (counts[i] > counts[best])
            best = i;
    return Delimiters[best];
}

bool EnoughOfTheStart(std::string_view start, char given)
{
    StartScan scan(given);
    return scan(start);
}

StartScan::StartScan(char given)
    : m_given(given)
    , m_first {CsvQuotes(Delimiters[0]), CsvQuotes(Delimiters[1]), CsvQuotes(Delimiters[2]), CsvQuotes(Delimiters[3])}
{
}

bool StartScan::operator()(std::string_view start)
{
    using Role = CsvQuotes::Role;
    if (!m_begun) {
        // A byte-order mark is no part of the first field, whose quote it
        // would otherwise hide: wait until it is told apart.
        if (start.size() < Bom.size() && Bom.substr(0, start.size()) == start)
            return false;
        m_begun = true;
        m_from = m_seen = start.substr(0, Bom.size()) == Bom ? Bom.size() : 0;
    }
    if (!m_chosen) {
        // The first record by each delimiter, or by the one given.
        const std::size_t from = m_seen;
        bool whole = true;
        for (std::size_t d = 0; d < std::size(Delimiters); ++d) {
            if (m_given != 0 && Delimiters[d] != m_given)
                continue;
            for (std::size_t i = from; i < start.size() && !m_whole[d]; ++i) {
                const Role role = m_first[d].Step(start[i]);
                m_whole[d] = role == Role::Break;
                m_counts[d] += role == Role::Delimiter;
            }
            whole = whole && m_whole[d];
        }
        m_seen = start.size();
        // The given delimiter need not be one of those chosen from.
        std::size_t fields = 0;
        char delimiter = m_given;
        if (m_given != 0 && std::find(std::begin(Delimiters), std::end(Delimiters), m_given) == std::end(Delimiters)) {
            const std::size_t n = FirstRecordFields(start.substr(m_from), m_given);
            if (n == 0)
                return false;
            fields = n;
        } else {
            if (!whole)
                return false;
            std::size_t best = 0;
            for (std::size_t d = 1; d < std::size(Delimiters); ++d)
                if (m_given == Delimiters[d] || (m_given == 0 && m_counts[d] > m_counts[best]))
                    best = d;
            delimiter = Delimiters[best];
            fields = m_counts[best] + 1;
        }
        if (fields == 1)
            return true;
        // Several fields: the records by that delimiter, from the first.
        m_chosen = true;
        m_quotes = CsvQuotes(delimiter);
        m_seen = m_from;
    }
    for (; m_seen < start.size(); ++m_seen) {
        const char c = start[m_seen];
        const bool lf = c == '\n' && m_afterCr;
        m_afterCr = false;
        if (lf)
            continue; // a CRLF's second half
        if (m_quotes.Step(c) == Role::Break) {
            m_afterCr = c == '\r';
            if (++m_records >= LookedRecords)
                return true;
        }
    }
    return false;
}

ListStart ReadStart(std::string_view start, char given, bool ended)
{
    start = WithoutBom(start);
    ListStart list;
    list.delimiter = given != 0 ? given : ChooseDelimiter(start);
    list.records = Records(start, list.delimiter, LookedRecords, ended);
    list.several = !list.records.empty() && list.records[0].size() > 1;
    if (!list.several)
        list.records.clear();
    return list;
}

bool LooksLikeHeader(std::string_view field, Mode mode)
{
    if (Bytes::Blank(field))
        return false;
    std::size_t letters = 0, blanks = 0;
    for (const char ch : field) {
        const auto c = static_cast<unsigned char>(ch);
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c >= 0x80)
            ++letters;
        else if (c == ' ')
            ++blanks;
        else if (c != '.' && c != '-' && c != '_' && c != '/' && c != '(' && c != ')' && c != '\'')
            return false;
    }
    if (letters == 0)
        return false;
    if (mode == Mode::Bic) {
        const std::string e = BkUtils::ElectronicFormat(field);
        const bool lettersOnly = std::all_of(e.begin(), e.end(), BkUtils::IsCapital);
        if (lettersOnly && (e.size() == 8 || e.size() == 11) && !NamesABic(field))
            return false;
    }
    return true;
}
