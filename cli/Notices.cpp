#include "Notices.h"

#include "Columns.h"
#include "Messages.h"
#include "Output.h"

#include <cstdio>
#include <unistd.h>

namespace {

using Messages::Program;

// The fields of a header as a notice lists them: escaped, ", " between.
std::string Listed(const std::vector<std::string>& names)
{
    std::string list;
    for (const std::string& n : names) {
        if (!list.empty())
            list += ", ";
        AppendEscaped(list, n);
    }
    return list;
}

} // namespace

std::string DelimiterName(char d)
{
    return d == '\t' ? std::string("tabulazione") : "'" + std::string(1, d) + "'";
}

void StandardErrorNotices::NotUtf8(const std::string& name)
{
    std::fprintf(stderr, "%s: '%s' non è UTF-8: letto come Windows-1252\n", Program, name.c_str());
}

void StandardErrorNotices::DelimiterChosen(const std::string& name, char delimiter)
{
    std::fprintf(
        stderr, "%s: %s: separatore %s, dalla prima riga\n", Program, name.c_str(), DelimiterName(delimiter).c_str());
}

void StandardErrorNotices::HeaderSeen(const std::string& name, std::string_view field)
{
    std::string shown;
    AppendEscaped(shown, field);
    std::fprintf(stderr, "%s: %s, riga 1: \"%s\" sembra un'intestazione; --intestazione la salta\n", Program,
        name.c_str(), shown.c_str());
}

void StandardErrorNotices::SkippedNoHeader(const std::string& name, std::string_view start)
{
    std::string shown;
    AppendEscaped(shown, start);
    std::fprintf(stderr, "%s: %s: la riga 1 non sembra un'intestazione (\"%s\"), ma --intestazione la salta\n", Program,
        name.c_str(), shown.c_str());
}

void StandardErrorNotices::NamedColumnMissing(
    const std::string& name, const std::string& wanted, const std::vector<std::string>& names)
{
    std::fprintf(stderr, "%s: %s: l'intestazione non ha la colonna '%s'; ha: %s\n", Program, name.c_str(),
        wanted.c_str(), Listed(names).c_str());
}

void StandardErrorNotices::ColumnsChosen(const std::string& name, const ColumnChoice& choice,
    const std::vector<std::string>& /*header: in choice.message already*/)
{
    std::string message;
    AppendEscaped(message, choice.message);
    std::fprintf(stderr, "%s: %s: %s\n", Program, name.c_str(), message.c_str());
}

bool StandardErrorNotices::WantsProgress() const
{
    return isatty(STDERR_FILENO) && !isatty(STDOUT_FILENO);
}

void StandardErrorNotices::Progress(const std::string& name, unsigned percent, std::uint64_t lines)
{
    m_progressShown = true;
    std::fprintf(
        stderr, "\r%s: %s %3u%% (%s)", Program, name.c_str(), percent, Messages::Count(lines, "riga", "righe").c_str());
}

void StandardErrorNotices::ProgressDone()
{
    if (m_progressShown)
        std::fputs("\r\033[K", stderr);
    m_progressShown = false;
}

void StandardErrorNotices::Shrunk(const std::string& name, std::uint64_t line)
{
    std::fprintf(stderr,
        "%s: '%s' si è accorciato mentre veniva letto, dopo la riga %llu: i risultati "
        "scritti valgono fin lì\n",
        Program, name.c_str(), static_cast<unsigned long long>(line));
}

void StandardErrorNotices::ReadError(const std::string& name, std::uint64_t line, int error)
{
    std::fprintf(stderr, "%s: errore di lettura di '%s' dopo la riga %llu: %s\n", Program, name.c_str(),
        static_cast<unsigned long long>(line), Messages::Describe(error).c_str());
}

void StandardErrorNotices::SourceStopped(const std::string& name, std::uint64_t line, std::string_view why)
{
    std::fprintf(stderr, "%s: '%s', dopo la riga %llu: %.*s\n", Program, name.c_str(),
        static_cast<unsigned long long>(line), static_cast<int>(why.size()), why.data());
}

void StandardErrorNotices::CannotOpen(const std::string& path, int error)
{
    std::fprintf(stderr, "%s: impossibile aprire '%s': %s\n", Program, path.c_str(), Messages::Describe(error).c_str());
}

void StandardErrorNotices::Folder(const std::string& path, bool standardInput)
{
    const std::string name = standardInput ? "lo standard input" : "'" + path + "'";
    std::fprintf(stderr, "%s: impossibile leggere %s: è una cartella\n", Program, name.c_str());
}

void StandardErrorNotices::NotAWorkbook(const std::string& name)
{
    std::fprintf(
        stderr, "%s: '%s' non è un foglio di calcolo: --foglio non vale, letto come testo\n", Program, name.c_str());
}

void StandardErrorNotices::OldOrProtectedWorkbook(const std::string& name)
{
    std::fprintf(stderr,
        "%s: '%s' è un file di Office nel formato vecchio (.xls) o protetto da una password: salvalo come "
        ".xlsx o .ods, senza password\n",
        Program, name.c_str());
}

void StandardErrorNotices::WorkbookProblem(const std::string& name, const std::string& problem)
{
    std::fprintf(stderr, "%s: '%s': %s\n", Program, name.c_str(), problem.c_str());
}

void StandardErrorNotices::InputReadError(const std::string& name, int error)
{
    std::fprintf(
        stderr, "%s: errore di lettura di '%s': %s\n", Program, name.c_str(), Messages::Describe(error).c_str());
}

Notices& StandardError()
{
    static StandardErrorNotices notices;
    return notices;
}

void StandardErrorNotices::HeaderUnlikeTheFirst(const std::string& name, const std::vector<std::string>& names)
{
    std::fprintf(stderr,
        "%s: %s: l'intestazione (%s) non è quella del primo file, e con --mostra tutto ogni campo va sotto i nomi "
        "di quella: il file non si giudica; controllalo da solo\n",
        Program, name.c_str(), Listed(names).c_str());
}
