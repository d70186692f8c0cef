#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace Platform {

// What a shell call asks for.
struct ShellRequest {
    QWidget* owner;
    QString target;
    QString parameters;
    QString directory;
    int showCommand;
};

// Shell call results below 33 are errors, as on the platform the program
// was written for.
constexpr int ShellErrorFileNotFound = 2;
constexpr int ShellErrorNoAssociation = 31;
constexpr int ShellSuccess = 42;

// Opens target with the user's default handler, or starts it when it is a
// program:
// - a URL (a scheme of two or more letters and ":", e.g. https:, mailto:)
//   or an existing file that is not a program goes to xdg-open, or to Qt's
//   desktop services when xdg-open is missing;
// - an executable file is started with parameters split into arguments as a
//   command line is (quotes group, nothing is expanded) in directory, or in
//   the current folder when directory is empty or blank.
// Each text is passed whole as one argument of its own; no shell ever
// interprets it. showCommand is accepted for its callers and not used: the
// desktop decides how a new window shows.
// Returns ShellSuccess (> 32) when the handler or program was started,
// otherwise ShellErrorFileNotFound or ShellErrorNoAssociation.
int ShellExecute(const ShellRequest& request);

// The handler above is the default; tests put a recorder in its place.
// Returns the handler it replaces; an empty one brings back the default.
using ShellHandler = std::function<int(const ShellRequest&)>;
ShellHandler SetShellHandler(ShellHandler handler);

// The default handler itself, bypassing any installed one.
int OpenWithDesktop(const ShellRequest& request);

} // namespace Platform
