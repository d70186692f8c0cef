#pragma once

#include "IbanRegistry.h"
#include "IbanSuggest.h"

#include <string>
#include <string_view>

// The verdict on one line's text, with the BkUtils routines deciding and
// these functions only saying why. Reasons and notes are Italian.
struct Verdict {
    bool correct = false;
    bool warned = false;
    std::string note; // the warning and/or the reason; empty when there is nothing to say
    // A note that is a constant text (a correct IBAN's country), said in
    // place of note when set: nothing to copy on every line, and a writer may
    // keep what it made of it by its address (text of static storage). Each
    // judge sets or clears it.
    std::string_view fixedNote;
    std::string_view Note() const { return fixedNote.empty() ? std::string_view(note) : fixedNote; }
    // The position (from 1) of the character that breaks a rule, where the
    // reason names one; 0 otherwise.
    std::size_t position = 0;
    // The ISO code of the country of a correct IBAN or BIC; empty otherwise.
    // A constant text, as fixedNote.
    std::string_view country;
    // When warned, the warning alone (the note begins with it); empty
    // otherwise. A constant text, as fixedNote.
    std::string_view warning;
    // No warning and nothing to say: where each judge starts.
    void ClearNotes()
    {
        warned = false;
        fixedNote = {};
        note.clear();
        position = 0;
        country = {};
        warning = {};
    }
    std::string cin; // cin only: the letter, when there is one
    std::string iban; // cin --iban only: the Italian IBAN made of the coordinates
};

// Whether country is in the EPC's SEPA area, in the words of a correct
// IBAN's note ("Italia, area SEPA") and of the page: "area SEPA" or "fuori
// dall'area SEPA". The one place that words it.
constexpr std::string_view SepaWords(const BkUtils::IbanCountry& country)
{
    return country.sepa ? "area SEPA" : "fuori dall'area SEPA";
}

// The text as the window's fields pass it on: every UTF-8 character becomes
// one byte, its code when below 256 and "?" otherwise, and each byte that is
// not valid UTF-8 becomes "?". Pure ASCII is copied unchanged.
// ascii: what Bytes::Scan said of bytes, when it has been asked already.
void AsTyped(std::string_view bytes, std::string& text);
void AsTyped(std::string_view bytes, std::string& text, bool ascii);

// A candidate's edit in Italian: "scambio 12-13", "posizione 9: 0 invece
// di O", "posizione 9: manca 0", "posizione 9: 0 in più"; a change of the
// check digits alone says to read the account again, and so does a CIN
// made anew ("posizione 5: X invece di Y e cifre di controllo 60
// ricalcolate; cambia il CIN, ...").
std::string EditWords(const BkUtils::IbanCandidate& candidate);

// What --suggerisci adds to a wrong IBAN's reason, from "; ": at most the
// five most likely candidates with their edits and how many there are, or
// that there are too many (over 20) or none.
std::string SuggestionWords(const BkUtils::IbanSuggestions& suggestions);

// The candidates SuggestionWords would show, as a JSON array appended to
// out: objects with testo, modifica, posizione and solo_cifre_di_controllo,
// and cambia_cin (true) on a candidate of IbanEdit::Cin alone; empty when
// suggestions is nullptr.
void AppendSuggestionsJson(std::string& out, const BkUtils::IbanSuggestions* suggestions);

// The most shown, and the most beyond which none are.
inline constexpr std::size_t ShownSuggestions = 5;
inline constexpr std::size_t TooManySuggestions = 20;

class Judge {
public:
    // As "Test IBAN": CheckIBAN's warning, then its verdict, with the reason
    // for the rule that JudgeWindowIban found broken.
    void Iban(std::string_view text, Verdict& verdict);
    // Against the IBAN registry: structure, check digits and national check
    // digits, blanks and lower case accepted. A correct IBAN's note is its
    // country's name, after the warning it is accepted with (a national
    // rule that not every bank follows, or a country outside the registry),
    // which makes it warned. Gives the registry's own verdict, which says
    // more (its country and length).
    BkUtils::IbanVerdict RegistryIban(std::string_view text, Verdict& verdict);
    // As an ISO 9362 BIC; a correct BIC's note is its country's name, and
    // says when it is a test BIC.
    void Bic(std::string_view text, Verdict& verdict);
    // As "Test BBAN": CheckBBAN's verdict, on the text with blanks and
    // lower case taken as the registry check takes them.
    void Bban(const std::string& text, Verdict& verdict);

    // The CIN of ABI, CAB (1 to 5 digits, padded with zeros) and account
    // (blanks and lower case as the registry check takes them; 1 to 12
    // digits or capitals, padded with zeros); with compose, also the IBAN.
    // Correct when there is a CIN.
    void Cin(std::string_view abi, std::string_view cab, const std::string& account, bool compose, Verdict& verdict);

private:
    // An empty text is an empty field: blank lines are not judged. A field
    // that held only what the clean-up takes off ("IBAN:", quotes, hyphens)
    // was not empty to whoever reads it, and is told apart.
    std::string_view m_empty = "campo vuoto";
    std::string_view m_noIban = "manca l'IBAN: il campo ha solo un'etichetta o dei segni";
    std::string_view m_noBban = "manca il BBAN: il campo ha solo un'etichetta o dei segni";
};
