#pragma once

#include "Columns.h"
#include "Fields.h"
#include "Options.h"

#include <iterator>
#include <string>
#include <string_view>
#include <vector>

// What the start of a list says before its first record is judged: its
// delimiter, whether its records have several fields, the first of them
// split for the column's choice (ChooseColumns), and whether a line's field
// is words (a header). Pure: the checker peeks the start (PeekingSource),
// and what comes out depends on its bytes alone, never on how the reads fell.

// The delimiters a spreadsheet writes, most likely first.
inline constexpr char Delimiters[] = {';', ',', '\t', '|'};

// The records the column's choice looks at, at most.
inline constexpr std::size_t LookedRecords = 20;

// Whether start holds the whole first record of a CSV as each of
// Delimiters would split it by the quote rule (CsvQuotes): for each, a line
// break outside its quotes.
bool FirstRecordWhole(std::string_view start);

// The delimiter of a CSV whose first bytes are start: the one of Delimiters
// that its first record holds most often between fields, each read by the
// quote rule as that delimiter would split it; ";" when none splits it. A
// quote inside a field ('Schermo 24"') is text, as it is to the reader, and
// opens nothing.
char ChooseDelimiter(std::string_view start);

// Whether start, the first bytes of an input, is enough for ReadStart: its
// first record whole, and when that record has several fields LookedRecords
// records whole. given: the delimiter given (0: chosen from the first
// record). A start that is not enough is all of a shorter input, or the
// PeekingSource's most.
bool EnoughOfTheStart(std::string_view start, char given);

// The same asked of a start that grows, as a PeekingSource asks it after
// each read: each byte looked at once, so that reads of a byte each cost no
// more than one read of them all. Each call's start begins with the last's.
class StartScan {
public:
    explicit StartScan(char given);
    bool operator()(std::string_view start);

private:
    char m_given;
    std::size_t m_from = 0; // the first byte after a byte-order mark
    std::size_t m_seen = 0; // bytes looked at
    bool m_begun = false; // the byte-order mark is settled
    // Until the first record is whole, by each delimiter: its quotes, the
    // delimiters between fields and whether it has ended.
    CsvQuotes m_first[std::size(Delimiters)];
    std::size_t m_counts[std::size(Delimiters)] = {};
    bool m_whole[std::size(Delimiters)] = {};
    // Then the records whole by the delimiter chosen.
    bool m_chosen = false;
    CsvQuotes m_quotes {';'};
    std::size_t m_records = 0;
    bool m_afterCr = false;
};

struct ListStart {
    char delimiter = ';'; // given, or chosen from the first record
    bool several = false; // the first record has several fields by it
    // When several: the first records whole in start (at most
    // LookedRecords), each split into its fields, unquoted; the last record
    // of start without a line break only when the input ended there.
    std::vector<std::vector<std::string>> records;
};

// The start of an input as EnoughOfTheStart has read it; ended: start is
// the whole input. A byte-order mark at its start is no part of a field.
ListStart ReadStart(std::string_view start, char given, bool ended);

// Whether a line's field is no code of the kind judged in any way, but
// words: letters (of any script), spaces and a little punctuation, no
// digit. A BIC can be letters only, so for bic a word of 8 or 11 letters is
// taken as a code.
bool LooksLikeHeader(std::string_view field, Mode mode);
