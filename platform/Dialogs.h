#pragma once

#include <QString>

#include <functional>
#include <memory>

class QMessageBox;
class QWidget;

namespace Platform {

enum class BoxKind {
    Message, // no icon, one OK
    Error, // error icon, one OK
};

struct BoxRequest {
    BoxKind kind;
    QString title; // always the application title
    QString text; // as it is shown, full stop included
};

// Every box the program shows goes through the presenter, which returns when
// the box is closed. The default one shows a real modal QMessageBox (see
// BuildBox); tests put a recorder in its place. SetBoxPresenter returns the
// presenter it replaces; an empty one brings back the default.
using BoxPresenter = std::function<void(const BoxRequest&)>;
BoxPresenter SetBoxPresenter(BoxPresenter presenter);

// Shows text in a message box titled with the application title.
void ShowMessage(const QString& text);

// Shows message in the error box, with WithFullStop applied.
void ShowErrorBox(const QString& message);

// message with a full stop added when it is not empty and its last character
// has a code above 46 (a letter, digit, "?", ":" ...); otherwise unchanged.
QString WithFullStop(const QString& message);

// The box the default presenter shows for request: title, icon, text, a
// single OK that is both default and escape button, centred on the screen of
// activeWindow (or the primary screen) when shown. Not yet shown.
std::unique_ptr<QMessageBox> BuildBox(const BoxRequest& request, QWidget* activeWindow);

// The system beep, through a seam of its own for the same reason as boxes.
using Beeper = std::function<void()>;
Beeper SetBeeper(Beeper beeper);
void Beep();

} // namespace Platform
