#pragma once

#include <QObject>

#include <functional>

namespace Platform {

// Runs handler. An error it raises is shown in the error box (Exception's
// message, or the text of any other std::exception) and the rest of the
// handler is skipped; nothing is ever thrown out of Dispatch, so no exception
// reaches Qt's event loop.
void Dispatch(const std::function<void()>& handler) noexcept;

// Connects signal of sender to handler, run through Dispatch with sender as
// its argument, in the context of receiver.
template <typename Sender, typename Signal, typename Receiver, typename Handler>
QMetaObject::Connection OnEvent(Sender* sender, Signal signal, Receiver* receiver, Handler handler)
{
    return QObject::connect(
        sender, signal, receiver, [sender, receiver, handler] { Dispatch([&] { (receiver->*handler)(sender); }); });
}

} // namespace Platform
