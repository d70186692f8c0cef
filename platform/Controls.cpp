#include "Controls.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QtMath>

#include <limits>

namespace Platform {

TForm::TForm(QWidget* parent)
    : QWidget(parent)
{
    // The window background is the colour of a button face.
    QPalette pal = palette();
    pal.setColor(QPalette::Window, pal.color(QPalette::Button));
    setPalette(pal);
    setAutoFillBackground(true);
}

TForm::TForm(const QString& fontFamily, int pixelHeight, QWidget* parent)
    : TForm(parent)
{
    SetFontFace(fontFamily, pixelHeight);
}

void TForm::SetCaption(const QString& caption)
{
    setWindowTitle(caption);
}

void TForm::SetClientSize(int width, int height)
{
    resize(width, height);
}

void TForm::SetFontFace(const QString& family, int pixelHeight)
{
    // Resolved here rather than by the font database, which would first look
    // for the design's font, in vain, at every font load.
    QFont f(QFont::substitute(family));
    f.setPixelSize(pixelHeight);
    f.setBold(false);
    f.setItalic(false);
    setFont(f);
}

void TForm::showEvent(QShowEvent* event)
{
    if (!m_shownOnce) {
        m_shownOnce = true;
        if (m_desktopCenter) {
            QRect desktop;
            if (QScreen* primary = QGuiApplication::primaryScreen()) {
                for (QScreen* s : primary->virtualSiblings())
                    desktop = desktop.united(s->geometry());
            }
            if (desktop.isValid()) {
                const QPoint topLeft = desktop.center() - QPoint(width() / 2, height() / 2);
                move(std::max(topLeft.x(), desktop.left()), std::max(topLeft.y(), desktop.top()));
            }
        }
        if (m_activeControl)
            m_activeControl->setFocus(Qt::OtherFocusReason);
    }
    QWidget::showEvent(event);
}

void SetBounds(QWidget* control, int left, int top, int width, int height)
{
    control->setGeometry(left, top, width, height);
}

void SetHint(QWidget* control, const QString& hint)
{
    control->setToolTip(hint);
    control->setAccessibleDescription(hint);
}

TLabel::TLabel(QWidget* parent)
    : QLabel(parent)
{
    setFocusPolicy(Qt::NoFocus);
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setMargin(0);
    setIndent(0);
    AutoSize();
}

void TLabel::SetCaption(const QString& caption)
{
    setText(caption);
    AutoSize();
}

void TLabel::SetLinkStyle(int pixelHeight)
{
    QFont f = font();
    f.setPixelSize(pixelHeight);
    f.setUnderline(true);
    setFont(f);
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, Qt::blue);
    setPalette(pal);
}

void TLabel::SetBold(int pixelHeight)
{
    QFont f = font();
    f.setPixelSize(pixelHeight);
    f.setBold(true);
    setFont(f);
}

void TLabel::AutoSize()
{
    // An empty caption is measured as one space, so an empty label keeps a
    // line's height and a sliver of width instead of vanishing.
    // Rounded up, not to the nearest pixel: on a scaled screen the glyphs are
    // placed at fractions of a pixel and a rounded-down size clips the last
    // device pixel of a descender or an underline.
    const QFontMetricsF fm(font(), this);
    const QString measured = text().isEmpty() ? QStringLiteral(" ") : text();
    resize(qCeil(fm.horizontalAdvance(measured)), qCeil(fm.lineSpacing()));
}

void TLabel::changeEvent(QEvent* event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        AutoSize();
}

void TLabel::mousePressEvent(QMouseEvent* event)
{
    m_pressed = event->button() == Qt::LeftButton;
    QLabel::mousePressEvent(event);
    // Keep the press, so that the window behind does not treat it as its own.
    event->accept();
}

void TLabel::mouseReleaseEvent(QMouseEvent* event)
{
    const bool click = m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    m_pressed = false;
    QLabel::mouseReleaseEvent(event);
    if (click)
        emit clicked();
}

TButton::TButton(const QString& caption, QWidget* parent)
    : QPushButton(caption, parent)
{
    setAutoDefault(true);
}

TEdit::TEdit(QWidget* parent)
    : QLineEdit(parent)
{
    // QLineEdit stops at 32767 characters by default; this edit takes any text.
    setMaxLength(std::numeric_limits<int>::max());
}

} // namespace Platform
