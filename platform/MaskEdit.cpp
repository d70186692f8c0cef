#include "MaskEdit.h"

#include "Dialogs.h"
#include "Dispatch.h"
#include "Exceptions.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>

namespace Platform {

namespace {

// Focus that comes from or goes to another window (a box, a popup, another
// program) rather than another control of this one.
bool CrossesWindows(Qt::FocusReason reason)
{
    return reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason || reason == Qt::MenuBarFocusReason;
}

} // namespace

TMaskEdit::TMaskEdit(QWidget* parent)
    : QLineEdit(parent)
{
    connect(this, &QLineEdit::textEdited, this, [this] { m_modified = true; });
}

void TMaskEdit::SetEditMask(const QString& editMask)
{
    m_editMask = editMask;
    const QStringList parts = editMask.split(u';');
    if (parts.size() > 2 && !parts[2].isEmpty())
        m_blank = parts[2][0];

    // Qt's mask letters for digits are the other way round: its "9" is
    // required and its "0" optional.
    m_kinds.clear();
    m_literals.clear();
    QString qtMask;
    for (const QChar c : parts.value(0)) {
        if (c == u'0') {
            m_kinds.append(Kind::RequiredDigit);
            qtMask += u'9';
        } else if (c == u'9') {
            m_kinds.append(Kind::OptionalDigit);
            qtMask += u'0';
        } else {
            m_kinds.append(Kind::Literal);
            qtMask += u'\\';
            qtMask += c;
        }
        m_literals += c;
    }
    setInputMask(qtMask + u';' + m_blank);
    m_enterText = Text();
}

QString TMaskEdit::Text() const
{
    QString shown = displayText();
    for (qsizetype i = 0; i < shown.size() && i < m_kinds.size(); ++i) {
        if (m_kinds[i] != Kind::Literal && shown[i] == m_blank)
            shown[i] = u' ';
    }
    return shown;
}

void TMaskEdit::SetText(const QString& text)
{
    // QLineEdit::setText packs the digits to the left; positions matter here.
    QSignalBlocker noEditSignal(this);
    clear();
    for (qsizetype i = 0; i < text.size() && i < m_kinds.size(); ++i) {
        if (m_kinds[i] != Kind::Literal && Accepts(i, text[i])) {
            setCursorPosition(static_cast<int>(i));
            insert(QString(text[i]));
        }
    }
    setCursorPosition(0);
    noEditSignal.unblock();
    emit textChanged(QLineEdit::text());
}

bool TMaskEdit::Accepts(qsizetype position, QChar c) const
{
    if (position < 0 || position >= m_kinds.size())
        return false;
    switch (m_kinds[position]) {
    case Kind::RequiredDigit:
    case Kind::OptionalDigit:
        return c >= u'0' && c <= u'9';
    case Kind::Literal:
        return c == m_literals[position];
    }
    return false;
}

qsizetype TMaskEdit::FirstBlank(bool requiredOnly) const
{
    const QString shown = displayText();
    for (qsizetype i = 0; i < m_kinds.size(); ++i) {
        const bool counts = requiredOnly ? m_kinds[i] == Kind::RequiredDigit : m_kinds[i] != Kind::Literal;
        if (counts && (i >= shown.size() || shown[i] == m_blank))
            return i;
    }
    return -1;
}

void TMaskEdit::mousePressEvent(QMouseEvent* event)
{
    QLineEdit::mousePressEvent(event);
    // Qt puts the caret where the click was, even after the blanks, where
    // digits typed fill nothing and the field, left incomplete, cannot be
    // left: the first empty position is where the user meant to type.
    if (event->button() != Qt::LeftButton || hasSelectedText())
        return;
    const qsizetype empty = FirstBlank(false);
    if (empty >= 0 && cursorPosition() > empty)
        setCursorPosition(static_cast<int>(empty));
}

void TMaskEdit::ValidateEdit()
{
    if (!m_modified)
        return;
    const qsizetype missing = FirstBlank(true);
    if (missing < 0)
        return;
    deselect();
    setCursorPosition(static_cast<int>(missing));
    throw EDBEditError(QStringLiteral("Invalid input value.  Use escape key to abandon changes"));
}

void TMaskEdit::Refuse()
{
    Dispatch([this] {
        try {
            ValidateEdit();
        } catch (const EDBEditError&) {
            Beep();
            throw;
        }
    });
    // A release that came while the box was open never reached the window;
    // the next click is the user's own.
    StopSwallowing();
}

bool TMaskEdit::focusNextPrevChild(bool next)
{
    if (m_modified && FirstBlank(true) >= 0) {
        Refuse();
        return true;
    }
    return QLineEdit::focusNextPrevChild(next);
}

bool TMaskEdit::event(QEvent* event)
{
    // Escape belongs to an edited field before any shortcut of the window.
    if (event->type() == QEvent::ShortcutOverride && m_modified
        && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        event->accept();
        return true;
    }
    return QLineEdit::event(event);
}

void TMaskEdit::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    if (key == Qt::Key_Escape && m_modified) {
        SetText(m_enterText);
        m_modified = false;
        event->accept();
        return;
    }
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        if (m_modified && FirstBlank(true) >= 0) {
            Refuse();
            event->accept();
            return;
        }
    }

    const Qt::KeyboardModifiers commandKeys = Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
    const QString typed = event->text();
    if (!typed.isEmpty() && typed[0].isPrint() && !(event->modifiers() & commandKeys)) {
        for (const QChar c : typed) {
            if (!(c >= u'0' && c <= u'9')) {
                Beep();
                event->accept();
                return;
            }
        }
    }
    QLineEdit::keyPressEvent(event);
}

void TMaskEdit::focusInEvent(QFocusEvent* event)
{
    // Coming back from a box or another program is not entering the field
    // anew: an edited field keeps the text Escape goes back to.
    const Qt::FocusReason reason = event->reason();
    if (!m_refocusing && !(CrossesWindows(reason) && m_modified))
        m_enterText = Text();
    QLineEdit::focusInEvent(event);
}

void TMaskEdit::focusOutEvent(QFocusEvent* event)
{
    const Qt::FocusReason reason = event->reason();
    QWidget* next = QApplication::focusWidget();
    const bool withinWindow = next && next != this && next->window() == window();
    QLineEdit::focusOutEvent(event);

    if (CrossesWindows(reason) || !withinWindow || !window()->isVisible() || !m_modified || FirstBlank(true) < 0)
        return;

    // Qt has already moved the focus; take it straight back before the other
    // control sees its focus-in, so the move never shows.
    m_refocusing = true;
    setFocus(Qt::OtherFocusReason);
    m_refocusing = false;
    if (reason == Qt::MouseFocusReason)
        SwallowMouseClick();
    // The box is modal: show it once the event that moved the focus is done
    // with, not from inside Qt's focus change.
    QMetaObject::invokeMethod(
        this, [this] { Refuse(); }, Qt::QueuedConnection);
}

void TMaskEdit::SwallowMouseClick()
{
    // The press that moved the focus is on its way to the control clicked;
    // drop it and its release, so a button clicked this way does not fire.
    if (!m_swallowingClick) {
        m_swallowingClick = true;
        qApp->installEventFilter(this);
    }
}

void TMaskEdit::StopSwallowing()
{
    if (m_swallowingClick) {
        m_swallowingClick = false;
        qApp->removeEventFilter(this);
    }
}

bool TMaskEdit::eventFilter(QObject* watched, QEvent* event)
{
    const auto inThisWindow
        = [this, watched] { return watched->isWidgetType() && static_cast<QWidget*>(watched)->window() == window(); };
    if (m_swallowingClick) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            if (inThisWindow())
                return true;
            break;
        case QEvent::MouseButtonRelease:
            if (inThisWindow()) {
                StopSwallowing();
                return true;
            }
            break;
        default:
            break;
        }
    }
    return QLineEdit::eventFilter(watched, event);
}

} // namespace Platform
