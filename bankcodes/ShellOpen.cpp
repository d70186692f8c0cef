#include "ShellOpen.h"

#include <utility>

namespace BkUtils {
namespace {

// The shell's "file not found", the answer when nothing can open anything.
constexpr int NothingToOpenWith = 2;

ShellLauncher& Launcher()
{
    static ShellLauncher launcher;
    return launcher;
}

} // namespace

ShellLauncher SetShellLauncher(ShellLauncher launcher)
{
    return std::exchange(Launcher(), std::move(launcher));
}

int ShellOpen(const std::string& target, const std::string& parameters, const std::string& directory, int showCommand)
{
    const ShellLauncher& launcher = Launcher();
    return launcher ? launcher(target, parameters, directory, showCommand) : NothingToOpenWith;
}

} // namespace BkUtils
