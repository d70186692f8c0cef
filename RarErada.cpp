#include "Application.h"
#include "UFrmProva.h"

int main(int argc, char* argv[])
{
    Platform::TApplication application(argc, argv);
    application.Initialize();
    application.SetDesktopEntry(QStringLiteral(RARERADA_APP_ID));
    application.CreateForm(Form1);
    return application.Run();
}
