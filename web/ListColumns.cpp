/*
 * Turns judged lines into parallel column arrays and passes them on in batches through a callback.
 * Write appends one entry per kept row to each column the options call for, so the same index
 * means the same row everywhere. Send empties the batch but not the note numbers, so a receiver
 * must remember notes from earlier batches.
 */
#include "ListColumns.h"

#include <limits>
#include <utility>

ListColumns::ListColumns(const Options& options, std::size_t maxRows, std::function<void(const RowBatch&)> send)
    : m_options(options)
    , m_maxRows(maxRows)
    , m_send(std::move(send))
{
}

std::uint32_t ListColumns::NoteNumber(std::string_view note)
{
    // The size is taken before the insertion, so new notes get 0, 1, 2 and so on, matching their
    // order in newNotes across batches.
    const auto [at, added]
        = m_noteNumbers.try_emplace(std::string(note), static_cast<std::uint32_t>(m_noteNumbers.size()));
    if (added)
        m_batch.newNotes.Add(note);
    return at->second;
}

void ListColumns::Write(const JudgedLine& line)
{
    const std::uint64_t number = line.number.Value();
    // Tested before anything is appended, so a line left out leaves no column longer than another.
    if (m_kept >= m_maxRows || number > std::numeric_limits<std::uint32_t>::max()) {
        m_truncated = true;
        return;
    }
    ++m_kept;
    const Verdict& v = line.verdict;
    m_batch.lines.push_back(static_cast<std::uint32_t>(number));
    m_batch.flags.push_back(
        static_cast<std::uint8_t>((v.correct ? RowBatch::Correct : 0) | (v.warned ? RowBatch::Warned : 0)));
    // A country's constant note is the same text in the same place line
    // after line: its number without a look-up.
    const std::string_view note = v.Note();
    if (!v.fixedNote.empty() && m_haveLast && note.data() == m_lastNote.data() && note.size() == m_lastNote.size()) {
        m_batch.notes.push_back(m_lastNumber);
    } else {
        const std::uint32_t n = NoteNumber(note);
        m_batch.notes.push_back(n);
        // After a note that is not fixed this turns false, so a view whose text may be gone is
        // never compared.
        m_haveLast = !v.fixedNote.empty();
        m_lastNote = note;
        m_lastNumber = n;
    }
    m_batch.text.Add(line.text);
    if (!m_options.shown.empty()) {
        m_batch.shown.Add(line.fields.empty() ? std::string_view() : line.fields[0].value);
    }
    if (m_options.mode == Mode::Cin) {
        m_batch.cin.Add(v.correct ? std::string_view(v.cin) : std::string_view());
        m_batch.iban.Add(v.correct ? std::string_view(v.iban) : std::string_view());
    }
    if (m_options.suggest) {
        // The words after the note of a tab-separated line, without the
        // "; " that joins them to it.
        std::string_view words;
        if (line.suggestions) {
            // words is only a view, so the string has to live in m_scratch until Add copies it.
            m_scratch = SuggestionWords(*line.suggestions);
            words = m_scratch;
            if (words.starts_with("; "))
                words.remove_prefix(2);
        }
        m_batch.proposals.Add(words);
    }
    // With 70000 rows kept, 65536 go here and Finish sends the other 4464.
    if (m_batch.Size() >= BatchRows)
        Send();
}

void ListColumns::Send()
{
    if (m_batch.Size() == 0 && m_batch.newNotes.ends.empty())
        return;
    m_send(m_batch);
    m_batch.lines.clear();
    m_batch.flags.clear();
    m_batch.notes.clear();
    for (RowBatch::Texts* t :
        {&m_batch.newNotes, &m_batch.text, &m_batch.shown, &m_batch.cin, &m_batch.iban, &m_batch.proposals})
        t->Clear();
}
