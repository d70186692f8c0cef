#pragma once

#include <QTest>
#include <QWidget>
#include <QWindow>

// Input as a person gives it: clicks and keys go through the top-level
// window, so Qt routes them (focus, grabs, shortcuts) as it does real ones.
namespace UiDriver {

inline void ClickOn(QWidget* widget)
{
    QTest::mouseClick(
        widget->window()->windowHandle(), Qt::LeftButton, {}, widget->mapTo(widget->window(), widget->rect().center()));
}

inline void Press(QWidget* window, Qt::Key key, Qt::KeyboardModifiers modifiers = {})
{
    QTest::keyClick(window->windowHandle(), key, modifiers);
}

// ASCII keys only, one click each.
inline void Type(QWidget* window, const QString& keys)
{
    for (const QChar c : keys)
        QTest::keyClick(window->windowHandle(), c.toLatin1());
}

// Any text into widget, one key event per character.
inline void TypeText(QWidget* widget, const QString& text)
{
    for (const char32_t c : text.toUcs4())
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString::fromUcs4(&c, 1), {});
}

} // namespace UiDriver
