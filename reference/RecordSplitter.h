#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The records of a whole input, split the plain way: the input held in one
// string and walked once, a byte at a time. Lines end at "\n", "\r\n" or a
// lone "\r"; a UTF-8 byte-order mark at the very start is dropped. With a
// CSV delimiter, a field that opens with a double quote runs to the quote
// that closes it ("" stands for one), line breaks included, and each such
// break counts as a line. A record longer than longest bytes keeps its first
// longest, marked cut. The fuzzer compares the list checker's reader with it.
namespace Textbook {

struct SplitRecord {
    std::string text;
    std::uint64_t line = 0; // its first line, from 1
    bool cut = false;
};

inline std::vector<SplitRecord> SplitRecords(std::string input, char delimiter, std::size_t longest)
{
    if (input.compare(0, 3, "\xEF\xBB\xBF") == 0)
        input.erase(0, 3);
    std::vector<SplitRecord> records;
    std::uint64_t line = 1;
    std::size_t i = 0;
    while (i < input.size()) {
        SplitRecord r;
        r.line = line;
        bool quoted = false, fieldStart = true;
        std::uint64_t breaks = 0;
        std::size_t end = i;
        std::size_t terminator = 0;
        for (; end < input.size(); ++end) {
            const char c = input[end];
            const bool lineBreak = c == '\n' || c == '\r';
            const std::size_t width = (c == '\r' && end + 1 < input.size() && input[end + 1] == '\n') ? 2 : 1;
            if (delimiter != 0 && quoted) {
                if (c == '"' && end + 1 < input.size() && input[end + 1] == '"')
                    ++end;
                else if (c == '"')
                    quoted = false;
                else if (lineBreak) {
                    ++breaks;
                    end += width - 1;
                }
                continue;
            }
            if (lineBreak) {
                terminator = width;
                break;
            }
            if (delimiter != 0) {
                if (c == delimiter)
                    fieldStart = true;
                else if (c == '"' && fieldStart) {
                    quoted = true;
                    fieldStart = false;
                } else
                    fieldStart = false;
            }
        }
        r.text = input.substr(i, end - i);
        if (r.text.size() > longest) {
            r.text.resize(longest);
            r.cut = true;
        }
        records.push_back(r);
        line += 1 + breaks;
        i = end + terminator;
    }
    return records;
}

} // namespace Textbook
