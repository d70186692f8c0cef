// rarerada-check: judges whole lists of IBANs, BBANs, CIN coordinates or BICs
// from files or standard input, one per line, with the routines of the window
// and the IBAN registry.
#include "Checker.h"
#include "Interrupt.h"
#include "Messages.h"
#include "Options.h"
#include "Output.h"
#include "SheetRecords.h"
#include "Streams.h"
#include "Workbooks.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <exception>
#include <fcntl.h>
#include <new>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using Messages::Program;

// A bank code as the command line may give it: 1 to 5 digits.
bool CodeLike(const std::string& s)
{
    return !s.empty() && s.size() <= 5 && s.find_first_not_of("0123456789") == std::string::npos;
}

bool Exists(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

// Opens a file to read. Opening a FIFO waits for a writer, and a signal the
// run stops for (Ctrl-C) ends that wait: -1 with errno EINTR then, which is
// the interrupt, not a failure to open. Other signals do not end it.
int OpenInput(const std::string& path)
{
    for (;;) {
        const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd >= 0 || errno != EINTR || Interrupt::Pending() != 0)
            return fd;
    }
}

// The notices on standard error, with the progress of a large input also
// when the results go to a file of --uscita while standard output is the
// terminal: only results on the same terminal keep it off.
class ProgramNotices final : public StandardErrorNotices {
public:
    explicit ProgramNotices(bool resultsOnTerminal)
        : m_resultsOnTerminal(resultsOnTerminal)
    {
    }
    bool WantsProgress() const override { return isatty(STDERR_FILENO) == 1 && !m_resultsOnTerminal; }

private:
    bool m_resultsOnTerminal;
};

int Run(int argc, char** argv)
{
    // A file size limit (ulimit -f) is a full disk by another name: the write
    // that passes it fails with EFBIG, which cuts the results back to their
    // last whole line and says why (the help too), where SIGXFSZ would end
    // the program in the middle of a line without a word.
    std::signal(SIGXFSZ, SIG_IGN);
    Options options;
    if (const int status = ParseCommandLine(argc, argv, options); status >= 0)
        return status;
    // A workbook is bytes for a program, not for a person's eyes.
    if (options.format == Format::Xlsx && options.output == "-" && isatty(STDOUT_FILENO) == 1)
        return UsageError("--formato xlsx non si scrive sul terminale: dai --uscita FILE (come --uscita "
                          "esito.xlsx) o manda lo standard output in un file");
    // Asked before the output is opened: opening a FIFO waits for a reader,
    // who would then get nothing.
    const Workbooks::Module* workbooks = nullptr;
    if (options.format == Format::Xlsx) {
        std::string why;
        if (workbooks = Workbooks::Load(why); !workbooks) {
            std::fprintf(stderr, "%s: --formato xlsx non si può usare: %s\n", Program, why.c_str());
            return 2;
        }
    }
    // A reader that goes away is told by the failed write (EPIPE), not by a
    // signal that would end the program without its results flushed.
    std::signal(SIGPIPE, SIG_IGN);
    // Before the new file of --uscita is made: a signal that ended the
    // program at once would leave it there.
    Interrupt::Install();
    OutputFile target;
    if (const std::string why = target.Open(options.output); !why.empty()) {
        if (const int signal = Interrupt::Pending(); signal != 0)
            Interrupt::Finish(signal); // while a FIFO was opened
        std::fprintf(stderr, "%s: %s\n", Program, why.c_str());
        return 2;
    }

    FdSink sink(target.Fd());
    const bool onTerminal = isatty(target.Fd()) == 1;
    Output out(sink, onTerminal);
    ProgramNotices notices(onTerminal);
    std::optional<Checker> checker;
    // --formato xlsx: the module's writer, the others the Checker's own.
    LineWriterFactory xlsx;
    if (workbooks)
        xlsx = [workbooks, &target](const Options& options, Output&, const ListHeader& header) {
            return workbooks->makeXlsxWriter(options, target, header);
        };
    checker.emplace(options, out, notices, xlsx);
    const std::vector<std::string>& operands = options.operands;
    bool failed = false;
    // Three words whose first two are bank codes are coordinates, whatever
    // files there are; so are three words none of which is a file, judged
    // for the word that is wrong.
    if (options.mode == Mode::Cin && operands.size() == 3
        && ((CodeLike(operands[0]) && CodeLike(operands[1]))
            || (!Exists(operands[0]) && !Exists(operands[1]) && !Exists(operands[2])))) {
        checker->JudgeCoordinates(operands[0], operands[1], operands[2]);
    } else {
        const std::vector<std::string> inputs = operands.empty() ? std::vector<std::string> {"-"} : operands;
        const bool named = inputs.size() > 1;
        for (const std::string& input : inputs) {
            // Asked before an input is opened too: opening a FIFO may wait.
            if (out.Error() != 0 || Interrupt::Pending() != 0)
                break;
            const bool standardInput = input == "-";
            const int fd = standardInput ? STDIN_FILENO : OpenInput(input);
            if (fd < 0) {
                const int error = errno;
                if (error == EINTR)
                    break; // the run ends by the signal, below
                checker->Notice().CannotOpen(input, error);
                failed = true;
                continue;
            }
            struct stat info;
            if (fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
                checker->Notice().Folder(input, standardInput);
                failed = true;
            } else {
                FdSource source(fd);
                failed = !Sheet::Check(*checker, source, standardInput ? "standard input" : input, named ? input : "",
                             options.sheet, &Workbooks::OpenParts)
                    || failed;
            }
            if (!standardInput)
                close(fd);
        }
    }
    // A file of --uscita and a workbook are whole or not written: a run
    // that fails or is interrupted writes neither, and leaves no part.
    const bool whole = options.format == Format::Xlsx || !target.Temporary().empty();
    const auto drop = [&] {
        checker.reset(); // first: a workbook may be open on the new file
        target.Abandon();
    };
    if (const int signal = Interrupt::Pending(); signal != 0) {
        if (whole) {
            drop();
        } else {
            // The lines judged, whole, then the end the signal asked for.
            checker->Finish();
            out.Flush();
        }
        Interrupt::Finish(signal);
    }
    if (failed && whole) {
        drop();
        const std::string where = options.output == "-" ? "sullo standard output" : "in '" + options.output + "'";
        std::fprintf(stderr, "%s: nessun risultato scritto %s: non tutto l'ingresso si è potuto leggere\n", Program,
            where.c_str());
        return 2;
    }
    const WriteProblem problem = checker->Finish();
    const bool written = out.Flush();
    const Totals totals = checker->Counted();
    // A reader that has what it wanted and went away (| head): the run ends
    // as a filter's does, without a word; its status says what was judged.
    if (out.Error() == EPIPE && !whole)
        return failed ? 2 : totals.wrong == 0 ? 0 : 1;
    if (problem) {
        drop();
        if (problem.usage)
            return UsageError(problem.why);
        std::fprintf(stderr, "%s: %s\n", Program, problem.why.c_str());
        return 2;
    }
    if (!written) {
        drop();
        std::fprintf(
            stderr, "%s: impossibile scrivere il risultato: %s\n", Program, Messages::Describe(out.Error()).c_str());
        return 2;
    }
    if (const std::string why = target.Commit(); !why.empty()) {
        std::fprintf(stderr, "%s: %s\n", Program, why.c_str());
        return 2;
    }
    std::fprintf(stderr, "%s: %s%s\n", Program, checker->Summary().c_str(),
        totals.header ? " (la riga 1 sembra un'intestazione: --intestazione la salta)" : "");
    if (failed)
        return 2;
    return totals.wrong == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    // Whatever nothing else caught still ends with a message and status 2,
    // not an abort; the lines written so far are whole.
    try {
        return Run(argc, argv);
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "%s: memoria esaurita\n", Program);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: errore imprevisto: %s\n", Program, e.what());
    } catch (...) {
        std::fprintf(stderr, "%s: errore imprevisto\n", Program);
    }
    return 2;
}
