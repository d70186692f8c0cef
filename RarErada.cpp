#include "Application.h"
#include "ShellLauncher.h"
#include "UFrmProva.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QStringList>

#include <cstdio>

namespace {

const char* const HelpText = R"(Uso: RarErada [--help] [--version]
Apre la finestra di RarErada: il calcolo del CIN da ABI, CAB e conto, il
controllo di un BBAN italiano e di un IBAN.

Opzioni:
  -h, --help           mostra questo aiuto ed esce
  --version            mostra la versione ed esce

Per controllare interi elenchi c'è rarerada-check (man rarerada-check).
)";

// Writes text to standard output: 0, or 2 when it did not all get there.
int Write(const char* text)
{
    return std::fputs(text, stdout) < 0 || std::fflush(stdout) != 0 ? 2 : 0;
}

// --help and --version, answered before any window is made, and so without
// a graphical session too: the exit status, or -1 when the window is to
// open. Qt's own options (-platform, -style and the rest) stay the window's.
int AnswerCommandLine(int argc, char* argv[])
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    QCommandLineParser parser;
    const QCommandLineOption help(QStringList {QStringLiteral("h"), QStringLiteral("help")});
    const QCommandLineOption version(QStringLiteral("version"));
    parser.addOption(help);
    parser.addOption(version);
    parser.parse(arguments); // what it does not know is left to Qt
    if (parser.isSet(help))
        return Write(HelpText);
    if (parser.isSet(version))
        return Write("RarErada " RARERADA_VERSION "\n");
    return -1;
}

} // namespace

int main(int argc, char* argv[])
{
    if (const int status = AnswerCommandLine(argc, argv); status >= 0)
        return status;
    Platform::TApplication application(argc, argv);
    application.Initialize();
    InstallShellLauncher();
    application.SetDesktopEntry(QStringLiteral(RARERADA_APP_ID));
    application.CreateForm(Form1);
    return application.Run();
}
