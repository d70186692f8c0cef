#include "Judge.h"

#include "BkUtils.h"
#include "Bytes.h"
#include "Encoding.h"
#include "IbanRegistry.h"
#include "NationalDigits.h"
#include "Output.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>

namespace {

using BkUtils::IsCapital;
using BkUtils::IsDigit;
using BkUtils::Upper;

void AddNote(std::string& note, std::string_view text)
{
    if (!note.empty())
        note += "; ";
    note += text;
}

// Not snprintf, whose parsing of the format costs more than the rest of
// the note.
void AddNumber(std::string& note, std::size_t n)
{
    char digits[24];
    note.append(digits, static_cast<std::size_t>(std::to_chars(digits, digits + sizeof digits, n).ptr - digits));
}

void AddCharacters(std::string& note, std::size_t n)
{
    AddNumber(note, n);
    note += n == 1 ? " carattere" : " caratteri";
}

// The window's reasons that are fixed texts, by fault; the others depend
// on the text.
constexpr std::string_view CheckDigitRangeReason = "cifre di controllo impossibili (00, 01 o 99)";
constexpr std::string_view CheckDigitsReason = "cifre di controllo errate";

constexpr std::string_view FixedWindowReason(BkUtils::WindowIbanFault fault)
{
    using BkUtils::WindowIbanFault;
    switch (fault) {
    case WindowIbanFault::NotACountry:
        return "non comincia con la sigla di un paese";
    case WindowIbanFault::NotDigits:
        return "le cifre di controllo non sono cifre";
    case WindowIbanFault::CheckDigitRange:
        return CheckDigitRangeReason;
    case WindowIbanFault::CheckDigits:
        return CheckDigitsReason;
    default:
        return {};
    }
}

// The fixed reasons after the warning, made once: a list of foreign IBANs
// says one of these on every line, and a constant note costs no copy.
constexpr std::size_t WindowFaults = static_cast<std::size_t>(BkUtils::WindowIbanFault::CheckDigits) + 1;
const std::array<std::string, WindowFaults> WarnedReasons = [] {
    std::array<std::string, WindowFaults> r;
    for (std::size_t i = 0; i < r.size(); ++i) {
        const std::string_view reason = FixedWindowReason(static_cast<BkUtils::WindowIbanFault>(i));
        if (!reason.empty())
            r[i] = std::string(BkUtils::IbanWarning) + "; " + std::string(reason);
    }
    return r;
}();

// Adds to note why CheckIBAN refused text when the reason depends on it.
[[gnu::noinline]] void AddOtherIbanReason(
    const BkUtils::WindowIbanVerdict& v, std::string_view text, std::string_view empty, std::string& note)
{
    using BkUtils::WindowIbanFault;
    switch (v.fault) {
    case WindowIbanFault::Empty:
        return AddNote(note, empty);
    case WindowIbanFault::TooShort:
        AddNote(note, "troppo corto (");
        AddCharacters(note, text.size());
        note += ")";
        return;
    case WindowIbanFault::Space:
    case WindowIbanFault::Character:
        AddNote(note,
            v.fault == WindowIbanFault::Space ? "spazio alla posizione " : "carattere non ammesso alla posizione ");
        AddNumber(note, v.position);
        return;
    default:
        return;
    }
}

// What a correct IBAN is accepted with, in words.
constexpr std::string_view NationalWarning
    = "le cifre di controllo nazionali non tornano: per questa banca possono non valere; verifica con il beneficiario";
constexpr std::string_view OutsideWarning
    = "paese fuori dal registro IBAN di SWIFT: controllate solo lunghezza e cifre di controllo";

constexpr std::string_view WarningWords(BkUtils::RegistryWarning warning)
{
    switch (warning) {
    case BkUtils::RegistryWarning::None:
        break;
    case BkUtils::RegistryWarning::NationalDigits:
        return NationalWarning;
    case BkUtils::RegistryWarning::OutsideRegistry:
        return OutsideWarning;
    }
    return {};
}

// A correct IBAN's note: the warning it is accepted with, if any, then its
// country and whether it is in the EPC's SEPA area ("Italia, area SEPA"),
// for every country and warning, written out at compile time: no correct
// line tests a guard, and no run builds the notes it may never say.
constexpr std::size_t Warnings = static_cast<std::size_t>(BkUtils::RegistryWarning::OutsideRegistry) + 1;

// WarningWords by the warning's number, for the line of every correct IBAN:
// the switch there cost 1.0 M more instructions in 200,000 lines
// (callgrind, rarerada-check iban).
constexpr std::array<std::string_view, Warnings> AllWarningWords = [] {
    std::array<std::string_view, Warnings> words;
    for (std::size_t w = 0; w < Warnings; ++w)
        words[w] = WarningWords(static_cast<BkUtils::RegistryWarning>(w));
    return words;
}();

// Each issuing country by IssuingCountryIndex's number.
constexpr const BkUtils::IbanCountry& IssuingRow(std::size_t i)
{
    return i < BkUtils::IbanRegistryTable.size() ? BkUtils::IbanRegistryTable[i]
                                                 : BkUtils::OutsideRegistryTable[i - BkUtils::IbanRegistryTable.size()];
}

// The note's pieces, in order.
constexpr std::array<std::string_view, 5> NotePieces(std::size_t warning, std::size_t country)
{
    const std::string_view words = WarningWords(static_cast<BkUtils::RegistryWarning>(warning));
    const BkUtils::IbanCountry& c = IssuingRow(country);
    return {words, words.empty() ? "" : "; ", c.name, ", ", SepaWords(c)};
}

constexpr std::size_t AllNotesLength = [] {
    std::size_t n = 0;
    for (std::size_t w = 0; w < Warnings; ++w)
        for (std::size_t c = 0; c < BkUtils::IssuingCountries; ++c)
            for (const std::string_view piece : NotePieces(w, c))
                n += piece.size();
    return n;
}();

struct CountryNotes {
    std::array<char, AllNotesLength> text {};
    std::array<std::array<std::size_t, BkUtils::IssuingCountries + 1>, Warnings> starts {};
};

constexpr CountryNotes AllCountryNotes = [] {
    CountryNotes notes;
    std::size_t at = 0;
    for (std::size_t w = 0; w < Warnings; ++w) {
        for (std::size_t c = 0; c < BkUtils::IssuingCountries; ++c) {
            notes.starts[w][c] = at;
            for (const std::string_view piece : NotePieces(w, c))
                for (const char ch : piece)
                    notes.text[at++] = ch;
        }
        notes.starts[w][BkUtils::IssuingCountries] = at;
    }
    return notes;
}();

std::string_view CountryNote(const BkUtils::IbanCountry& country, BkUtils::RegistryWarning warning)
{
    const auto& starts = AllCountryNotes.starts[static_cast<std::size_t>(warning)];
    const std::size_t i = BkUtils::IssuingCountryIndex(country);
    return std::string_view(AllCountryNotes.text.data() + starts[i], starts[i + 1] - starts[i]);
}

// Appends a byte of the judged text to a note, which is UTF-8: text bytes
// from 128 up are single-byte characters, so they are written as UTF-8, and
// what would break the line is escaped.
void AddShown(std::string& note, char c)
{
    const auto b = static_cast<unsigned char>(c);
    if (b >= 0xA0) {
        note += static_cast<char>(0xC0 | (b >> 6));
        note += static_cast<char>(0x80 | (b & 0x3F));
    } else if (b >= 0x80) {
        // A C1 control, escaped as its UTF-8 bytes are in the text.
        note += "\\xc2\\x";
        AppendHex(note, b);
    } else if (b < 0x20 || b == 0x7F || b == '\\') {
        note += "\\x";
        AppendHex(note, b);
    } else {
        note += c;
    }
}

std::string_view ClassName(BkUtils::CharClass k)
{
    switch (k) {
    case BkUtils::CharClass::Digit:
        return "serve una cifra";
    case BkUtils::CharClass::Capital:
        return "serve una lettera";
    case BkUtils::CharClass::DigitOrCapital:
        break;
    }
    return "serve una cifra o una lettera";
}

// Why the registry refused an IBAN, in the order of its tests.
void AddRegistryReason(const BkUtils::IbanVerdict& v, std::string_view empty, std::string& note)
{
    using BkUtils::IbanFault;
    switch (v.fault) {
    case IbanFault::None:
        return;
    case IbanFault::Empty:
        note += empty;
        return;
    case IbanFault::UnknownCountry:
        if (v.length < 2) {
            note += "troppo corto (";
            AddCharacters(note, v.length);
            note += ")";
            return;
        }
        note += "paese sconosciuto: ";
        AddShown(note, v.code[0]);
        AddShown(note, v.code[1]);
        return;
    case IbanFault::Character:
        note += "carattere non ammesso '";
        AddShown(note, v.found);
        note += "' alla posizione ";
        AddNumber(note, v.position);
        return;
    case IbanFault::Length:
        note += "lunghezza ";
        AddNumber(note, v.length);
        note += ": ";
        note += v.country->forName;
        note += " servono ";
        AddNumber(note, v.country->length);
        return;
    case IbanFault::Class:
        note += "posizione ";
        AddNumber(note, v.position);
        note += ": ";
        note += ClassName(v.expected);
        return;
    case IbanFault::CheckDigitRange:
        note += CheckDigitRangeReason;
        return;
    case IbanFault::CheckDigits:
        note += CheckDigitsReason;
        return;
    case IbanFault::NationalDigits:
        if (BkUtils::NationalDigitIsCin(*v.country)) {
            note += "CIN errato";
            if (v.cin) {
                note += ": per questo conto è ";
                note += v.cin;
            }
        } else {
            note += "cifre di controllo nazionali errate";
        }
        return;
    case IbanFault::AccountNumber:
        note += "numero di conto impossibile: ";
        note += v.country->forName;
        note += " deve avere almeno due cifre diverse da zero";
        return;
    }
}

void AddBicReason(const BkUtils::BicVerdict& v, std::string_view empty, std::string& note)
{
    using BkUtils::BicFault;
    switch (v.fault) {
    case BicFault::None:
        return;
    case BicFault::Empty:
        note += empty;
        return;
    case BicFault::Length:
        note += "un BIC ha 8 o 11 caratteri, questo ne ha ";
        AddNumber(note, v.length);
        return;
    case BicFault::Institution:
        note += "posizione ";
        AddNumber(note, v.position);
        note += ": il codice della banca vuole 4 lettere";
        return;
    case BicFault::Country:
        note += "paese sconosciuto: ";
        AddShown(note, v.code[0]);
        AddShown(note, v.code[1]);
        return;
    case BicFault::Location:
    case BicFault::Branch:
        note += "posizione ";
        AddNumber(note, v.position);
        note += ": serve una cifra o una lettera";
        return;
    }
}

std::string AccountReason(const std::string& account)
{
    for (const char c : account)
        if (!IsDigit(c) && !IsCapital(c))
            return "il conto deve avere solo cifre e lettere maiuscole";
    return "il conto deve avere " + std::to_string(BkUtils::AccountLength) + " caratteri, ne ha "
        + std::to_string(account.size());
}

std::string BbanReason(const std::string& text, std::string_view empty)
{
    if (text.empty())
        return std::string(empty);
    if (text.size() != BkUtils::BbanLength)
        return "ha " + std::to_string(text.size()) + " caratteri invece di " + std::to_string(BkUtils::BbanLength);
    if (!IsCapital(text[0]))
        return "il CIN deve essere una lettera maiuscola";
    for (std::size_t i = 1; i < 11; ++i)
        if (!IsDigit(text[i]))
            return "ABI e CAB devono essere 10 cifre";
    const std::string account = text.substr(11);
    const std::string cin = BkUtils::ComputeCIN(std::stoi(text.substr(1, 5)), std::stoi(text.substr(6, 5)), account);
    if (cin.empty())
        return AccountReason(account);
    return "CIN errato: per questi codici il CIN è " + cin;
}

// A code of 1 to 5 digits as its number; -1 for anything else.
int Code(std::string_view digits)
{
    if (digits.empty() || digits.size() > 5)
        return -1;
    int value = 0;
    for (const char c : digits) {
        if (!IsDigit(c))
            return -1;
        value = value * 10 + (c - '0');
    }
    return value;
}

// Why a code is not 1 to 5 digits: "l'ABI ha 6 cifre (al massimo 5)",
// "il CAB deve avere solo cifre: 'Milano'".
std::string CodeReason(std::string_view name, std::string_view code)
{
    std::string reason(name);
    if (code.empty())
        return reason + " manca";
    for (const char c : code)
        if (!IsDigit(c))
            return reason + " deve avere solo cifre: '" + std::string(code) + "'";
    reason += " ha ";
    AddNumber(reason, code.size());
    reason += " cifre (al massimo 5)";
    return reason;
}

} // namespace

void AsTyped(std::string_view bytes, std::string& text)
{
    AsTyped(bytes, text, Bytes::Scan(bytes).ascii);
}

void AsTyped(std::string_view bytes, std::string& text, bool ascii)
{
    if (ascii) {
        // resize, not assign: lines of a list mostly have the same length,
        // and then nothing but the copy is left to do.
        text.resize(bytes.size());
        if (!bytes.empty())
            std::memcpy(text.data(), bytes.data(), bytes.size());
        return;
    }
    text.clear();
    for (std::size_t i = 0; i < bytes.size();) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if (b < 0x80) {
            text += static_cast<char>(b);
            ++i;
            continue;
        }
        // Whether a whole, valid sequence starts here: ValidUtf8, the one
        // decoder's judgement; a byte that starts none is "?".
        bool incomplete = false;
        if (ValidUtf8(bytes.substr(i, 4), incomplete) == 0) {
            text += '?';
            ++i;
            continue;
        }
        const std::size_t length = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2;
        char32_t code = b & (0x7F >> length);
        for (std::size_t k = 1; k < length; ++k)
            code = (code << 6) | (static_cast<unsigned char>(bytes[i + k]) & 0x3F);
        text += code < 0x100 ? static_cast<char>(code) : '?';
        i += length;
    }
}

void Judge::Iban(std::string_view text, Verdict& verdict)
{
    const BkUtils::WindowIbanVerdict v = BkUtils::JudgeWindowIban(text);
    verdict.correct = v.Correct();
    verdict.ClearNotes();
    verdict.warned = v.warned;
    if (v.warned)
        verdict.warning = BkUtils::IbanWarning;
    if (v.Correct()) {
        if (v.warned)
            verdict.fixedNote = BkUtils::IbanWarning;
        return;
    }
    const std::string_view fixed = FixedWindowReason(v.fault);
    if (!fixed.empty()) {
        verdict.fixedNote = v.warned ? std::string_view(WarnedReasons[static_cast<std::size_t>(v.fault)]) : fixed;
        return;
    }
    if (v.warned)
        verdict.note = BkUtils::IbanWarning;
    verdict.position = v.position;
    AddOtherIbanReason(v, text, m_empty, verdict.note);
}

// The registry check inlined here, where a list calls it for every line: with
// the suggestions as its other caller the compiler would not choose to.
[[gnu::flatten]] BkUtils::IbanVerdict Judge::RegistryIban(std::string_view text, Verdict& verdict)
{
    using BkUtils::IbanFault;
    const BkUtils::IbanVerdict v = BkUtils::CheckIbanRegistry(text);
    verdict.correct = v.Correct();
    // Almost every line of a list, first and with its own clearing: 200,000
    // lines, 1.4 M fewer instructions than as a case of the switch after one
    // clearing for all (callgrind, rarerada-check iban).
    if (v.Correct()) [[likely]] {
        verdict.ClearNotes();
        verdict.fixedNote = CountryNote(*v.country, v.warning);
        verdict.country = v.country->code;
        verdict.warning = AllWarningWords[static_cast<std::size_t>(v.warning)];
        verdict.warned = v.warning != BkUtils::RegistryWarning::None;
        return v;
    }
    verdict.ClearNotes();
    switch (v.fault) {
    case IbanFault::CheckDigitRange:
        verdict.fixedNote = CheckDigitRangeReason;
        return v;
    case IbanFault::CheckDigits:
        verdict.fixedNote = CheckDigitsReason;
        return v;
    default:
        if (v.fault == IbanFault::Character || v.fault == IbanFault::Class)
            verdict.position = v.position;
        AddRegistryReason(v, Bytes::Blank(text) ? m_empty : m_noIban, verdict.note);
    }
    return v;
}

void Judge::Bic(std::string_view text, Verdict& verdict)
{
    const BkUtils::BicVerdict v = BkUtils::CheckBic(text);
    verdict.correct = v.Correct();
    verdict.ClearNotes();
    if (verdict.correct) {
        verdict.country = v.country->code;
        verdict.note = v.country->name;
        if (v.test)
            verdict.note += "; BIC di prova (la località ha 0 al secondo posto)";
    } else {
        verdict.position = v.position;
        AddBicReason(v, m_empty, verdict.note);
    }
}

void Judge::Bban(const std::string& typed, Verdict& verdict)
{
    // Blanks and lower case as the registry check takes them.
    const std::string text = BkUtils::ElectronicFormat(typed);
    verdict.correct = BkUtils::CheckBBAN(text);
    verdict.ClearNotes();
    if (!verdict.correct)
        verdict.note = BbanReason(text, Bytes::Blank(typed) ? m_empty : m_noBban);
}

// An account as a list may hold it: blanks and lower case as the registry
// check takes them, and the leading zeros that a spreadsheet drops put back.
// Nothing else is taken away: "IBAN" or a quote in an account is part of
// what was typed, and a CIN of what is left would be another account's.
static std::string Account(const std::string& typed)
{
    std::string account = BkUtils::CompactFormat(typed);
    const bool characters = !account.empty()
        && std::all_of(account.begin(), account.end(), [](char c) { return IsDigit(c) || IsCapital(c); });
    if (characters && account.size() < BkUtils::AccountLength)
        account.insert(0, BkUtils::AccountLength - account.size(), '0');
    return account;
}

// The position (from 1, in the account as typed) of its first character
// that is neither a blank nor a digit or letter; 0 when there is none.
static std::size_t StrayInAccount(std::string_view typed)
{
    for (std::size_t i = 0; i < typed.size(); ++i) {
        const char c = Upper(typed[i]);
        if (!IsDigit(c) && !IsCapital(c) && !BkUtils::IsIbanBlank(c))
            return i + 1;
    }
    return 0;
}

void Judge::Cin(std::string_view abi, std::string_view cab, const std::string& typed, bool compose, Verdict& verdict)
{
    const std::string account = Account(typed);
    verdict.ClearNotes();
    verdict.cin.clear();
    verdict.iban.clear();
    const int abiCode = Code(abi);
    const int cabCode = Code(cab);
    if (abiCode < 0)
        AddNote(verdict.note, CodeReason("l'ABI", abi));
    if (cabCode < 0)
        AddNote(verdict.note, CodeReason("il CAB", cab));
    if (const std::size_t stray = StrayInAccount(typed); stray > 0) {
        std::string reason = "carattere non ammesso '";
        AddShown(reason, typed[stray - 1]);
        reason += "' alla posizione ";
        AddNumber(reason, stray);
        reason += " del conto";
        AddNote(verdict.note, reason);
        verdict.position = stray;
    }
    if (verdict.note.empty()) {
        verdict.cin = BkUtils::ComputeCIN(abiCode, cabCode, account);
        if (verdict.cin.empty())
            verdict.note = AccountReason(account);
    }
    verdict.correct = !verdict.cin.empty();
    if (verdict.correct && compose)
        verdict.iban = BkUtils::ItalianIban(abiCode, cabCode, account);
}

std::string EditWords(const BkUtils::IbanCandidate& c)
{
    using BkUtils::IbanEdit;
    std::string words;
    if (c.edit == IbanEdit::Swap) {
        words = "scambio ";
        AddNumber(words, c.position);
        words += '-';
        AddNumber(words, c.position + 1u);
    } else {
        words = "posizione ";
        AddNumber(words, c.position);
        words += ": ";
        if (c.edit == IbanEdit::Insert) {
            words += "manca ";
            AddShown(words, c.now);
        } else if (c.edit == IbanEdit::Remove) {
            AddShown(words, c.was);
            words += " in più";
        } else if (c.edit == IbanEdit::Cin) {
            AddShown(words, c.now);
            words += " invece di ";
            AddShown(words, c.was);
            words += " e cifre di controllo ";
            words.append(c.Text().substr(2, 2));
            words += " ricalcolate; cambia il CIN, la lettera di controllo del conto: ricontrolla ABI, CAB e conto";
        } else {
            AddShown(words, c.now);
            words += " invece di ";
            AddShown(words, c.was);
        }
    }
    if (c.checkDigitsOnly)
        words += "; cambia solo le cifre di controllo: ricontrolla il conto";
    return words;
}

std::string SuggestionWords(const BkUtils::IbanSuggestions& s)
{
    if (s.total == 0)
        return "; nessun IBAN corretto a un solo errore di distanza";
    if (s.total > TooManySuggestions)
        return "; troppi IBAN possibili: ricontrolla tutto il codice";
    std::string words = "; forse intendevi";
    if (s.total > 1) {
        words += ", tra ";
        AddNumber(words, s.total);
        words += " possibili";
        if (s.total > ShownSuggestions)
            words += ", i più probabili";
    }
    words += ": ";
    for (std::size_t i = 0; i < std::min(s.kept, ShownSuggestions); ++i) {
        if (i > 0)
            words += ", ";
        words += s.best[i].Text();
        words += " (";
        words += EditWords(s.best[i]);
        words += ')';
    }
    return words;
}

void AppendSuggestionsJson(std::string& out, const BkUtils::IbanSuggestions* s)
{
    out += '[';
    if (s && s->total <= TooManySuggestions) {
        for (std::size_t i = 0; i < std::min(s->kept, ShownSuggestions); ++i) {
            const BkUtils::IbanCandidate& c = s->best[i];
            if (i > 0)
                out += ',';
            JsonObject object(out);
            object.Text("testo", c.Text())
                .Text("modifica", EditWords(c))
                .Number("posizione", c.position)
                .Bool("solo_cifre_di_controllo", c.checkDigitsOnly);
            // On that kind alone: every other candidate is written as before.
            if (c.edit == BkUtils::IbanEdit::Cin)
                object.Bool("cambia_cin", true);
            object.End();
        }
    }
    out += ']';
}
