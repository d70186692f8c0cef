#pragma once

#include "LineWriter.h"
#include "Options.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// The page's rows of a list, in columns: what the table draws of each line
// judged, kept in a few flat arrays (about 40 bytes a line of an IBAN list)
// that go to the page's store a batch at a time, never a text per line.
//
// A batch's rows: their line numbers, flags (Correct, Warned), the note's
// number, and the texts of each text column as one run of UTF-8 bytes with
// the end of each row's text after it. A note is sent once, the first time
// a row says it (mostly a country's constant words, or a reason), and the
// rows after it give its number.
struct RowBatch {
    static constexpr std::uint8_t Correct = 1, Warned = 2;
    struct Texts {
        std::string bytes;
        std::vector<std::uint32_t> ends; // one a row, from the batch's start
        void Add(std::string_view text)
        {
            bytes.append(text);
            ends.push_back(static_cast<std::uint32_t>(bytes.size()));
        }
        void Clear()
        {
            bytes.clear();
            ends.clear();
        }
    };
    std::vector<std::uint32_t> lines;
    std::vector<std::uint8_t> flags;
    std::vector<std::uint32_t> notes;
    // The notes first said in this batch, numbered on from those before.
    Texts newNotes;
    // The text judged; the --mostra field; for cin the CIN and the IBAN,
    // for an IBAN refused with suggestions asked the suggestions in words.
    // A column the run does not fill stays empty (no ends).
    Texts text, shown, cin, iban, proposals;
    std::size_t Size() const { return lines.size(); }
};

// The LineWriter of the page's lists: each line into the batch, which is
// handed to send every BatchRows rows and at Finish (then emptied). Keeps
// at most maxRows rows, the first ones; the checker counts every line all
// the same. Lines numbered past 2^32 - 1 (an input of more than 4 GB of
// line ends) are not kept either.
class ListColumns final : public LineWriter {
public:
    static constexpr std::size_t BatchRows = 65536;
    ListColumns(const Options& options, std::size_t maxRows, std::function<void(const RowBatch&)> send);
    void BeginInput(std::string_view) override { }
    void Write(const JudgedLine& line) override;
    WriteProblem Finish(const Totals&, std::string_view) override
    {
        Send();
        return {};
    }
    // Rows kept, and whether some were left out.
    std::size_t Kept() const { return m_kept; }
    bool Truncated() const { return m_truncated; }

private:
    std::uint32_t NoteNumber(std::string_view note);
    void Send();

    const Options& m_options;
    const std::size_t m_maxRows;
    std::function<void(const RowBatch&)> m_send;
    RowBatch m_batch;
    std::unordered_map<std::string, std::uint32_t> m_noteNumbers;
    // The last note's text and number: a country's constant note is the
    // same view line after line, known without hashing it.
    std::string_view m_lastNote;
    std::uint32_t m_lastNumber = 0;
    bool m_haveLast = false;
    std::size_t m_kept = 0;
    bool m_truncated = false;
    std::string m_scratch;
};
