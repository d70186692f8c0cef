#include "Shell.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QUrl>

namespace Platform {
namespace {

ShellHandler& Handler()
{
    static ShellHandler handler;
    return handler;
}

bool IsUrl(const QString& target)
{
    // Two letters at least, so that a drive letter is no scheme.
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]+:"));
    return scheme.match(target).hasMatch();
}

int OpenWithDefaultHandler(const QString& what)
{
    const QString xdgOpen = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (!xdgOpen.isEmpty())
        return QProcess::startDetached(xdgOpen, {what}) ? ShellSuccess : ShellErrorNoAssociation;
    const QUrl url = IsUrl(what) ? QUrl(what, QUrl::TolerantMode) : QUrl::fromLocalFile(what);
    return QDesktopServices::openUrl(url) ? ShellSuccess : ShellErrorNoAssociation;
}

} // namespace

int OpenWithDesktop(const ShellRequest& request)
{
    const QString& target = request.target;
    if (target.isEmpty())
        return ShellErrorFileNotFound;
    if (IsUrl(target))
        return OpenWithDefaultHandler(target);

    const QFileInfo file(target);
    if (!file.exists())
        return ShellErrorFileNotFound;
    if (file.isFile() && file.isExecutable()) {
        const QString directory = request.directory.trimmed().isEmpty() ? QDir::currentPath() : request.directory;
        return QProcess::startDetached(file.absoluteFilePath(), QProcess::splitCommand(request.parameters), directory)
            ? ShellSuccess
            : ShellErrorFileNotFound;
    }
    // An absolute path, so that a name starting with "-" is no option.
    return OpenWithDefaultHandler(file.absoluteFilePath());
}

ShellHandler SetShellHandler(ShellHandler handler)
{
    return std::exchange(Handler(), std::move(handler));
}

int ShellExecute(const ShellRequest& request)
{
    return Handler() ? Handler()(request) : OpenWithDesktop(request);
}

} // namespace Platform
