#pragma once

#include <fstream>
#include <iterator>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

// The IBAN registry as SWIFT publishes it (bankcodes/registry/), read the
// plain way: the whole file, tab-separated cells, a cell that opens with a
// double quote running to the closing one across tabs and lines ("" for a
// quote), one row per data element, one column per country. Windows-1252
// bytes are kept as they are; the rows read here are ASCII.
namespace Published {

struct Country {
    std::string code; // "IT"
    std::size_t length = 0; // "IBAN length"
    std::string structure; // "IBAN structure": "IT2!n1!a5!n5!n12!c"
    std::string example; // "IBAN electronic format example"
    // "Bank identifier position within the BBAN" and "Branch identifier
    // position within the BBAN", "1-5", empty or "N/A" (0-0).
    unsigned bankFrom = 0, bankTo = 0, branchFrom = 0, branchTo = 0;
    bool sepa = false; // "SEPA country": "Yes"
};

inline std::vector<std::vector<std::string>> Cells(const std::string& text)
{
    std::vector<std::vector<std::string>> rows(1, std::vector<std::string>(1));
    bool quoted = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        std::string& cell = rows.back().back();
        if (quoted) {
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"')
                cell += text[++i];
            else if (c == '"')
                quoted = false;
            else
                cell += c;
        } else if (c == '"' && cell.empty()) {
            quoted = true;
        } else if (c == '\t') {
            rows.back().emplace_back();
        } else if (c == '\n' || c == '\r') {
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            rows.emplace_back(1);
        } else {
            cell += c;
        }
    }
    return rows;
}

inline std::string Trimmed(const std::string& s)
{
    const std::size_t first = s.find_first_not_of(" \t");
    const std::size_t last = s.find_last_not_of(" \t");
    return first == std::string::npos ? std::string() : s.substr(first, last - first + 1);
}

// Every country of the file at path, in its order; throws when the file
// cannot be read or lacks one of the rows.
inline std::vector<Country> Countries(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::map<std::string, std::vector<std::string>> byElement;
    for (auto& row : Cells(text))
        if (!row.empty())
            byElement.emplace(Trimmed(row[0]), row);
    const auto element = [&](const char* name) -> const std::vector<std::string>& {
        const auto found = byElement.find(name);
        if (found == byElement.end())
            throw std::runtime_error(std::string("no row ") + name + " in " + path);
        return found->second;
    };
    const auto& codes = element("IBAN prefix country code (ISO 3166)");
    const auto& lengths = element("IBAN length");
    const auto& structures = element("IBAN structure");
    const auto& examples = element("IBAN electronic format example");
    const auto& banks = element("Bank identifier position within the BBAN");
    const auto& branches = element("Branch identifier position within the BBAN");
    const auto& sepa = element("SEPA country");
    const auto range = [](const std::string& cell, unsigned& from, unsigned& to) {
        const std::size_t dash = cell.find('-');
        if (dash != std::string::npos) {
            from = static_cast<unsigned>(std::stoul(cell.substr(0, dash)));
            to = static_cast<unsigned>(std::stoul(cell.substr(dash + 1)));
        }
    };
    std::vector<Country> countries;
    for (std::size_t i = 1; i < codes.size(); ++i) {
        Country c;
        c.code = Trimmed(codes[i]);
        c.length = static_cast<std::size_t>(std::stoul(Trimmed(lengths.at(i))));
        c.structure = Trimmed(structures.at(i));
        c.example = Trimmed(examples.at(i));
        range(Trimmed(banks.at(i)), c.bankFrom, c.bankTo);
        range(Trimmed(branches.at(i)), c.branchFrom, c.branchTo);
        c.sepa = Trimmed(sepa.at(i)) == "Yes";
        countries.push_back(c);
    }
    return countries;
}

// The countries of the registry file this build was given.
inline const std::vector<Country>& Registry()
{
    static const std::vector<Country> countries = Countries(RARERADA_REGISTRY_FILE);
    return countries;
}

} // namespace Published
