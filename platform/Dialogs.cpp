#include "Dialogs.h"

#include "Application.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QShowEvent>

namespace Platform {
namespace {

// A message box placed in the middle of its screen rather than over its
// parent: the boxes belong to the program, not to one control.
class ScreenCentredBox : public QMessageBox {
public:
    using QMessageBox::QMessageBox;

    void setTargetScreen(QScreen* screen) { m_screen = screen; }

protected:
    void showEvent(QShowEvent* event) override
    {
        // QMessageBox sizes itself to its text here; move only after that.
        QMessageBox::showEvent(event);
        QScreen* screen = m_screen ? m_screen.data() : QGuiApplication::primaryScreen();
        if (!screen)
            return;
        QRect frame = frameGeometry();
        frame.moveCenter(screen->geometry().center());
        move(frame.topLeft());
    }

private:
    QPointer<QScreen> m_screen;
};

void ShowRealBox(const BoxRequest& request)
{
    QWidget* active = QApplication::activeWindow();
    const std::unique_ptr<QMessageBox> box = BuildBox(request, active);
    box->exec();
}

BoxPresenter& Presenter()
{
    static BoxPresenter presenter;
    return presenter;
}

Beeper& CurrentBeeper()
{
    static Beeper beeper;
    return beeper;
}

} // namespace

BoxPresenter SetBoxPresenter(BoxPresenter presenter)
{
    return std::exchange(Presenter(), std::move(presenter));
}

static void Present(BoxKind kind, const QString& text)
{
    const BoxRequest request {kind, ApplicationTitle(), text};
    if (Presenter())
        Presenter()(request);
    else
        ShowRealBox(request);
}

void ShowMessage(const QString& text)
{
    Present(BoxKind::Message, text);
}

void ShowErrorBox(const QString& message)
{
    Present(BoxKind::Error, WithFullStop(message));
}

QString WithFullStop(const QString& message)
{
    if (!message.isEmpty() && message.back().unicode() > u'.')
        return message + u'.';
    return message;
}

std::unique_ptr<QMessageBox> BuildBox(const BoxRequest& request, QWidget* activeWindow)
{
    // Parented to the active window so that the window manager keeps it on
    // top of the program; placed by ScreenCentredBox itself.
    auto box = std::make_unique<ScreenCentredBox>(activeWindow);
    box->setWindowTitle(request.title);
    box->setText(request.text);
    box->setTextFormat(Qt::PlainText);
    box->setIcon(request.kind == BoxKind::Error ? QMessageBox::Critical : QMessageBox::NoIcon);
    box->setStandardButtons(QMessageBox::Ok);
    box->setDefaultButton(QMessageBox::Ok);
    box->setEscapeButton(QMessageBox::Ok);
    box->setWindowModality(Qt::ApplicationModal);
    box->setTargetScreen(activeWindow ? activeWindow->screen() : QGuiApplication::primaryScreen());
    return box;
}

Beeper SetBeeper(Beeper beeper)
{
    return std::exchange(CurrentBeeper(), std::move(beeper));
}

void Beep()
{
    if (CurrentBeeper())
        CurrentBeeper()();
    else
        QApplication::beep();
}

} // namespace Platform
