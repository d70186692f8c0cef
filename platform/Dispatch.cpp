#include "Dispatch.h"

#include "Dialogs.h"
#include "Exceptions.h"

#include <QDebug>

namespace Platform {

void Dispatch(const std::function<void()>& handler) noexcept
{
    // Showing the box may itself fail (out of memory, a throwing presenter in
    // a test); whatever happens, the event loop must not see an exception.
    try {
        try {
            handler();
        } catch (const Exception& error) {
            ShowErrorBox(error.Message());
        } catch (const std::exception& error) {
            ShowErrorBox(QString::fromLocal8Bit(error.what()));
        } catch (...) {
            ShowErrorBox(QStringLiteral("Unknown error"));
        }
    } catch (...) {
        qCritical("An error could not be shown");
    }
}

} // namespace Platform
