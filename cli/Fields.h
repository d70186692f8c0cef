#pragma once

#include <string>
#include <string_view>

// Fields of one line of a delimited export.
//
// CsvField: field number column (from 1) of line, split at delimiter. A
// field that opens with a double quote runs to the matching quote, with ""
// standing for one quote and the delimiter taken as text inside; the value
// is unquoted into scratch. False when the line has fewer fields.
bool CsvField(std::string_view line, char delimiter, int column, std::string& scratch, std::string_view& field);

// WordField: word number column (from 1) of line, words being separated by
// runs of spaces and tabs. False when the line has fewer words.
bool WordField(std::string_view line, int column, std::string_view& field);
