#include "Fields.h"

#include <algorithm>

namespace {

// The quoted field that opens at at in line, unquoted by the rule into into
// (when given): where it ends, at its delimiter or the line's end. The runs
// of values inside quotes are taken whole.
std::size_t Unquote(std::string_view line, std::size_t at, char delimiter, std::string* into)
{
    using Role = CsvQuotes::Role;
    CsvQuotes quotes(delimiter, false);
    while (at < line.size()) {
        if (const std::size_t run = quotes.Values(line, at)) {
            if (into)
                into->append(line.substr(at, run));
            at += run;
            continue;
        }
        const char c = line[at];
        const Role role = quotes.Step(c);
        if (role == Role::Delimiter)
            break;
        if (into && (role == Role::Value || role == Role::Doubled))
            *into += c;
        ++at;
    }
    return at;
}

} // namespace

bool CsvField(std::string_view line, char delimiter, int column, std::string& scratch, std::string_view& field)
{
    int current = 1;
    std::size_t at = 0;
    for (;;) {
        // A field that opens with no quote is a plain stretch up to the
        // delimiter: a view, no copy. Almost every field is one.
        if (at >= line.size() || line[at] != '"') {
            const std::size_t end = line.find(delimiter, at);
            const std::size_t stop = end == std::string_view::npos ? line.size() : end;
            if (current == column) {
                field = line.substr(at, stop - at);
                return true;
            }
            if (stop == line.size())
                return false;
            at = stop + 1;
            ++current;
            continue;
        }
        const bool wanted = current == column;
        if (wanted)
            scratch.clear();
        at = Unquote(line, at, delimiter, wanted ? &scratch : nullptr);
        if (wanted) {
            field = scratch;
            return true;
        }
        if (at >= line.size())
            return false;
        ++at; // the delimiter
        ++current;
    }
}

void CsvFields(
    std::string_view line, char delimiter, std::vector<std::string_view>& fields, std::deque<std::string>& scratches)
{
    fields.clear();
    std::size_t at = 0;
    for (;;) {
        if (at >= line.size() || line[at] != '"') {
            const std::size_t end = line.find(delimiter, at);
            const std::size_t stop = end == std::string_view::npos ? line.size() : end;
            fields.push_back(line.substr(std::min(at, line.size()), stop - std::min(at, line.size())));
            if (stop == line.size())
                return;
            at = stop + 1;
            continue;
        }
        if (scratches.size() <= fields.size())
            scratches.resize(fields.size() + 1);
        std::string& scratch = scratches[fields.size()];
        scratch.clear();
        at = Unquote(line, at, delimiter, &scratch);
        fields.push_back(scratch);
        if (at >= line.size())
            return;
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
