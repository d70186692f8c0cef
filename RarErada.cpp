#include "Application.h"
#include "ShellLauncher.h"
#include "UFrmProva.h"

int main(int argc, char* argv[])
{
    Platform::TApplication application(argc, argv);
    application.Initialize();
    InstallShellLauncher();
    application.SetDesktopEntry(QStringLiteral(RARERADA_APP_ID));
    application.CreateForm(Form1);
    return application.Run();
}
