#include "Options.h"

#include "IbanRegistryGenerated.h"
#include "Messages.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {
using Messages::Program;
} // namespace

const char* const HelpText = R"(Uso: rarerada-check COMANDO [OPZIONI] [FILE...]
Controlla elenchi di coordinate bancarie, una per riga.

Comandi:
  iban [FILE...]       ogni riga è un IBAN di qualunque paese del registro
                       IBAN (Release @RELEASE@ di SWIFT): lunghezza, struttura
                       del BBAN, cifre di controllo e, dove il paese le ha,
                       cifre di controllo nazionali (il CIN per Italia e San
                       Marino); spazi, "-", "." e minuscole ammessi, come in
                       "IT60 X054 2811 1010 0000 0123 456", e così
                       un'etichetta "IBAN:" o le virgolette di un copia e
                       incolla; di un IBAN corretto dice il paese e se è
                       nell'area SEPA
  bban [FILE...]       ogni riga è un BBAN italiano di 23 caratteri
  cin [FILE...]        ogni riga dà ABI, CAB e conto (parole separate da spazi,
                       o campi con --separatore o --colonna); scrive il CIN o
                       perché non c'è
  cin ABI CAB CONTO    il CIN di queste coordinate
  bic [FILE...]        ogni riga è un BIC (ISO 9362): 4 lettere, il codice
                       ISO di un paese, 2 lettere o cifre, e facoltativamente
                       altre 3; dice quando è un BIC di prova
  stampa [FILE...]     scrive solo ogni IBAN in formato cartaceo, a gruppi di
                       quattro, una riga per IBAN: un elenco da stampare; le
                       righe errate restano come sono e il loro motivo va
                       sullo standard error

Opzioni:
  --come-finestra      (iban) giudica come "Test IBAN" di RarErada: resto 97
                       e quindici paesi noti, minuscole accettate, nessuno
                       spazio tolto
  --colonna N          giudica il campo N (da 1) di ogni riga, con il
                       separatore di --separatore, o la colonna che
                       l'intestazione chiama N (maiuscole e accenti a parte:
                       vale --intestazione); per cin è il campo dell'ABI,
                       seguito da CAB e conto; senza, se le righe hanno più
                       campi la colonna si sceglie dall'intestazione (per iban
                       un nome con "IBAN", per bic BIC o SWIFT, per bban BBAN,
                       per cin ABI, CAB e conto, anche "C/C" o "Numero conto",
                       in qualunque ordine) o da ciò che contengono le prime
                       20 righe, e lo standard error dice quale; se nessuna
                       sembra quella, non si giudica nulla
  --separatore C       separatore dei campi (\t o tab per la tabulazione); un
                       campo tra virgolette può contenerlo e andare a capo, ""
                       vale una virgoletta; senza, il separatore (";", ",",
                       tabulazione o "|") si sceglie dalla prima riga, e una
                       prima riga che si divide così fa del file un CSV
  --mostra N           copia nell'uscita anche il campo N della riga (per
                       esempio il nome del fornitore), o la colonna che
                       l'intestazione chiama N; si può ripetere
  --mostra tutto       copia ogni campo della riga, com'è e nell'ordine, e poi
                       le colonne del giudizio: esito, motivo o nota, IBAN
                       elettronico, IBAN stampa, paese e area SEPA (per bban
                       i due IBAN, per bic il paese, per cin CIN, BBAN e IBAN)
  --intestazione       salta la prima riga di ogni file (conta come riga 1)
  --senza-intestazione la prima riga è un dato anche se sembra
                       un'intestazione
  --solo-errori        scrive solo le righe errate
  --suggerisci         (iban) a un IBAN errato aggiunge gli IBAN corretti a un
                       solo errore di distanza (un carattere cambiato, due
                       vicini scambiati, uno in più o in meno), i più
                       probabili prima, al massimo 5; quelli che cambiano
                       solo le cifre di controllo sono segnalati: dicono di
                       ricontrollare il conto, non lo correggono; così anche
                       quello che cambia il CIN di un IBAN italiano le cui
                       cifre di controllo tornano
  --codifica NOME      utf-8 o windows-1252 (anche cp1252 o latin-1): come
                       leggere i file; senza, un file che non è UTF-8 si legge
                       come Windows-1252 (il CSV di Excel su un PC italiano) e
                       lo standard error lo dice; uno con il BOM di UTF-16 (il
                       "Testo Unicode" di Excel) si legge sempre come UTF-16
  --foglio NOME        il foglio da leggere di un file .xlsx o .ods (senza,
                       il primo)
  --formato NOME       tsv (il predefinito), csv, json o xlsx: vedi USCITA
  --uscita FILE        scrive i risultati in FILE invece che sullo standard
                       output; FILE compare intero alla fine, o resta com'era
                       se il controllo non riesce
  --iban               (cin) scrive anche l'IBAN italiano delle coordinate
  -h, --help           mostra questo aiuto ed esce
  --version            mostra la versione ed esce
Le opzioni hanno anche un nome inglese: --column per --colonna, --delimiter
per --separatore, --only-errors per --solo-errori, --show per --mostra,
--header per --intestazione, --no-header per --senza-intestazione,
--encoding per --codifica, --format per --formato, --suggest per
--suggerisci, --sheet per --foglio, --output per --uscita, all per tutto.

ABI e CAB possono avere da 1 a 5 cifre e il conto da 1 a 12 cifre o lettere:
gli zeri iniziali tolti da un foglio di calcolo vengono rimessi. Spazi e
minuscole del conto e di un BBAN sono ammessi come per gli IBAN.

Senza FILE, o con FILE "-", legge lo standard input da dove si trova. Le righe
possono finire con LF, CRLF o CR; un BOM UTF-8 in testa viene ignorato. Una
riga più lunga di 64 KiB (65.536 byte, senza il fine riga) è errata ("riga
troppo lunga"), comunque arrivi. Le righe vuote (o di soli spazi) non si
giudicano: il riepilogo le conta a parte. L'uscita è sempre UTF-8. Con un
separatore, una virgoletta aperta e mai chiusa (alla fine del file o dopo
64 KiB) rende errata la sua riga ("virgolette aperte alla riga N e mai
chiuse", N contato nel file) e la lettura riprende dalla riga dopo.

Ogni riga in uscita (tranne che per stampa) ha questi campi, separati da una
tabulazione:
  1. la riga: il suo numero (FILE:N con più file in ingresso); con un
     separatore, quello della riga del foglio di calcolo, anche se un
     campo tra virgolette va a capo;
  2. il testo giudicato (per cin "ABI CAB CONTO"), con tabulazioni, barre
     rovesciate, caratteri di controllo e di direzione del testo scritti
     come \t, \\ e \xHH (uno per byte);
  3. "corretto" o "errato";
  4. i campi chiesti con --mostra, uno per --mostra, nell'ordine;
  poi la nota: il motivo di un errore, il paese di un IBAN corretto con
     l'area SEPA o di un BIC corretto, la lettera del CIN per cin,
     l'avviso di --come-finestra;
  e per ultimo, con cin --iban, l'IBAN delle coordinate.
Con --mostra tutto la riga ha invece il suo numero, ogni campo del file e le
colonne del giudizio; una riga con meno campi dell'intestazione è completata
con campi vuoti. Le posizioni si contano da 1 nell'IBAN senza spazi. Alla fine
un riepilogo va sullo standard error.

Con --formato csv gli stessi campi sono separati da ";", ognuno tra virgolette
(RFC 4180), con una riga d'intestazione (riga, testo, esito, i nomi dei campi
di --mostra, nota) e il BOM UTF-8: si apre in LibreOffice ed Excel con le
impostazioni italiane; con "Campo tra virgolette come testo" LibreOffice tiene
gli zeri iniziali. Con --formato json ogni riga è un oggetto JSON (JSON Lines)
con riga, testo, esito, motivo, posizione, paese (il codice ISO), nota e, con
--mostra, campi (per nome della colonna con --intestazione, se no per numero);
per cin anche cin e, con --iban, iban; con più file anche file; con
--suggerisci anche possibili (quanti IBAN) e suggerimenti, una lista di
oggetti con testo, modifica, posizione e solo_cifre_di_controllo (e
cambia_cin solo per l'IBAN a cui è stato cambiato il CIN). Con --mostra tutto
il CSV ha l'intestazione del file (o "campo N") seguita dai nomi delle colonne
del giudizio, senza riga e testo: il foglio di partenza con il giudizio
accanto; il JSON ha ogni campo in campi e le colonne del giudizio in colonne.

Con --formato xlsx i risultati sono un file .xlsx di Excel, in FILE con
--uscita FILE o sullo standard output se non è un terminale. Il foglio
"Risultati" ha ogni riga con tutti i suoi campi (con --mostra N solo il testo
e quei campi) e poi esito, motivo o nota e, per una riga corretta, IBAN elettronico,
IBAN stampa, paese e area SEPA (per bban i due IBAN, per cin CIN, BBAN e IBAN,
per bic il paese), e la riga; l'intestazione è quella del file, se ne ha una
(se no "campo 1", "campo 2"...), in grassetto, bloccata e con il filtro; ogni cella è testo com'è scritta (gli zeri iniziali restano); le righe
errate sono in rosso chiaro e quelle con un avviso in giallo chiaro. Il foglio
"Riepilogo" ha il riepilogo, la release del registro IBAN e la data. Oltre
1.048.575 righe o 16.384 colonne (i limiti di Excel) è un errore d'uso e non
si scrive nessun file.

Stato di uscita: 0 se ogni riga è corretta, 1 se almeno una è errata, 2 per un
errore d'uso o di lettura o scrittura, o se nessuna colonna sembra quella da
giudicare (con --uscita o --formato xlsx allora non si scrive nessun file).
)";

namespace {

// The help with the registry's release in its place.
std::string Help()
{
    std::string help = HelpText;
    const std::string mark = "@RELEASE@";
    if (const std::size_t at = help.find(mark); at != std::string::npos)
        help.replace(at, mark.size(), std::to_string(BkUtils::RegistryFile::Release));
    return help;
}

// Writes text to standard output and says whether all of it got there.
int WriteAndExit(const std::string& text)
{
    errno = 0;
    if (std::fputs(text.c_str(), stdout) < 0 || std::fflush(stdout) != 0) {
        std::fprintf(
            stderr, "%s: impossibile scrivere sullo standard output: %s\n", Program, Messages::Describe(errno).c_str());
        return 2;
    }
    return 0;
}

// The options' English names, for those who look for them: each stands for
// its Italian one.
std::string ItalianName(const std::string& option)
{
    static const std::pair<const char*, const char*> aliases[] = {{"--column", "--colonna"},
        {"--delimiter", "--separatore"}, {"--only-errors", "--solo-errori"}, {"--show", "--mostra"},
        {"--header", "--intestazione"}, {"--no-header", "--senza-intestazione"}, {"--encoding", "--codifica"},
        {"--format", "--formato"}, {"--suggest", "--suggerisci"}, {"--sheet", "--foglio"}, {"--output", "--uscita"}};
    for (const auto& [english, italian] : aliases)
        if (option == english)
            return italian;
    return option;
}

bool ParseNumber(const std::string& text, int& number)
{
    if (text.empty() || text.size() > 6 || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    number = std::stoi(text);
    return number >= 1;
}

// Whether a --colonna or --mostra value is a name, not a number.
bool HasLetter(const std::string& value)
{
    return std::any_of(value.begin(), value.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || static_cast<unsigned char>(c) >= 0x80;
    });
}

std::string Lower(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// The names people give these encodings; Latin-1 is read as the
// Windows-1252 it is a part of, as browsers read it.
bool ParseEncoding(const std::string& text, Encoding& encoding)
{
    const std::string name = Lower(text);
    if (name == "utf-8" || name == "utf8") {
        encoding = Encoding::Utf8;
        return true;
    }
    for (const char* alias : {"windows-1252", "cp1252", "latin-1", "latin1", "iso-8859-1"}) {
        if (name == alias) {
            encoding = Encoding::Windows1252;
            return true;
        }
    }
    return false;
}

bool ParseFormat(const std::string& text, Format& format)
{
    const std::string name = Lower(text);
    if (name == "tsv")
        format = Format::Tsv;
    else if (name == "csv")
        format = Format::Csv;
    else if (name == "json")
        format = Format::Json;
    else if (name == "xlsx")
        format = Format::Xlsx;
    else
        return false;
    return true;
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

std::string Version()
{
    return std::string(Program) + " " + RARERADA_VERSION + "\n";
}

} // namespace

int UsageError(const std::string& message)
{
    std::fprintf(stderr, "%s: %s\nPer l'aiuto: %s --help\n", Program, message.c_str(), Program);
    return 2;
}

int ParseCommandLine(int argc, char** argv, Options& options)
{
    if (argc < 2)
        return UsageError("manca il comando (iban, bban, cin, bic o stampa)");
    const std::string command = argv[1];
    if (command == "--help" || command == "-h")
        return WriteAndExit(Help());
    if (command == "--version")
        return WriteAndExit(Version().c_str());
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

    bool operandsOnly = false;
    for (int i = 2; i < argc; ++i) {
        std::string word = argv[i];
        if (operandsOnly || word == "-" || word.empty() || word[0] != '-') {
            options.operands.push_back(word);
            continue;
        }
        if (word == "--") {
            operandsOnly = true;
            continue;
        }
        if (word == "-h")
            return WriteAndExit(Help());
        if (word.rfind("--", 0) != 0)
            return UsageError("opzione sconosciuta '" + word + "'");
        std::string value;
        const std::size_t equals = word.find('=');
        const bool inlineValue = equals != std::string::npos;
        if (inlineValue) {
            value = word.substr(equals + 1);
            word.resize(equals);
        }
        word = ItalianName(word);
        const auto takeValue = [&]() -> bool {
            if (inlineValue)
                return true;
            if (i + 1 >= argc)
                return false;
            value = argv[++i];
            return true;
        };
        if (word == "--help") {
            return WriteAndExit(Help());
        } else if (word == "--version") {
            return WriteAndExit(Version().c_str());
        } else if (word == "--solo-errori" && !inlineValue) {
            options.onlyErrors = true;
        } else if (word == "--intestazione" && !inlineValue) {
            options.header = true;
        } else if (word == "--senza-intestazione" && !inlineValue) {
            options.noHeader = true;
        } else if (word == "--come-finestra" && !inlineValue) {
            if (options.mode != Mode::Iban)
                return UsageError("--come-finestra vale solo per il comando iban");
            options.asWindow = true;
        } else if (word == "--suggerisci" && !inlineValue) {
            if (options.mode != Mode::Iban)
                return UsageError("--suggerisci vale solo per il comando iban");
            options.suggest = true;
        } else if (word == "--iban" && !inlineValue) {
            if (options.mode != Mode::Cin)
                return UsageError("--iban vale solo per il comando cin");
            options.compose = true;
        } else if (word == "--colonna") {
            if (!takeValue() || value.empty())
                return UsageError("--colonna vuole un numero di campo da 1 a 999999 o il nome di una colonna");
            if (HasLetter(value)) {
                // A name: the header says which column it is.
                options.columnName = value;
                options.column = 0;
                options.header = true;
            } else if (!ParseNumber(value, options.column)) {
                return UsageError("--colonna vuole un numero di campo da 1 a 999999 o il nome di una colonna");
            }
        } else if (word == "--mostra") {
            int field = 0;
            if (!takeValue() || value.empty())
                return UsageError("--mostra vuole un numero di campo da 1 a 999999, il nome di una colonna o tutto");
            if (Lower(value) == "tutto" || Lower(value) == "all") {
                options.showAll = true;
            } else if (HasLetter(value)) {
                // A name: the header says which column it is.
                options.shown.push_back(0);
                options.shownNames.push_back(value);
                options.header = true;
            } else if (ParseNumber(value, field)) {
                options.shown.push_back(field);
                options.shownNames.emplace_back();
            } else {
                return UsageError("--mostra vuole un numero di campo da 1 a 999999, il nome di una colonna o tutto");
            }
        } else if (word == "--separatore") {
            if (!takeValue() || !ParseDelimiter(value, options.delimiter))
                return UsageError("--separatore vuole un solo carattere (o \\t), non una virgoletta");
        } else if (word == "--codifica") {
            if (!takeValue() || !ParseEncoding(value, options.encoding))
                return UsageError("--codifica vuole utf-8 o windows-1252");
        } else if (word == "--foglio") {
            if (!takeValue() || value.empty())
                return UsageError("--foglio vuole il nome di un foglio");
            options.sheet = value;
        } else if (word == "--uscita") {
            if (!takeValue() || value.empty())
                return UsageError("--uscita vuole il nome di un file");
            options.output = value;
        } else if (word == "--formato") {
            if (!takeValue() || !ParseFormat(value, options.format))
                return UsageError("--formato vuole tsv, csv, json o xlsx");
            if (options.mode == Mode::Print && options.format != Format::Tsv)
                return UsageError("--formato non vale per stampa, che scrive un elenco da stampare");
        } else {
            return UsageError("opzione sconosciuta '" + std::string(argv[i]) + "'");
        }
    }
    if (options.suggest && options.asWindow)
        return UsageError("--suggerisci usa il registro IBAN, non le regole di --come-finestra");
    if (options.noHeader && options.header) {
        const bool named = !options.columnName.empty()
            || std::any_of(
                options.shownNames.begin(), options.shownNames.end(), [](const auto& n) { return !n.empty(); });
        return UsageError(named
                ? "--senza-intestazione non vale con una colonna data per nome, che vuole l'intestazione"
                : "--intestazione e --senza-intestazione si escludono");
    }
    if (options.showAll && !options.shown.empty())
        return UsageError("--mostra tutto copia già ogni campo: non serve altro --mostra");
    return -1;
}
