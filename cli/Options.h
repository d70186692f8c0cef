#pragma once

#include "Encoding.h"

#include <string>
#include <vector>

// What the command line asks of rarerada-check.
enum class Mode { Iban, Bban, Cin, Bic, Print };
// How results are written: tab-separated lines; CSV for a spreadsheet
// (";", RFC 4180 quotes, a header row, UTF-8 with a BOM); JSON Lines; an
// .xlsx workbook, whose writer the program adds (MakeLineWriter).
enum class Format { Tsv, Csv, Json, Xlsx };

struct Options {
    Mode mode = Mode::Iban;
    int column = 0; // 0: the whole line (iban, bban, bic, stampa) or the first word (cin)
    // --colonna NAME: the header's column of that name (then column is 0 and
    // header is set).
    std::string columnName;
    char delimiter = 0; // 0: not given
    bool onlyErrors = false;
    bool compose = false; // cin --iban
    bool asWindow = false; // iban --come-finestra
    bool suggest = false; // iban --suggerisci
    bool header = false; // --intestazione: the first line of each input is skipped
    bool noHeader = false; // --senza-intestazione: the first line is never taken for a header
    // --mostra: fields copied into the output, in order; one given by its
    // header's name is 0 here and its name in shownNames (then header is
    // set), which holds an empty name for each given by number.
    std::vector<int> shown;
    std::vector<std::string> shownNames;
    bool showAll = false; // --mostra tutto: every field of the record, then the verdict columns
    Encoding encoding = Encoding::Detect; // --codifica
    Format format = Format::Tsv; // --formato
    std::string sheet; // --foglio: the sheet of a workbook to read; empty: the first
    std::string output = "-"; // --uscita: the file the results go to; "-": standard output
    std::vector<std::string> operands;

    char Delimiter() const { return delimiter ? delimiter : ';'; }
    // Whether lines are CSV records (quoted fields, the delimiter): with
    // --delimiter or --column, and for --mostra, except that cin splits
    // words unless a delimiter or column is given.
    bool Csv() const
    {
        return delimiter != 0 || column > 0 || !columnName.empty() || (!shown.empty() && mode != Mode::Cin);
    }
};

// The help text of --help and -h, in Italian; "@RELEASE@" stands for the
// IBAN registry's release.
extern const char* const HelpText;

// Reads the command line into options. Returns -1 when the run goes on;
// otherwise the exit status, having written the help, the version or the
// usage error (0, or 2 when that writing failed or the command line is
// wrong).
int ParseCommandLine(int argc, char** argv, Options& options);

// Prints "rarerada-check: message" and the way to the help on standard
// error; returns 2.
int UsageError(const std::string& message);
