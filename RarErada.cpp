#include "Application.h"
#include "UFrmProva.h"

int main(int argc, char* argv[])
{
    Platform::TApplication application(argc, argv);
    application.Initialize();
    application.CreateForm(Form1);
    return application.Run();
}
