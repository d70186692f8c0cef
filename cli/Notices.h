#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct ColumnChoice;

// What the list checker has to say during a run besides its results: each
// notice a call with its data and no words, so that the command line says
// them on standard error as it always has (StandardErrorNotices) and the page
// in words and places of its own. name is always the input as messages name
// it ("standard input" for it). A notice never stops the run: whether it
// goes on is the checker's to decide, and its return value says so.
class Notices {
public:
    virtual ~Notices() = default;

    // The input is not UTF-8 and is read as Windows-1252 from where it was
    // found not to be: said once an input.
    virtual void NotUtf8(const std::string& name) = 0;
    // The delimiter of a CSV, not given, chosen from its first record.
    virtual void DelimiterChosen(const std::string& name, char delimiter) = 0;
    // Line 1, judged, looks like a header (field: the text judged); the
    // summary then recalls it (Totals::header).
    virtual void HeaderSeen(const std::string& name, std::string_view field) = 0;
    // --intestazione skipped line 1, which does not look like a header: a
    // code or a line that is not words. start: the line, or a cut line's
    // first 40 bytes.
    virtual void SkippedNoHeader(const std::string& name, std::string_view start) = 0;
    // --colonna NAME: the header has no such column; names: its fields.
    virtual void NamedColumnMissing(
        const std::string& name, const std::string& wanted, const std::vector<std::string>& names)
        = 0;
    // Without --colonna, the column (for cin the three) chosen from the
    // first records, or none (choice.how None: nothing of the input is
    // judged); header: the header's fields when choice.header, else empty.
    // choice.message is the command line's words for it.
    virtual void ColumnsChosen(
        const std::string& name, const ColumnChoice& choice, const std::vector<std::string>& header)
        = 0;

    // Whether the progress of a large input is wanted (Progress, then
    // ProgressDone).
    virtual bool WantsProgress() const { return false; }
    // The run is percent through the input, lines judged.
    virtual void Progress(const std::string&, unsigned /*percent*/, std::uint64_t /*lines*/) { }
    // The progress shown, if any, is to go.
    virtual void ProgressDone() { }

    // The input ended early: a regular file cut short while it was read,
    // after line (the last line whose results were written).
    virtual void Shrunk(const std::string& name, std::uint64_t line) = 0;
    // A read failed after line with errno error.
    virtual void ReadError(const std::string& name, std::uint64_t line, int error) = 0;
    // The source itself stopped after line, for why (Source::Why: a
    // workbook's problem, in Italian).
    virtual void SourceStopped(const std::string& name, std::uint64_t line, std::string_view why) = 0;

    // The inputs as the program opens them (not the page's): a file that
    // cannot be opened (errno error), a folder, and workbooks.
    virtual void CannotOpen(const std::string& /*path*/, int /*error*/) { }
    // standardInput: the folder is standard input.
    virtual void Folder(const std::string& /*path*/, bool /*standardInput*/) { }
    // --foglio given for an input that is text.
    virtual void NotAWorkbook(const std::string& /*name*/) { }
    // An .xls, or a workbook with a password.
    virtual void OldOrProtectedWorkbook(const std::string& /*name*/) { }
    // Why a workbook cannot be read (Sheet::Records::Problem, in Italian).
    virtual void WorkbookProblem(const std::string& /*name*/, const std::string& /*problem*/) { }
    // A read error of the input before any line (errno error).
    virtual void InputReadError(const std::string& /*name*/, int /*error*/) { }
    // --mostra tutto, an input after the first: its header (names: its
    // fields) names other columns than the first input's, under whose names
    // every field is written; the input is not judged.
    virtual void HeaderUnlikeTheFirst(const std::string& /*name*/, const std::vector<std::string>& /*names*/) { }
};

// The command line's notices: each said on standard error in Italian,
// "rarerada-check: " first, the progress on one line that is cleared after.
class StandardErrorNotices : public Notices {
public:
    void NotUtf8(const std::string& name) override;
    void DelimiterChosen(const std::string& name, char delimiter) override;
    void HeaderSeen(const std::string& name, std::string_view field) override;
    void SkippedNoHeader(const std::string& name, std::string_view start) override;
    void NamedColumnMissing(
        const std::string& name, const std::string& wanted, const std::vector<std::string>& names) override;
    void ColumnsChosen(
        const std::string& name, const ColumnChoice& choice, const std::vector<std::string>& header) override;
    // When standard error is a terminal and standard output is not: on one
    // terminal it would be written between the results.
    bool WantsProgress() const override;
    void Progress(const std::string& name, unsigned percent, std::uint64_t lines) override;
    void ProgressDone() override;
    void Shrunk(const std::string& name, std::uint64_t line) override;
    void ReadError(const std::string& name, std::uint64_t line, int error) override;
    void SourceStopped(const std::string& name, std::uint64_t line, std::string_view why) override;
    void CannotOpen(const std::string& path, int error) override;
    void Folder(const std::string& path, bool standardInput) override;
    void NotAWorkbook(const std::string& name) override;
    void OldOrProtectedWorkbook(const std::string& name) override;
    void WorkbookProblem(const std::string& name, const std::string& problem) override;
    void InputReadError(const std::string& name, int error) override;
    void HeaderUnlikeTheFirst(const std::string& name, const std::vector<std::string>& names) override;

private:
    bool m_progressShown = false;
};

// The one StandardErrorNotices of the program, the checker's by default.
Notices& StandardError();

// A delimiter as the notices name it: "tabulazione", or the character
// between single quotes.
std::string DelimiterName(char delimiter);
