#include "ShellOpen.h"

#include "Application.h"
#include "Shell.h"
#include "SysUtils.h"

namespace BkUtils {

int ShellOpen(const std::string& target, const std::string& parameters, const std::string& directory, int showCommand)
{
    return Platform::ShellExecute({Platform::MainWindow(), Platform::FromAnsi(target), Platform::FromAnsi(parameters),
        Platform::FromAnsi(directory), showCommand});
}

} // namespace BkUtils
