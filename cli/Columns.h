#pragma once

#include "Options.h"

#include <string>
#include <string_view>
#include <vector>

// Which column of a list holds the codes to judge, when the command line
// does not say: found from the header's names, else from what the first
// records hold. Pure: the caller reads the records and says what was chosen.

// A column's name as it is matched: blanks at the ends left out, letters in
// lower case and without their accents (the Latin-1 ones, of UTF-8 text).
std::string ColumnKey(std::string_view name);

// Whether a field names the BIC's column, by the name "BIC" or "SWIFT" or a
// word of it ("Codice SWIFT", "BIC SWIFT"): a header's name, though its
// letters alone would have a BIC's length.
bool NamesABic(std::string_view field);

// Whether the first record is a header: found out, or as --intestazione and
// --senza-intestazione say.
enum class HeaderRule { Detect, Present, Absent };

struct ColumnChoice {
    enum class How {
        Single, // the records have one field: the whole line is judged, nothing to choose
        Header, // by the header's names
        Content, // by what the first records hold
        None, // no column looks like it: the message says so, nothing is judged
    };
    How how = How::Single;
    bool header = false; // the first record is a header, to be skipped
    // From 1: the code's column; for cin the ABI's, CAB's and account's.
    std::vector<int> columns;
    // Another column that could be it (0 for none), named in the message.
    int other = 0;
    // What is said on standard error, in Italian, without the program's
    // name: the choice, how it was made, how to pick another.
    std::string message;
};

// The choice for records, the first records of an input split into fields
// (the first of them maybe a header), as mode judges them. Looks at no more
// than the first 20 records.
ColumnChoice ChooseColumns(const std::vector<std::vector<std::string>>& records, Mode mode, HeaderRule rule);
