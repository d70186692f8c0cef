#pragma once

#include "LineWriter.h"
#include "Options.h"

#include <array>
#include <span>
#include <string>
#include <string_view>

// The verdict columns, the one place that says which they are and what
// each holds for a line: what --mostra tutto writes after the record's
// fields, and what a spreadsheet of results and the page show. By command:
//   iban, stampa: esito, motivo o nota, IBAN elettronico, IBAN stampa,
//                 paese, area SEPA
//   bban:         esito, motivo o nota, IBAN elettronico, IBAN stampa
//   cin:          esito, motivo o nota, CIN, BBAN, IBAN
//   bic:          esito, motivo o nota, paese
// esito is "corretto" or "errato"; motivo o nota the reason of a wrong line,
// the note of a correct one (its country, a warning), with --suggerisci the
// candidates; the IBAN columns, paese (the ISO code) and area SEPA ("sì" or
// "no") are empty unless the line is correct. For cin the IBAN needs the
// verdict's (Verdict::iban: cin --iban, or a writer that WantsRecord).
class VerdictColumns {
public:
    static constexpr std::size_t Most = 6;
    explicit VerdictColumns(Mode mode);

    // The columns' names, in order.
    std::span<const std::string_view> Names() const { return m_names; }
    // The columns' values for line, in the order of Names: views into line
    // and into this object, valid until the next call.
    std::span<const std::string_view> Values(const JudgedLine& line);

private:
    Mode m_mode;
    std::span<const std::string_view> m_names;
    std::array<std::string_view, Most> m_values {};
    std::string m_typed, m_electronic, m_print, m_note;
};
