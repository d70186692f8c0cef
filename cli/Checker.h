#pragma once

#include "Judge.h"
#include "LineNumber.h"
#include "LineWriter.h"
#include "ListStart.h"
#include "Notices.h"
#include "Options.h"
#include "Output.h"
#include "RecordReader.h"
#include "Streams.h"

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class Progress;

struct Totals {
    // Lines judged, and of them correct, wrong and warned; blank lines,
    // which are not judged.
    unsigned long long lines = 0, correct = 0, wrong = 0, warned = 0, blank = 0;
    // Of the wrong: records with a quoted field that never closes.
    unsigned long long unclosed = 0;
    // Line 1 of some input looked like a header and was judged (said by
    // Notices::HeaderSeen): the summary recalls how to skip it.
    bool header = false;
};

// The flow over the records of inputs: the start of each read first
// (ListStart: the delimiter, the header, the column), then each record read
// (RecordReader, behind the decoding), judged (Judge) and handed as a
// JudgedLine to the LineWriter of the format that --formato asks; the
// header, the named columns and the counts on the way, what it says to its
// Notices.
class Checker {
public:
    // notices: where what is said beside the results goes; added: the
    // program's writers beside MakeLineWriter's (the .xlsx one).
    Checker(
        const Options& options, Output& out, Notices& notices = StandardError(), const LineWriterFactory& added = {});
    Checker(const Checker&) = delete;
    Checker& operator=(const Checker&) = delete;

    // Judges every record of source. name: the input as messages name it;
    // label: the line field's prefix, empty with a single input. False on a
    // read error, which it has told the notices; the lines judged
    // before it stay written. An interruption by a signal is no error: the
    // caller ends the run.
    // Without --colonna, records of several fields have their column chosen
    // from the first 20 (ChooseColumns, said to the notices); when none
    // fits, nothing is judged and Run gives false.
    // sheet: source gives the records of a workbook's sheet (Sheet::Records):
    // UTF-8 CSV with ";", its column chosen as a CSV's, a sheet of one column
    // judged by it.
    bool Run(Source& source, const std::string& name, const std::string& label, bool sheet = false);

    // The coordinates given as words on the command line, as line 1.
    void JudgeCoordinates(const std::string& abi, const std::string& cab, const std::string& account);

    // After the last input: what the format needs even when no line was
    // written (the CSV header row), a workbook's end; the writer's problem
    // when it could not give the results.
    WriteProblem Finish();
    // The writer takes no more lines (LineWriter::Stopped): the caller
    // opens no further input.
    bool Stopped() const { return m_out.Error() == StreamError::Stopped; }

    Totals Counted() const
    {
        Totals t = m_totals;
        t.wrong = t.lines - t.correct;
        return t;
    }
    // The counts of the run in Italian, as the summary on standard error
    // begins: "3 righe, 1 corretta, 2 errate, 0 con avviso" and what was
    // skipped (the program adds what Totals::header recalls).
    std::string Summary() const;
    // Where the run's notices go.
    Notices& Notice() const { return m_notices; }

private:
    // Whether the input is a list's plainest case: lines, not CSV records,
    // each an IBAN checked (against the registry or as the window checks it)
    // and written tab-separated with nothing beside its note (no --mostra
    // fields, suggestions or --solo-errori).
    bool PlainIbans() const;
    // The loop of Run over the records, into last the last one's number;
    // false when the first record ends the input (SkipHeader). Plain:
    // PlainIbans, whose instance leaves out of every line the tests of the
    // options it settles (200,000 lines: 140.8 M instructions against
    // 153.1 M, --come-finestra 99.6 M against 105.9 M; callgrind,
    // rarerada-check iban).
    template <bool Plain>
    bool ReadRecords(RecordReader& reader, Progress& progress, const std::string& name, std::uint64_t& last);
    // clean: the reader found line to hold only bytes that need no escape or
    // conversion. Plain as for ReadRecords.
    template <bool Plain> void JudgeRecord(std::string_view line, std::uint64_t number, bool cut, bool clean);
    void CheckHeader(std::string_view line, const std::string& name);
    // The first line that --intestazione skips, when it is no header.
    void CheckSkippedHeader(std::string_view line, bool cut, const std::string& name);
    // The field the command judges (for cin, the ABI's); false when the line has none.
    bool ChosenField(std::string_view line, std::string& scratch, std::string_view& field) const;
    bool Field(std::string_view line, int column, std::string& scratch, std::string_view& field) const;
    // Whether the input being read is CSV records: as the options say, or a sheet's.
    bool Csv() const { return m_csv; }
    // shown refused for reason; line: where its --mostra fields are found.
    void Refuse(std::string_view shown, std::string_view line, std::uint64_t number, const std::string& reason);
    // Without --colonna: the delimiter, header and column that start, the
    // first bytes of the input, call for, said to the notices; false, having
    // said why, when no column holds the codes.
    // Out of line: once an input, and kept out of the loop of Run, whose
    // inlining of the line's writing it would otherwise cost.
    [[gnu::noinline]] bool ChooseFromTheStart(std::string_view start, char given, bool sheet, const std::string& name);
    // The first record as the header: the named columns found in it, and
    // kept for the writers; false, having said why, when a name is not there.
    [[gnu::noinline]] bool SkipHeader(const RecordReader::Record& record, const std::string& name);
    // Whether header has the kept header's fields, case and accents aside.
    bool SameHeader(std::string_view header);
    // The columns of the --mostra fields given by their names in header;
    // false, having said why, when it lacks one.
    bool FindShownColumns(std::string_view header, const std::string& name);
    // The column that --colonna names in the header line; false, having said
    // why, when it has none of that name.
    bool FindNamedColumn(std::string_view header, const std::string& name);
    // The one place that counts a judged line and hands it to the writer.
    // Plain as for ReadRecords.
    template <bool Plain = false>
    [[gnu::always_inline]] void Emit(std::string_view shown, bool plain, std::string_view line, std::uint64_t number);
    // The rare cases of JudgeRecord and Emit, out of line.
    [[gnu::noinline]] void RefuseCut(std::string_view line, std::uint64_t number);
    [[gnu::noinline]] void JudgeCoordinates(std::string_view line, std::uint64_t number);
    [[gnu::noinline]] void RefuseMissingField(std::string_view line, std::uint64_t number);
    // --suggerisci: the candidates for a wrong IBAN.
    [[gnu::noinline]] void Suggest(std::string_view text);
    // The --mostra fields of line into m_fields.
    [[gnu::noinline]] void FindShownFields(std::string_view line);
    // A wrong line with more fields than its input's header: the reason
    // adds that a delimiter inside a field without quotes may have moved
    // the field judged (what a list written by hand can hold).
    [[gnu::noinline]] void AddWidthHint(std::string_view line);
    // Every field of line into m_record, for a writer that wants them.
    [[gnu::noinline]] void SplitRecord(std::string_view line);
    // The names of the --mostra fields and all the fields of a header line,
    // for the writers: the first input's.
    void KeepHeader(std::string_view header);

    const Options& m_options;
    Output& m_out;
    Notices& m_notices;
    Judge m_judge;
    Verdict m_verdict;
    Totals m_totals;
    // The first header's fields and --mostra names, or none.
    ListHeader m_header;
    std::unique_ptr<LineWriter> m_writer;
    // The writer wants the record's fields (LineWriter::WantsRecord).
    bool m_wantsRecord;
    // The same writer when it is the tab-separated one that wants no record,
    // called by name: its plain line then inlines into the loop (nullptr
    // otherwise).
    TsvWriter* m_tsv;
    // A line's --mostra fields, and the unquoted values they may point to.
    std::vector<ShownField> m_fields;
    std::vector<std::string> m_fieldScratches;
    // A line's fields when the writer wants them, and their unquoted values.
    std::vector<std::string_view> m_record;
    std::deque<std::string> m_recordScratches;
    BkUtils::IbanSuggestions m_suggestions;
    bool m_suggested = false; // m_suggestions are the line's
    // The CSV delimiter of the input being read: given, or chosen from it;
    // the column judged: given, or found by its name in the header.
    char m_delimiter = ';';
    int m_column = 0;
    bool m_csv = false;
    // cin: the columns of ABI, CAB and account; the --mostra fields'
    // columns, those named found in the header.
    std::array<int, 3> m_cinColumns {1, 2, 3};
    std::vector<int> m_shownColumns;
    // The first record is a header, to be skipped: by --intestazione, or
    // found so; the writers have a header (m_header).
    bool m_skipFirst = false;
    bool m_keptHeader = false;
    // The fields of this input's header, when it has one; 0 otherwise.
    std::size_t m_headerWidth = 0;
    // The last line number written: the next one is mostly one more.
    LineNumber m_number;
    std::string m_text, m_scratch, m_abi, m_cab, m_shownText, m_fieldScratch;
};
