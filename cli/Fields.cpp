#include "Fields.h"

bool CsvField(std::string_view line, char delimiter, int column, std::string& scratch, std::string_view& field)
{
    std::size_t at = 0;
    for (int current = 1;; ++current) {
        const bool wanted = current == column;
        if (at < line.size() && line[at] == '"') {
            if (wanted)
                scratch.clear();
            ++at;
            for (;;) {
                if (at >= line.size())
                    break; // unclosed: the rest of the line is the field
                if (line[at] == '"') {
                    if (at + 1 < line.size() && line[at + 1] == '"') {
                        if (wanted)
                            scratch += '"';
                        at += 2;
                        continue;
                    }
                    ++at;
                    break;
                }
                if (wanted)
                    scratch += line[at];
                ++at;
            }
            // Text between the closing quote and the delimiter belongs to the field.
            while (at < line.size() && line[at] != delimiter) {
                if (wanted)
                    scratch += line[at];
                ++at;
            }
            if (wanted) {
                field = scratch;
                return true;
            }
        } else {
            const std::size_t end = line.find(delimiter, at);
            const std::size_t stop = end == std::string_view::npos ? line.size() : end;
            if (wanted) {
                field = line.substr(at, stop - at);
                return true;
            }
            at = stop;
        }
        if (at >= line.size())
            return false;
        ++at; // the delimiter
    }
}

bool WordField(std::string_view line, int column, std::string_view& field)
{
    std::size_t at = 0;
    for (int current = 1;; ++current) {
        while (at < line.size() && (line[at] == ' ' || line[at] == '\t'))
            ++at;
        if (at >= line.size())
            return false;
        std::size_t end = at;
        while (end < line.size() && line[end] != ' ' && line[end] != '\t')
            ++end;
        if (current == column) {
            field = line.substr(at, end - at);
            return true;
        }
        at = end;
    }
}
