#pragma once

#include <functional>
#include <string>

namespace BkUtils {

// What ShellOpen hands its texts to: the desktop's way of opening a target,
// with the main window as owner. The program installs it at start-up, so
// that this unit needs nothing of the window platform.
using ShellLauncher = std::function<int(
    const std::string& target, const std::string& parameters, const std::string& directory, int showCommand)>;

// Installs launcher; returns the one it replaces. An empty one leaves
// ShellOpen with nothing to call.
ShellLauncher SetShellLauncher(ShellLauncher launcher);

// Hands target (a URL, document or program) to the desktop to open with the
// user's default handler, or to start with parameters in directory; the
// main window is the owner. Texts are single-byte and passed whole, however
// long; no shell interprets them. showCommand is the show code of the call
// (1 = normal). Returns the launcher's result: above 32 when something was
// started, a small error number otherwise (2 when no launcher is installed).
// Never throws.
int ShellOpen(const std::string& target, const std::string& parameters, const std::string& directory, int showCommand);

} // namespace BkUtils
