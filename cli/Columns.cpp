/*
 * Finds which column of a list holds the codes to judge, and whether the first record is a header,
 * from the opening records alone. ChooseColumns settles the header first, then looks for the
 * code's name among the header's fields, and only when that fails counts how many records have a
 * field of the code's shape in each column. Names are compared after ColumnKey has folded case and
 * accents; fields are compared by shape, so a mistyped code still points to its column. The answer
 * carries the Italian message that explains the choice and how to override it. Nothing is kept
 * from one call to the next.
 */
#include "Columns.h"

#include "BkUtils.h"
#include "IbanRegistry.h"
#include "Judge.h"

#include <algorithm>

namespace {

using BkUtils::IsCapital;
using BkUtils::IsDigit;

// The most records examined, the header included: with a header, at most 19 records are left to
// judge the columns by.
constexpr std::size_t Looked = 20;

// The field as the checks take it: single-byte, blanks out, upper case.
std::string Compact(const std::string& field)
{
    std::string typed;
    AsTyped(field, typed);
    return BkUtils::CompactFormat(typed);
}

// Any byte from 0x80 up counts as a letter, so a name made only of accented characters still
// passes, whatever the locale.
bool HasLetter(const std::string& field)
{
    return std::any_of(field.begin(), field.end(), [](char c) {
        const auto b = static_cast<unsigned char>(c);
        return (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || b >= 0x80;
    });
}

// A quantity, a date or a code of digits: digits with at most signs and
// separators between them.
bool IsNumber(const std::string& field)
{
    // At least one digit is required: "1.234,56" and "2024-01-31" are numbers, while "-" or an
    // empty field is not.
    bool digit = false;
    for (const char c : field) {
        if (IsDigit(c))
            digit = true;
        else if (c != '.' && c != ',' && c != '-' && c != '+' && c != '/' && c != ' ')
            return false;
    }
    return digit;
}

bool AllOf(std::string_view text, bool (*kind)(char))
{
    return std::all_of(text.begin(), text.end(), kind);
}

bool DigitOrCapital(char c)
{
    return IsDigit(c) || IsCapital(c);
}

// Whether a field has the shape of the code that mode judges, right or
// wrong: what a person typed there meant to be one.
bool LooksLikeCode(const std::string& field, Mode mode)
{
    switch (mode) {
    case Mode::Iban:
    case Mode::Print: {
        std::string typed;
        AsTyped(field, typed);
        const std::string e = BkUtils::ElectronicFormat(typed);
        // The length test comes first because it makes e[0] to e[3] and substr(4) valid. The check
        // digits are not computed here, so an IBAN with a wrong digit still counts.
        return e.size() >= 15 && e.size() <= BkUtils::MaxIbanLength && IsCapital(e[0]) && IsCapital(e[1])
            && IsDigit(e[2]) && IsDigit(e[3]) && AllOf(std::string_view(e).substr(4), DigitOrCapital);
    }
    case Mode::Bic: {
        const std::string e = Compact(field);
        // A heading can have a BIC's shape: "BIC SWIFT" without its blank is eight capitals.
        // NamesABic rules it out, or IsHeader would take that header for a record of data.
        return (e.size() == 8 || e.size() == 11) && AllOf(std::string_view(e).substr(0, 6), IsCapital)
            && AllOf(e, DigitOrCapital) && !NamesABic(field);
    }
    case Mode::Bban: {
        const std::string e = Compact(field);
        return e.size() == BkUtils::BbanLength && IsCapital(e[0]) && AllOf(std::string_view(e).substr(1, 10), IsDigit)
            && AllOf(e, DigitOrCapital);
    }
    case Mode::Cin:
        break;
    }
    const std::string e = Compact(field);
    // Reached for cin only, from IsHeader. The last character must be a digit, so that headings
    // such as "ABI" or "CONTO", made of capitals and short enough for an account, do not pass as
    // data.
    return !e.empty() && e.size() <= BkUtils::AccountLength && AllOf(e, DigitOrCapital) && IsDigit(e.back());
}

// A bank code of the coordinates: 1 to 5 digits.
bool LooksLikeBankCode(const std::string& field)
{
    const std::string e = Compact(field);
    return !e.empty() && e.size() <= 5 && AllOf(e, IsDigit);
}

// Unlike the cin case of LooksLikeCode, this accepts a letter at the end: here the field is
// weighed together with the two bank codes before it.
bool LooksLikeAccount(const std::string& field)
{
    const std::string e = Compact(field);
    return !e.empty() && e.size() <= BkUtils::AccountLength && AllOf(e, DigitOrCapital);
}

// A single code or number is enough to make the record data; otherwise one field with a letter
// makes it a header. "Nome;IBAN;Importo" is a header, the same record with 100 in the third field
// is not. Blank fields say nothing, and a record of blanks alone is no header.
bool IsHeader(const std::vector<std::string>& record, Mode mode)
{
    bool words = false;
    for (const std::string& field : record) {
        if (field.find_first_not_of(" \t") == std::string::npos)
            continue;
        if (LooksLikeCode(field, mode) || IsNumber(field))
            return false;
        words = words || HasLetter(field);
    }
    return words;
}

// Expects a key from ColumnKey, since a capital would split a word. The last element is the word
// being built, and a new one starts only after a non-empty one, so runs of separators leave no
// empty words: "iban (eur)" gives "iban" and "eur". An empty key gives no words.
std::vector<std::string> Words(const std::string& key)
{
    std::vector<std::string> words(1);
    for (const char c : key) {
        if ((c >= 'a' && c <= 'z') || IsDigit(c)) {
            words.back() += c;
        } else if (!words.back().empty()) {
            words.emplace_back();
        }
    }
    if (words.back().empty())
        words.pop_back();
    return words;
}

// How well a header's name says that its column holds one of names: 3 when
// it is one of them, 2 when one of its words is, 0 otherwise.
int Score(const std::string& header, std::initializer_list<std::string_view> names)
{
    const std::string key = ColumnKey(header);
    const std::vector<std::string> words = Words(key);
    int best = 0;
    for (const std::string_view name : names) {
        if (key == name)
            return 3;
        // Words must match whole: "codice iban" scores 2, "ibanbis" 0. The loop goes on after a 2
        // because a later name may still equal the entire key.
        if (std::find(words.begin(), words.end(), name) != words.end())
            best = 2;
    }
    return best;
}

// The names by which a header calls the code's column: for cin, which says
// the ABI's, the CAB's or the account's.
int NameScore(const std::string& header, Mode mode, int part = 0)
{
    switch (mode) {
    case Mode::Iban:
    case Mode::Print:
        return Score(header, {"iban"});
    case Mode::Bic:
        return Score(header, {"bic", "swift"});
    case Mode::Bban:
        return Score(header, {"bban"});
    case Mode::Cin:
        break;
    }
    if (part == 0)
        return Score(header, {"abi"});
    if (part == 1)
        return Score(header, {"cab"});
    const std::string key = ColumnKey(header);
    // Compared as whole keys because Words would split "c/c" and "c.c." into single letters, which
    // match none of the names below.
    if (key == "c/c" || key == "cc" || key == "c.c.")
        return 3;
    return Score(header, {"conto", "cc"});
}

std::string_view CodeName(Mode mode)
{
    switch (mode) {
    case Mode::Bic:
        return "BIC";
    case Mode::Bban:
        return "BBAN";
    case Mode::Cin:
        return "ABI, CAB e conto";
    default:
        return "IBAN";
    }
}

// "3 «IBAN»", or "3" without a header.
std::string Named(int column, const std::vector<std::string>* header)
{
    std::string text = std::to_string(column);
    // Columns count from 1, so the field is at column - 1. A header shorter than the column, or
    // with an empty name there, leaves the number alone.
    if (header && static_cast<std::size_t>(column) <= header->size() && !(*header)[column - 1].empty())
        text += " «" + (*header)[column - 1] + "»";
    return text;
}

const std::string_view Another = "per sceglierne un'altra: --colonna N o --colonna NOME";
// --colonna gives cin the ABI's column and the two after it, which the hint
// says: the columns chosen may lie apart.
const std::string_view Cin = "--colonna N o --colonna NOME, quella dell'ABI, seguita da CAB e conto";

// How to pick other columns than the ones chosen.
std::string AnotherFor(std::size_t parts)
{
    return parts == 1 ? std::string(Another) : "per sceglierne altre: " + std::string(Cin);
}

} // namespace

// Brings names to a common form, so that " Codice IBAN " and "codice iban" compare equal. Only the
// blanks at the ends go; the inner ones stay, and Words relies on them to separate words.
std::string ColumnKey(std::string_view name)
{
    std::string typed;
    AsTyped(name, typed);
    // Latin-1 from 0xC0: the letter each accented one is.
    static constexpr char Plain[] = "aaaaaaaceeeeiiiidnooooo*ouuuuyts"
                                    "aaaaaaaceeeeiiiidnooooo/ouuuuyty";
    std::string key;
    for (const char ch : typed) {
        const auto c = static_cast<unsigned char>(ch);
        // The table has 64 entries, two rows of 32, so every byte from 0xC0 to 0xFF has its place;
        // lower bytes that are not capitals pass unchanged.
        if (c >= 0xC0)
            key += Plain[c - 0xC0];
        else
            key += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    }
    const std::size_t first = key.find_first_not_of(" \t");
    const std::size_t last = key.find_last_not_of(" \t");
    // For an empty or blank name both positions are npos, hence the test before the subtraction.
    return first == std::string::npos ? std::string() : key.substr(first, last - first + 1);
}

bool NamesABic(std::string_view field)
{
    return Score(std::string(field), {"bic", "swift"}) > 0;
}

ColumnChoice ChooseColumns(const std::vector<std::vector<std::string>>& all, Mode mode, HeaderRule rule)
{
    ColumnChoice choice;
    const std::vector<std::vector<std::string>> records(all.begin(), all.begin() + std::min(all.size(), Looked));
    std::size_t widest = 0;
    for (const auto& record : records)
        widest = std::max(widest, record.size());
    // Set before the early return below, so a header declared by the rule is reported even for a
    // list of one column. Detection needs at least two fields in some record.
    choice.header = !records.empty()
        && (rule == HeaderRule::Present || (rule == HeaderRule::Detect && widest > 1 && IsHeader(records[0], mode)));
    if (widest <= 1)
        return choice;

    // Points into records, which must therefore stay unchanged until the message is built.
    const std::vector<std::string>* header = choice.header ? &records[0] : nullptr;
    const std::size_t parts = mode == Mode::Cin ? 3 : 1;
    const std::string_view code = CodeName(mode);

    // By the header's names: the best name for each part, the first of
    // equals; for one code, another that also names it is said.
    if (header) {
        std::vector<int> best(parts, 0), scores(parts, 0);
        int other = 0;
        for (std::size_t part = 0; part < parts; ++part) {
            for (std::size_t i = 0; i < header->size(); ++i) {
                const int score = NameScore((*header)[i], mode, static_cast<int>(part));
                // Strictly greater, so the first of equal names wins. With "Codice IBAN;IBAN;IBAN
                // estero" column 1 scores 2, then column 2 scores 3 and takes its place, leaving 1
                // in other; column 3 scores 2 and changes nothing.
                if (score > scores[part]) {
                    if (best[part] > 0 && parts == 1)
                        other = best[part];
                    scores[part] = score;
                    best[part] = static_cast<int>(i) + 1;
                } else if (score > 0 && parts == 1 && other == 0) {
                    other = static_cast<int>(i) + 1;
                }
            }
        }
        // For cin all three parts must be named; if one is missing, the names found are dropped
        // and the contents decide.
        if (std::all_of(best.begin(), best.end(), [](int c) { return c > 0; })) {
            choice.how = ColumnChoice::How::Header;
            choice.columns = best;
            choice.other = other;
            if (parts == 1) {
                choice.message = "colonna " + Named(best[0], header) + ", dall'intestazione";
            } else {
                choice.message = "colonne " + Named(best[0], header) + ", " + Named(best[1], header) + " e "
                    + Named(best[2], header) + ", dall'intestazione";
            }
            if (other > 0)
                choice.message += "; anche la colonna " + Named(other, header) + " potrebbe esserlo";
            choice.message += "; " + AnotherFor(parts);
            return choice;
        }
    }

    // By what the records hold: the column (for cin the three in a row)
    // where most of them look like the code.
    const std::size_t from = header ? 1 : 0;
    std::size_t bestCount = 0, rows = 0;
    int bestColumn = 0;
    // Records with nothing but blanks are left out of rows, so empty lines do not weigh against a
    // column.
    for (std::size_t r = from; r < records.size(); ++r)
        rows += std::any_of(records[r].begin(), records[r].end(),
            [](const std::string& f) { return f.find_first_not_of(" \t") != std::string::npos; });
    // Written as a sum because widest - parts, being unsigned, would wrap around for cin on
    // records of two fields.
    for (std::size_t c = 0; c + parts <= widest; ++c) {
        std::size_t count = 0;
        for (std::size_t r = from; r < records.size(); ++r) {
            const std::vector<std::string>& record = records[r];
            // A record too short for this column cannot match, yet it still counts in rows,
            // against the column.
            if (record.size() < c + parts)
                continue;
            count += parts == 1
                ? LooksLikeCode(record[c], mode)
                : LooksLikeBankCode(record[c]) && LooksLikeBankCode(record[c + 1]) && LooksLikeAccount(record[c + 2]);
        }
        // On equal counts the leftmost column stays.
        if (count > bestCount) {
            bestCount = count;
            bestColumn = static_cast<int>(c) + 1;
        }
    }
    // At least half of the rows must match: of 19 rows, 10 suffice and 9 do not. The test for zero
    // is needed because with no rows 0 >= 0 would hold and column 0 would be chosen.
    if (bestCount > 0 && bestCount * 2 >= rows) {
        choice.how = ColumnChoice::How::Content;
        for (std::size_t part = 0; part < parts; ++part)
            choice.columns.push_back(bestColumn + static_cast<int>(part));
        choice.message = (parts == 1 ? "colonna " + Named(bestColumn, header)
                                     : "colonne " + Named(bestColumn, header) + ", " + Named(bestColumn + 1, header)
                                     + " e " + Named(bestColumn + 2, header))
            + ", da ciò che contengono le prime righe"
            + (header ? "; la riga 1 è un'intestazione e non si giudica" : "") + "; " + AnotherFor(parts);
        return choice;
    }
    // No columns are filled in here; the message mentions the names only when there was a header
    // to search.
    choice.how = ColumnChoice::How::None;
    choice.message = "nessuna colonna sembra di " + std::string(code) + (header ? ", né per il nome né" : "")
        + " per ciò che contiene: "
        + (parts == 1 ? std::string("sceglila con --colonna N o --colonna NOME") : "sceglile con " + std::string(Cin));
    return choice;
}
