#pragma once

#include "IbanRegistryGenerated.h"

#include <array>
#include <string_view>

// Every country of the SWIFT IBAN Registry (ISO 13616), one row each, sorted
// by code: what IbanRegistryGenerated.h takes from the registry's published
// file (bankcodes/registry/), with what the file does not say, kept here by
// hand:
// - the Italian name, and the same name after "per" as a sentence needs it
//   ("per l'Italia");
// - whether the country is in the European Payments Council's SEPA area, the
//   answer to "can I pay this IBAN by SEPA transfer?": wider than the
//   registry's own flag (kept as registrySepa), since the EPC admitted Albania
//   and Montenegro (November 2024), Moldova and North Macedonia (March 2025)
//   and Serbia (22 May 2025);
// - the deliberate departures from the file, each with its reason.
//
// Territories that use another country's code (the French overseas
// departments with FR, Åland with FI, Jersey, Guernsey and Man with GB) have
// no row of their own, as in the registry.
namespace BkUtils {

struct IbanCountry {
    std::string_view code;
    std::string_view name;
    std::string_view forName;
    unsigned length; // of the IBAN
    std::string_view bban; // the registry's structure: runs of a count, "!" and a class (n, a, c)
    // The bank and branch identifiers' positions within the BBAN, from 1;
    // 0-0 where the country has none.
    unsigned bankFrom, bankTo;
    unsigned branchFrom, branchTo;
    bool sepa; // in the EPC's SEPA area
    bool registrySepa; // the registry's own "SEPA country"
    std::string_view example;
};

namespace RegistryWords {

struct Words {
    std::string_view code;
    std::string_view name;
    std::string_view forName;
    bool sepa; // the EPC's SEPA area
};

// clang-format off
inline constexpr std::array<Words, 89> Countries = {{
    {"AD", "Andorra",                   "per Andorra",                      true },
    {"AE", "Emirati Arabi Uniti",       "per gli Emirati Arabi Uniti",      false},
    {"AL", "Albania",                   "per l'Albania",                    true },
    {"AT", "Austria",                   "per l'Austria",                    true },
    {"AZ", "Azerbaigian",               "per l'Azerbaigian",                false},
    {"BA", "Bosnia ed Erzegovina",      "per la Bosnia ed Erzegovina",      false},
    {"BE", "Belgio",                    "per il Belgio",                    true },
    {"BG", "Bulgaria",                  "per la Bulgaria",                  true },
    {"BH", "Bahrein",                   "per il Bahrein",                   false},
    {"BI", "Burundi",                   "per il Burundi",                   false},
    {"BR", "Brasile",                   "per il Brasile",                   false},
    {"BY", "Bielorussia",               "per la Bielorussia",               false},
    {"CH", "Svizzera",                  "per la Svizzera",                  true },
    {"CR", "Costa Rica",                "per la Costa Rica",                false},
    {"CY", "Cipro",                     "per Cipro",                        true },
    {"CZ", "Cechia",                    "per la Cechia",                    true },
    {"DE", "Germania",                  "per la Germania",                  true },
    {"DJ", "Gibuti",                    "per Gibuti",                       false},
    {"DK", "Danimarca",                 "per la Danimarca",                 true },
    {"DO", "Repubblica Dominicana",     "per la Repubblica Dominicana",     false},
    {"EE", "Estonia",                   "per l'Estonia",                    true },
    {"EG", "Egitto",                    "per l'Egitto",                     false},
    {"ES", "Spagna",                    "per la Spagna",                    true },
    {"FI", "Finlandia",                 "per la Finlandia",                 true },
    {"FK", "Isole Falkland",            "per le Isole Falkland",            false},
    {"FO", "Isole Fær Øer",             "per le Isole Fær Øer",             false},
    {"FR", "Francia",                   "per la Francia",                   true },
    {"GB", "Regno Unito",               "per il Regno Unito",               true },
    {"GE", "Georgia",                   "per la Georgia",                   false},
    {"GI", "Gibilterra",                "per Gibilterra",                   true },
    {"GL", "Groenlandia",               "per la Groenlandia",               false},
    {"GR", "Grecia",                    "per la Grecia",                    true },
    {"GT", "Guatemala",                 "per il Guatemala",                 false},
    {"HN", "Honduras",                  "per l'Honduras",                   false},
    {"HR", "Croazia",                   "per la Croazia",                   true },
    {"HU", "Ungheria",                  "per l'Ungheria",                   true },
    {"IE", "Irlanda",                   "per l'Irlanda",                    true },
    {"IL", "Israele",                   "per Israele",                      false},
    {"IQ", "Iraq",                      "per l'Iraq",                       false},
    {"IS", "Islanda",                   "per l'Islanda",                    true },
    {"IT", "Italia",                    "per l'Italia",                     true },
    {"JO", "Giordania",                 "per la Giordania",                 false},
    {"KW", "Kuwait",                    "per il Kuwait",                    false},
    {"KZ", "Kazakistan",                "per il Kazakistan",                false},
    {"LB", "Libano",                    "per il Libano",                    false},
    {"LC", "Saint Lucia",               "per Saint Lucia",                  false},
    {"LI", "Liechtenstein",             "per il Liechtenstein",             true },
    {"LT", "Lituania",                  "per la Lituania",                  true },
    {"LU", "Lussemburgo",               "per il Lussemburgo",               true },
    {"LV", "Lettonia",                  "per la Lettonia",                  true },
    {"LY", "Libia",                     "per la Libia",                     false},
    {"MC", "Monaco",                    "per Monaco",                       true },
    {"MD", "Moldavia",                  "per la Moldavia",                  true },
    {"ME", "Montenegro",                "per il Montenegro",                true },
    {"MK", "Macedonia del Nord",        "per la Macedonia del Nord",        true },
    {"MN", "Mongolia",                  "per la Mongolia",                  false},
    {"MR", "Mauritania",                "per la Mauritania",                false},
    {"MT", "Malta",                     "per Malta",                        true },
    {"MU", "Mauritius",                 "per Mauritius",                    false},
    {"NI", "Nicaragua",                 "per il Nicaragua",                 false},
    {"NL", "Paesi Bassi",               "per i Paesi Bassi",                true },
    {"NO", "Norvegia",                  "per la Norvegia",                  true },
    {"OM", "Oman",                      "per l'Oman",                       false},
    {"PK", "Pakistan",                  "per il Pakistan",                  false},
    {"PL", "Polonia",                   "per la Polonia",                   true },
    {"PS", "Palestina",                 "per la Palestina",                 false},
    {"PT", "Portogallo",                "per il Portogallo",                true },
    {"QA", "Qatar",                     "per il Qatar",                     false},
    {"RO", "Romania",                   "per la Romania",                   true },
    {"RS", "Serbia",                    "per la Serbia",                    true },
    {"RU", "Russia",                    "per la Russia",                    false},
    {"SA", "Arabia Saudita",            "per l'Arabia Saudita",             false},
    {"SC", "Seychelles",                "per le Seychelles",                false},
    {"SD", "Sudan",                     "per il Sudan",                     false},
    {"SE", "Svezia",                    "per la Svezia",                    true },
    {"SI", "Slovenia",                  "per la Slovenia",                  true },
    {"SK", "Slovacchia",                "per la Slovacchia",                true },
    {"SM", "San Marino",                "per San Marino",                   true },
    {"SO", "Somalia",                   "per la Somalia",                   false},
    {"ST", "São Tomé e Príncipe",       "per São Tomé e Príncipe",          false},
    {"SV", "El Salvador",               "per El Salvador",                  false},
    {"TL", "Timor Est",                 "per Timor Est",                    false},
    {"TN", "Tunisia",                   "per la Tunisia",                   false},
    {"TR", "Turchia",                   "per la Turchia",                   false},
    {"UA", "Ucraina",                   "per l'Ucraina",                    false},
    {"VA", "Città del Vaticano",        "per la Città del Vaticano",        true },
    {"VG", "Isole Vergini britanniche", "per le Isole Vergini britanniche", false},
    {"XK", "Kosovo",                    "per il Kosovo",                    false},
    {"YE", "Yemen",                     "per lo Yemen",                     false},
}};
// clang-format on

// Where the table departs from the published file.
struct Departure {
    std::string_view code;
    unsigned branchFrom, branchTo;
    std::string_view reason;
};

inline constexpr std::array<Departure, 1> Departures = {{
    // The registry gives France no branch identifier, but every French BBAN
    // has one: the code guichet, positions 6-10 (CFONB, relevé d'identité
    // bancaire), which the clé RIB weighs on its own.
    {"FR", 6, 10, "the code guichet, which the registry leaves out"},
}};

constexpr std::array<IbanCountry, RegistryFile::Rows.size()> Merge()
{
    static_assert(Countries.size() == RegistryFile::Rows.size(), "a name for every country of the registry");
    std::array<IbanCountry, RegistryFile::Rows.size()> table {};
    for (std::size_t i = 0; i < table.size(); ++i) {
        const RegistryFile::Row& row = RegistryFile::Rows[i];
        const Words& words = Countries[i];
        if (row.code != words.code)
            throw "the names are in the registry's order, by code";
        if (row.sepa && !words.sepa)
            throw "every country in the registry's SEPA is in the EPC's";
        table[i] = {row.code, words.name, words.forName, row.length, row.bban, row.bankFrom, row.bankTo, row.branchFrom,
            row.branchTo, words.sepa, row.sepa, row.example};
        for (const Departure& d : Departures) {
            if (d.code == row.code) {
                table[i].branchFrom = d.branchFrom;
                table[i].branchTo = d.branchTo;
            }
        }
    }
    return table;
}

} // namespace RegistryWords

inline constexpr std::array<IbanCountry, RegistryFile::Rows.size()> IbanRegistryTable = RegistryWords::Merge();

} // namespace BkUtils
