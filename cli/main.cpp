// rarerada-check: judges whole lists of IBANs, BBANs or CIN coordinates from
// files or standard input, one per line, with the routines of the window.
#include "Bytes.h"
#include "Fields.h"
#include "Judge.h"
#include "LineReader.h"
#include "Output.h"

#include "BkUtils.h"
#include "IbanRegistry.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

const char* const Program = "rarerada-check";

const char* const HelpText = R"(Uso: rarerada-check COMANDO [OPZIONI] [FILE...]
Controlla elenchi di coordinate bancarie, una per riga.

Comandi:
  iban [FILE...]       ogni riga è un IBAN di qualunque paese del registro
                       IBAN: lunghezza, struttura del BBAN, cifre di controllo
                       e, dove il paese le ha, cifre di controllo nazionali
                       (il CIN per Italia e San Marino); spazi e minuscole
                       ammessi, come in "IT60 X054 2811 1010 0000 0123 456"
  bban [FILE...]       ogni riga è un BBAN italiano di 23 caratteri
  cin [FILE...]        ogni riga dà ABI, CAB e conto (separati da spazi, o
                       campi con --delimiter); scrive il CIN o perché non c'è
  cin ABI CAB CONTO    il CIN di queste coordinate
  bic [FILE...]        ogni riga è un BIC (ISO 9362): 4 lettere, il codice
                       ISO di un paese, 2 lettere o cifre, e facoltativamente
                       altre 3; dice quando è un BIC di prova
  stampa [FILE...]     scrive ogni IBAN corretto in formato cartaceo, a gruppi
                       di quattro; le righe errate restano come sono

Opzioni:
  --come-finestra      (iban) giudica come "Test IBAN" di RarErada: resto 97
                       e quindici paesi noti, minuscole accettate, nessuno
                       spazio tolto
  --column N           giudica il campo N (da 1) di ogni riga; per cin è il
                       campo dell'ABI, seguito da CAB e conto
  --delimiter C        separatore dei campi (predefinito ";"); un campo tra
                       virgolette può contenerlo, "" vale una virgoletta
  --only-errors        scrive solo le righe errate
  --iban               (cin) scrive anche l'IBAN italiano delle coordinate
  --help               mostra questo aiuto ed esce
  --version            mostra la versione ed esce

ABI e CAB possono avere da 1 a 5 cifre: gli zeri iniziali tolti da un foglio
di calcolo vengono rimessi. Il conto deve avere 12 cifre o lettere maiuscole.

Senza FILE, o con FILE "-", legge lo standard input. Le righe possono finire
con CRLF. Ogni riga in uscita ha tre campi separati da una tabulazione: il
testo giudicato (tabulazioni, barre rovesciate e caratteri di controllo scritti
come \t, \\ e \xHH; per stampa, l'IBAN a gruppi), "corretto" o "errato", e
una nota con il numero di riga: il motivo di un errore, il paese di un IBAN o
di un BIC corretto, l'avviso di --come-finestra; per cin, la lettera del CIN.
Con --iban segue un quarto campo con l'IBAN. Le posizioni si contano da 1
nell'IBAN senza spazi. Alla fine un riepilogo va sullo standard error.

Stato di uscita: 0 se ogni riga è corretta, 1 se almeno una è errata, 2 per un
errore d'uso o di lettura o scrittura.
)";

enum class Mode { Iban, Bban, Cin, Bic, Print };

struct Options {
    Mode mode = Mode::Iban;
    int column = 0; // 0: the whole line (iban, bban)
    char delimiter = 0; // 0: not given
    bool onlyErrors = false;
    bool compose = false;
    bool asWindow = false; // iban: the window's own rule
    std::vector<std::string> operands;
};

struct Totals {
    unsigned long long lines = 0, correct = 0, wrong = 0, warned = 0;
};

int UsageError(const std::string& message)
{
    std::fprintf(stderr, "%s: %s\nPer l'aiuto: %s --help\n", Program, message.c_str(), Program);
    return 2;
}

std::string Describe(int error)
{
    switch (error) {
    case ENOENT:
        return "il file non esiste";
    case EACCES:
        return "permesso negato";
    case EISDIR:
        return "è una cartella";
    default:
        return std::strerror(error);
    }
}

bool ParseColumn(const std::string& text, int& column)
{
    if (text.empty() || text.size() > 6 || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    column = std::stoi(text);
    return column >= 1;
}

bool ParseDelimiter(const std::string& text, char& delimiter)
{
    if (text == "\\t" || text == "tab") {
        delimiter = '\t';
        return true;
    }
    if (text.size() != 1 || text[0] == '"' || text[0] == '\n' || text[0] == '\r')
        return false;
    delimiter = text[0];
    return true;
}

// Parses the words after the command; returns an exit status when the run is
// over already (help, version, usage error), -1 otherwise.
int ParseOptions(int argc, char** argv, Options& options)
{
    bool operandsOnly = false;
    for (int i = 2; i < argc; ++i) {
        std::string word = argv[i];
        if (operandsOnly || word == "-" || word.rfind("--", 0) != 0) {
            if (!operandsOnly && word.size() > 1 && word[0] == '-' && word != "-")
                return UsageError("opzione sconosciuta '" + word + "'");
            options.operands.push_back(word);
            continue;
        }
        if (word == "--") {
            operandsOnly = true;
            continue;
        }
        std::string value;
        const std::size_t equals = word.find('=');
        const bool inlineValue = equals != std::string::npos;
        if (inlineValue) {
            value = word.substr(equals + 1);
            word.resize(equals);
        }
        const auto takeValue = [&]() -> bool {
            if (inlineValue)
                return true;
            if (i + 1 >= argc)
                return false;
            value = argv[++i];
            return true;
        };
        if (word == "--help") {
            std::fputs(HelpText, stdout);
            return 0;
        } else if (word == "--version") {
            std::printf("%s %s\n", Program, RARERADA_VERSION);
            return 0;
        } else if (word == "--only-errors" && !inlineValue) {
            options.onlyErrors = true;
        } else if (word == "--come-finestra" && !inlineValue) {
            if (options.mode != Mode::Iban)
                return UsageError("--come-finestra vale solo per il comando iban");
            options.asWindow = true;
        } else if (word == "--iban" && !inlineValue) {
            if (options.mode != Mode::Cin)
                return UsageError("--iban vale solo per il comando cin");
            options.compose = true;
        } else if (word == "--column") {
            if (!takeValue() || !ParseColumn(value, options.column))
                return UsageError("--column vuole un numero di campo da 1 in su");
        } else if (word == "--delimiter") {
            if (!takeValue() || !ParseDelimiter(value, options.delimiter))
                return UsageError("--delimiter vuole un solo carattere (o \\t), non una virgoletta");
        } else {
            return UsageError("opzione sconosciuta '" + std::string(argv[i]) + "'");
        }
    }
    return -1;
}

// A percentage on standard error while a large file is read, when standard
// error is a terminal.
class Progress {
public:
    Progress(int fd, const std::string& name)
        : m_name(name)
    {
        struct stat info;
        if (isatty(STDERR_FILENO) && fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size >= MinSize)
            m_size = static_cast<unsigned long long>(info.st_size);
    }
    ~Progress()
    {
        if (m_shown)
            std::fputs("\r\033[K", stderr);
    }

    void Update(unsigned long long line, unsigned long long bytes)
    {
        if (m_size == 0 || (line & 0xFFFF) != 0)
            return;
        const auto now = std::chrono::steady_clock::now();
        if (m_shown && now - m_last < std::chrono::milliseconds(250))
            return;
        m_last = now;
        m_shown = true;
        std::fprintf(stderr, "\r%s: %s %3llu%% (%llu righe)", Program, m_name.c_str(), bytes * 100 / m_size, line);
    }

private:
    static constexpr long long MinSize = 16 << 20;
    std::string m_name;
    unsigned long long m_size = 0;
    bool m_shown = false;
    std::chrono::steady_clock::time_point m_last;
};

class Checker {
public:
    Checker(const Options& options, Output& out)
        : m_options(options)
        , m_out(out)
    {
    }

    // Judges every line of fd; false on a read error (already reported).
    bool Run(int fd, const std::string& name, bool named)
    {
        LineReader reader(fd);
        Progress progress(fd, name);
        std::string_view line;
        unsigned long long number = 0;
        std::string where;
        if (named) {
            AppendEscaped(where, name);
            where += ", ";
        }
        where += "riga ";
        while (reader.Next(line) && m_out.Error() == 0) {
            ++number;
            JudgeLine(line, where, number);
            progress.Update(number, reader.BytesRead());
        }
        if (reader.Error() != 0) {
            std::fprintf(stderr, "%s: errore di lettura di '%s' dopo la riga %llu: %s\n", Program, name.c_str(), number,
                Describe(reader.Error()).c_str());
            return false;
        }
        return true;
    }

    // The coordinates given on the command line.
    void JudgeCoordinates(const std::string& abi, const std::string& cab, const std::string& account)
    {
        m_text = account;
        m_judge.Cin(abi, cab, m_text, m_options.compose, m_verdict);
        Emit(abi + " " + cab + " " + account, "argomenti: ", 0);
    }

    const Totals& Counted() const { return m_totals; }

private:
    void JudgeLine(std::string_view line, const std::string& where, unsigned long long number)
    {
        if (m_options.mode == Mode::Cin) {
            std::string_view abi, cab, account;
            const int first = m_options.column > 0 ? m_options.column : 1;
            const bool complete = Field(line, first, m_abi, abi) && Field(line, first + 1, m_cab, cab)
                && Field(line, first + 2, m_scratch, account);
            if (!complete) {
                Refuse(line, "servono ABI, CAB e conto", where, number);
                return;
            }
            const std::string shown = std::string(abi) + " " + std::string(cab) + " " + std::string(account);
            AsTyped(account, m_text);
            m_judge.Cin(abi, cab, m_text, m_options.compose, m_verdict);
            Emit(shown, where, number);
            return;
        }

        std::string_view field = line;
        if (m_options.column > 0 && !CsvField(line, Delimiter(), m_options.column, m_scratch, field)) {
            Refuse(line, "la riga non ha il campo " + std::to_string(m_options.column), where, number);
            return;
        }
        const Bytes::Kinds kinds = Bytes::Scan(field);
        AsTyped(field, m_text, kinds.ascii);
        switch (m_options.mode) {
        case Mode::Iban:
            if (m_options.asWindow)
                m_judge.Iban(m_text, m_verdict);
            else
                m_judge.RegistryIban(m_text, m_verdict);
            break;
        case Mode::Print:
            m_judge.RegistryIban(m_text, m_verdict);
            if (m_verdict.correct) {
                // A correct IBAN is digits and capitals only: nothing to escape.
                m_printed = BkUtils::PrintFormat(m_text);
                Emit(m_printed, where, number, true);
                return;
            }
            break;
        case Mode::Bic:
            m_judge.Bic(m_text, m_verdict);
            break;
        case Mode::Bban:
        case Mode::Cin:
            m_judge.Bban(m_text, m_verdict);
            break;
        }
        Emit(field, where, number, kinds.plain);
    }

    char Delimiter() const { return m_options.delimiter ? m_options.delimiter : ';'; }

    bool Field(std::string_view line, int column, std::string& scratch, std::string_view& field)
    {
        if (m_options.delimiter)
            return CsvField(line, m_options.delimiter, column, scratch, field);
        return WordField(line, column, field);
    }

    void Refuse(std::string_view line, const std::string& reason, const std::string& where, unsigned long long number)
    {
        m_verdict = Verdict();
        m_verdict.note = reason;
        Emit(line, where, number);
    }

    void Emit(std::string_view shown, const std::string& where, unsigned long long number)
    {
        Emit(shown, where, number, Bytes::Scan(shown).plain);
    }

    void Emit(std::string_view shown, const std::string& where, unsigned long long number, bool plain)
    {
        ++m_totals.lines;
        if (m_verdict.correct)
            ++m_totals.correct;
        else
            ++m_totals.wrong;
        if (m_verdict.warned)
            ++m_totals.warned;
        if (m_options.onlyErrors && m_verdict.correct)
            return;

        m_out.PutEscaped(shown, plain);
        m_out.Put(m_verdict.correct ? std::string_view("\tcorretto\t") : std::string_view("\terrato\t"));
        if (m_options.mode == Mode::Cin && m_verdict.correct) {
            m_out.Put(m_verdict.cin);
        } else if (!m_verdict.note.empty()) {
            m_out.Put(where);
            if (number > 0) {
                m_out.PutNumber(number);
                m_out.Put(": ");
            }
            m_out.Put(m_verdict.note); // our own words: nothing to escape
        }
        if (m_options.compose) {
            m_out.Put('\t');
            m_out.Put(m_verdict.iban);
        }
        m_out.Put('\n');
    }

    const Options& m_options;
    Output& m_out;
    Judge m_judge;
    Verdict m_verdict;
    Totals m_totals;
    std::string m_text, m_scratch, m_abi, m_cab, m_printed;
};

bool IsCode(const std::string& s)
{
    return !s.empty() && s.size() <= 5 && s.find_first_not_of("0123456789") == std::string::npos;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return UsageError("manca il comando (iban, bban, cin, bic o stampa)");
    const std::string command = argv[1];
    if (command == "--help") {
        std::fputs(HelpText, stdout);
        return 0;
    }
    if (command == "--version") {
        std::printf("%s %s\n", Program, RARERADA_VERSION);
        return 0;
    }
    Options options;
    if (command == "iban")
        options.mode = Mode::Iban;
    else if (command == "bban")
        options.mode = Mode::Bban;
    else if (command == "cin")
        options.mode = Mode::Cin;
    else if (command == "bic")
        options.mode = Mode::Bic;
    else if (command == "stampa")
        options.mode = Mode::Print;
    else
        return UsageError("comando sconosciuto '" + command + "' (iban, bban, cin, bic o stampa)");
    if (const int status = ParseOptions(argc, argv, options); status >= 0)
        return status;

    Output out(STDOUT_FILENO);
    Checker checker(options, out);
    const std::vector<std::string>& operands = options.operands;
    if (options.mode == Mode::Cin && operands.size() == 3 && IsCode(operands[0]) && IsCode(operands[1])) {
        checker.JudgeCoordinates(operands[0], operands[1], operands[2]);
        if (!out.Flush())
            return UsageError(std::string("impossibile scrivere il risultato: ") + std::strerror(out.Error()));
        return checker.Counted().wrong == 0 ? 0 : 1;
    }

    bool failed = false;
    const std::vector<std::string> inputs = operands.empty() ? std::vector<std::string> {"-"} : operands;
    const bool named = inputs.size() > 1;
    for (const std::string& input : inputs) {
        const bool stdinput = input == "-";
        const int fd = stdinput ? STDIN_FILENO : open(input.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            std::fprintf(stderr, "%s: impossibile aprire '%s': %s\n", Program, input.c_str(), Describe(errno).c_str());
            failed = true;
            continue;
        }
        failed = !checker.Run(fd, stdinput ? "standard input" : input, named) || failed;
        if (!stdinput)
            close(fd);
        if (out.Error() != 0)
            break;
    }
    if (!out.Flush()) {
        std::fprintf(stderr, "%s: impossibile scrivere il risultato: %s\n", Program, std::strerror(out.Error()));
        return 2;
    }
    const Totals& totals = checker.Counted();
    std::fprintf(stderr, "%s: %llu righe, %llu corrette, %llu errate, %llu con avviso\n", Program, totals.lines,
        totals.correct, totals.wrong, totals.warned);
    if (failed)
        return 2;
    return totals.wrong == 0 ? 0 : 1;
}
