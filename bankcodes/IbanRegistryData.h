#pragma once

#include <array>
#include <string_view>

// Every country of the SWIFT IBAN Registry, one row each, sorted by code.
//
// Source: the SWIFT IBAN Registry (ISO 13616), content as of its Release 98
// (2024), the newest release whose text could be consulted here; Release 103
// (September 2026) could not be, so a country added or changed after 98 is
// not known to this table. scripts/compare_registry.sh lists every
// difference from the data of ibantools (npm) and python-stdnum (Debian).
//
// Columns:
// - code, the country's ISO 3166-1 code; the Italian name, and the same name
//   after "per" as a sentence needs it ("per l'Italia");
// - the IBAN's length in characters;
// - the BBAN's structure in the registry's notation: a run is a count, "!"
//   (fixed length) and a class, "n" digits, "a" capitals, "c" digits or
//   capitals;
// - the bank and branch identifiers' positions within the BBAN, counted
//   from 1 (0-0 when the country has none);
// - whether the country belongs to SEPA, per the registry;
// - the registry's example IBAN.
//
// Territories that use another country's code (the French overseas
// departments with FR, Åland with FI, Jersey, Guernsey and Man with GB) have
// no row of their own, as in the registry.
namespace BkUtils {

struct IbanCountry {
    std::string_view code;
    std::string_view name;
    std::string_view forName;
    unsigned length;
    std::string_view bban;
    unsigned bankFrom, bankTo;
    unsigned branchFrom, branchTo;
    bool sepa;
    std::string_view example;
};

// clang-format off
inline constexpr std::array<IbanCountry, 89> IbanRegistryTable = {{
    {"AD", "Andorra",                   "per Andorra",                   24, "4!n4!n12!c",          1, 4,  5, 8,   true,  "AD1200012030200359100100"},
    {"AE", "Emirati Arabi Uniti",       "per gli Emirati Arabi Uniti",   23, "3!n16!n",             1, 3,  0, 0,   false, "AE070331234567890123456"},
    {"AL", "Albania",                   "per l'Albania",                 28, "8!n16!c",             1, 3,  4, 8,   false, "AL47212110090000000235698741"},
    {"AT", "Austria",                   "per l'Austria",                 20, "5!n11!n",             1, 5,  0, 0,   true,  "AT611904300234573201"},
    {"AZ", "Azerbaigian",               "per l'Azerbaigian",             28, "4!a20!c",             1, 4,  0, 0,   false, "AZ21NABZ00000000137010001944"},
    {"BA", "Bosnia ed Erzegovina",      "per la Bosnia ed Erzegovina",   20, "3!n3!n8!n2!n",        1, 3,  4, 6,   false, "BA391290079401028494"},
    {"BE", "Belgio",                    "per il Belgio",                 16, "3!n7!n2!n",           1, 3,  0, 0,   true,  "BE68539007547034"},
    {"BG", "Bulgaria",                  "per la Bulgaria",               22, "4!a4!n2!n8!c",        1, 4,  5, 8,   true,  "BG80BNBG96611020345678"},
    {"BH", "Bahrein",                   "per il Bahrein",                22, "4!a14!c",             1, 4,  0, 0,   false, "BH67BMAG00001299123456"},
    {"BI", "Burundi",                   "per il Burundi",                27, "5!n5!n11!n2!n",       1, 5,  6, 10,  false, "BI4210000100010000332045181"},
    {"BR", "Brasile",                   "per il Brasile",                29, "8!n5!n10!n1!a1!c",    1, 8,  9, 13,  false, "BR1800360305000010009795493C1"},
    {"BY", "Bielorussia",               "per la Bielorussia",            28, "4!c4!n16!c",          1, 4,  0, 0,   false, "BY13NBRB3600900000002Z00AB00"},
    {"CH", "Svizzera",                  "per la Svizzera",               21, "5!n12!c",             1, 5,  0, 0,   true,  "CH9300762011623852957"},
    {"CR", "Costa Rica",                "per la Costa Rica",             22, "4!n14!n",             1, 4,  0, 0,   false, "CR05015202001026284066"},
    {"CY", "Cipro",                     "per Cipro",                     28, "3!n5!n16!c",          1, 3,  4, 8,   true,  "CY17002001280000001200527600"},
    {"CZ", "Cechia",                    "per la Cechia",                 24, "4!n6!n10!n",          1, 4,  0, 0,   true,  "CZ6508000000192000145399"},
    {"DE", "Germania",                  "per la Germania",               22, "8!n10!n",             1, 8,  0, 0,   true,  "DE89370400440532013000"},
    {"DJ", "Gibuti",                    "per Gibuti",                    27, "5!n5!n11!n2!n",       1, 5,  6, 10,  false, "DJ2100010000000154000100186"},
    {"DK", "Danimarca",                 "per la Danimarca",              18, "4!n9!n1!n",           1, 4,  0, 0,   true,  "DK5000400440116243"},
    {"DO", "Repubblica Dominicana",     "per la Repubblica Dominicana",  28, "4!c20!n",             1, 4,  0, 0,   false, "DO28BAGR00000001212453611324"},
    {"EE", "Estonia",                   "per l'Estonia",                 20, "2!n2!n11!n1!n",       1, 2,  0, 0,   true,  "EE382200221020145685"},
    {"EG", "Egitto",                    "per l'Egitto",                  29, "4!n4!n17!n",          1, 4,  5, 8,   false, "EG380019000500000000263180002"},
    {"ES", "Spagna",                    "per la Spagna",                 24, "4!n4!n1!n1!n10!n",    1, 4,  5, 8,   true,  "ES9121000418450200051332"},
    {"FI", "Finlandia",                 "per la Finlandia",              18, "3!n11!n",             1, 3,  0, 0,   true,  "FI2112345600000785"},
    {"FK", "Isole Falkland",            "per le Isole Falkland",         18, "2!a12!n",             1, 2,  0, 0,   false, "FK88SC123456789012"},
    {"FO", "Isole Fær Øer",             "per le Isole Fær Øer",          18, "4!n9!n1!n",           1, 4,  0, 0,   false, "FO6264600001631634"},
    {"FR", "Francia",                   "per la Francia",                27, "5!n5!n11!c2!n",       1, 5,  6, 10,  true,  "FR1420041010050500013M02606"},
    {"GB", "Regno Unito",               "per il Regno Unito",            22, "4!a6!n8!n",           1, 4,  5, 10,  true,  "GB29NWBK60161331926819"},
    {"GE", "Georgia",                   "per la Georgia",                22, "2!a16!n",             1, 2,  0, 0,   false, "GE29NB0000000101904917"},
    {"GI", "Gibilterra",                "per Gibilterra",                23, "4!a15!c",             1, 4,  0, 0,   true,  "GI75NWBK000000007099453"},
    {"GL", "Groenlandia",               "per la Groenlandia",            18, "4!n9!n1!n",           1, 4,  0, 0,   false, "GL8964710001000206"},
    {"GR", "Grecia",                    "per la Grecia",                 27, "3!n4!n16!c",          1, 3,  4, 7,   true,  "GR1601101250000000012300695"},
    {"GT", "Guatemala",                 "per il Guatemala",              28, "4!c20!c",             1, 4,  0, 0,   false, "GT82TRAJ01020000001210029690"},
    {"HN", "Honduras",                  "per l'Honduras",                28, "4!a20!n",             1, 4,  0, 0,   false, "HN88CABF00000000000250005469"},
    {"HR", "Croazia",                   "per la Croazia",                21, "7!n10!n",             1, 7,  0, 0,   true,  "HR1210010051863000160"},
    {"HU", "Ungheria",                  "per l'Ungheria",                28, "3!n4!n1!n15!n1!n",    1, 3,  4, 7,   true,  "HU42117730161111101800000000"},
    {"IE", "Irlanda",                   "per l'Irlanda",                 22, "4!a6!n8!n",           1, 4,  5, 10,  true,  "IE29AIBK93115212345678"},
    {"IL", "Israele",                   "per Israele",                   23, "3!n3!n13!n",          1, 3,  4, 6,   false, "IL620108000000099999999"},
    {"IQ", "Iraq",                      "per l'Iraq",                    23, "4!a3!n12!n",          1, 4,  5, 7,   false, "IQ98NBIQ850123456789012"},
    {"IS", "Islanda",                   "per l'Islanda",                 26, "4!n2!n6!n10!n",       1, 2,  3, 4,   true,  "IS140159260076545510730339"},
    {"IT", "Italia",                    "per l'Italia",                  27, "1!a5!n5!n12!c",       2, 6,  7, 11,  true,  "IT60X0542811101000000123456"},
    {"JO", "Giordania",                 "per la Giordania",              30, "4!a4!n18!c",          1, 4,  5, 8,   false, "JO94CBJO0010000000000131000302"},
    {"KW", "Kuwait",                    "per il Kuwait",                 30, "4!a22!c",             1, 4,  0, 0,   false, "KW81CBKU0000000000001234560101"},
    {"KZ", "Kazakistan",                "per il Kazakistan",             20, "3!n13!c",             1, 3,  0, 0,   false, "KZ86125KZT5004100100"},
    {"LB", "Libano",                    "per il Libano",                 28, "4!n20!c",             1, 4,  0, 0,   false, "LB62099900000001001901229114"},
    {"LC", "Saint Lucia",               "per Saint Lucia",               32, "4!a24!c",             1, 4,  0, 0,   false, "LC55HEMM000100010012001200023015"},
    {"LI", "Liechtenstein",             "per il Liechtenstein",          21, "5!n12!c",             1, 5,  0, 0,   true,  "LI21088100002324013AA"},
    {"LT", "Lituania",                  "per la Lituania",               20, "5!n11!n",             1, 5,  0, 0,   true,  "LT121000011101001000"},
    {"LU", "Lussemburgo",               "per il Lussemburgo",            20, "3!n13!c",             1, 3,  0, 0,   true,  "LU280019400644750000"},
    {"LV", "Lettonia",                  "per la Lettonia",               21, "4!a13!c",             1, 4,  0, 0,   true,  "LV80BANK0000435195001"},
    {"LY", "Libia",                     "per la Libia",                  25, "3!n3!n15!n",          1, 3,  4, 6,   false, "LY83002048000020100120361"},
    {"MC", "Monaco",                    "per Monaco",                    27, "5!n5!n11!c2!n",       1, 5,  6, 10,  true,  "MC5811222000010123456789030"},
    {"MD", "Moldavia",                  "per la Moldavia",               24, "2!c18!c",             1, 2,  0, 0,   false, "MD24AG000225100013104168"},
    {"ME", "Montenegro",                "per il Montenegro",             22, "3!n13!n2!n",          1, 3,  0, 0,   false, "ME25505000012345678951"},
    {"MK", "Macedonia del Nord",        "per la Macedonia del Nord",     19, "3!n10!c2!n",          1, 3,  0, 0,   false, "MK07250120000058984"},
    {"MN", "Mongolia",                  "per la Mongolia",               20, "4!n12!n",             1, 4,  0, 0,   false, "MN121234123456789123"},
    {"MR", "Mauritania",                "per la Mauritania",             27, "5!n5!n11!n2!n",       1, 5,  6, 10,  false, "MR1300020001010000123456753"},
    {"MT", "Malta",                     "per Malta",                     31, "4!a5!n18!c",          1, 4,  5, 9,   true,  "MT84MALT011000012345MTLCAST001S"},
    {"MU", "Mauritius",                 "per Mauritius",                 30, "4!a2!n2!n12!n3!n3!a", 1, 6,  7, 8,   false, "MU17BOMM0101101030300200000MUR"},
    {"NI", "Nicaragua",                 "per il Nicaragua",              28, "4!a20!n",             1, 4,  0, 0,   false, "NI45BAPR00000013000003558124"},
    {"NL", "Paesi Bassi",               "per i Paesi Bassi",             18, "4!a10!n",             1, 4,  0, 0,   true,  "NL91ABNA0417164300"},
    {"NO", "Norvegia",                  "per la Norvegia",               15, "4!n6!n1!n",           1, 4,  0, 0,   true,  "NO9386011117947"},
    {"OM", "Oman",                      "per l'Oman",                    23, "3!n16!c",             1, 3,  0, 0,   false, "OM810180000001299123456"},
    {"PK", "Pakistan",                  "per il Pakistan",               24, "4!a16!c",             1, 4,  0, 0,   false, "PK36SCBL0000001123456702"},
    {"PL", "Polonia",                   "per la Polonia",                28, "8!n16!n",             1, 8,  0, 0,   true,  "PL61109010140000071219812874"},
    {"PS", "Palestina",                 "per la Palestina",              29, "4!a21!c",             1, 4,  0, 0,   false, "PS92PALS000000000400123456702"},
    {"PT", "Portogallo",                "per il Portogallo",             25, "4!n4!n11!n2!n",       1, 4,  5, 8,   true,  "PT50000201231234567890154"},
    {"QA", "Qatar",                     "per il Qatar",                  29, "4!a21!c",             1, 4,  0, 0,   false, "QA58DOHB00001234567890ABCDEFG"},
    {"RO", "Romania",                   "per la Romania",                24, "4!a16!c",             1, 4,  0, 0,   true,  "RO49AAAA1B31007593840000"},
    {"RS", "Serbia",                    "per la Serbia",                 22, "3!n13!n2!n",          1, 3,  0, 0,   false, "RS35260005601001611379"},
    {"RU", "Russia",                    "per la Russia",                 33, "9!n5!n15!c",          1, 9,  10, 14, false, "RU0304452522540817810538091310419"},
    {"SA", "Arabia Saudita",            "per l'Arabia Saudita",          24, "2!n18!c",             1, 2,  0, 0,   false, "SA0380000000608010167519"},
    {"SC", "Seychelles",                "per le Seychelles",             31, "4!a2!n2!n16!n3!a",    1, 6,  7, 8,   false, "SC18SSCB11010000000000001497USD"},
    {"SD", "Sudan",                     "per il Sudan",                  18, "2!n12!n",             1, 2,  0, 0,   false, "SD2129010501234001"},
    {"SE", "Svezia",                    "per la Svezia",                 24, "3!n16!n1!n",          1, 3,  0, 0,   true,  "SE4550000000058398257466"},
    {"SI", "Slovenia",                  "per la Slovenia",               19, "5!n8!n2!n",           1, 2,  3, 5,   true,  "SI56263300012039086"},
    {"SK", "Slovacchia",                "per la Slovacchia",             24, "4!n6!n10!n",          1, 4,  0, 0,   true,  "SK3112000000198742637541"},
    {"SM", "San Marino",                "per San Marino",                27, "1!a5!n5!n12!c",       2, 6,  7, 11,  true,  "SM86U0322509800000000270100"},
    {"SO", "Somalia",                   "per la Somalia",                23, "4!n3!n12!n",          1, 4,  5, 7,   false, "SO211000001001000100141"},
    {"ST", "São Tomé e Príncipe",       "per São Tomé e Príncipe",       25, "4!n4!n11!n2!n",       1, 4,  5, 8,   false, "ST23000100010051845310146"},
    {"SV", "El Salvador",               "per El Salvador",               28, "4!a20!n",             1, 4,  0, 0,   false, "SV62CENR00000000000000700025"},
    {"TL", "Timor Est",                 "per Timor Est",                 23, "3!n14!n2!n",          1, 3,  0, 0,   false, "TL380080012345678910157"},
    {"TN", "Tunisia",                   "per la Tunisia",                24, "2!n3!n13!n2!n",       1, 2,  3, 5,   false, "TN5910006035183598478831"},
    {"TR", "Turchia",                   "per la Turchia",                26, "5!n1!n16!c",          1, 5,  0, 0,   false, "TR330006100519786457841326"},
    {"UA", "Ucraina",                   "per l'Ucraina",                 29, "6!n19!c",             1, 6,  0, 0,   false, "UA213223130000026007233566001"},
    {"VA", "Città del Vaticano",        "per la Città del Vaticano",     22, "3!n15!n",             1, 3,  0, 0,   true,  "VA59001123000012345678"},
    {"VG", "Isole Vergini britanniche", "per le Isole Vergini britanniche", 24, "4!a16!n",          1, 4,  0, 0,   false, "VG96VPVG0000012345678901"},
    {"XK", "Kosovo",                    "per il Kosovo",                 20, "4!n10!n2!n",          1, 2,  3, 4,   false, "XK051212012345678906"},
    {"YE", "Yemen",                     "per lo Yemen",                  30, "4!a4!n18!c",          1, 4,  5, 8,   false, "YE15CBYE0001018861234567891234"},
}};
// clang-format on

} // namespace BkUtils
