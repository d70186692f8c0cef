#pragma once

#include <string>

namespace BkUtils {

// Hands target (a URL, document or program) to the desktop to open with the
// user's default handler, or to start with parameters in directory; the
// main window is the owner. Texts are single-byte and passed whole, however
// long; no shell interprets them. showCommand is the show code of the call
// (1 = normal). Returns the shell call's result: above 32 when something was
// started, a small error number otherwise. Never throws.
int ShellOpen(const std::string& target, const std::string& parameters, const std::string& directory, int showCommand);

} // namespace BkUtils
