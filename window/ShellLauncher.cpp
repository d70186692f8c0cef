#include "ShellLauncher.h"

#include "Application.h"
#include "Shell.h"
#include "ShellOpen.h"
#include "SysUtils.h"

void InstallShellLauncher()
{
    BkUtils::SetShellLauncher(
        [](const std::string& target, const std::string& parameters, const std::string& directory, int showCommand) {
            return Platform::ShellExecute({Platform::MainWindow(), Platform::FromAnsi(target),
                Platform::FromAnsi(parameters), Platform::FromAnsi(directory), showCommand});
        });
}
