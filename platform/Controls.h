#pragma once

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

namespace Platform {

// A top-level window laid out in fixed 96-dpi logical pixels: controls keep
// their place and size whatever the window's size, and a window made smaller
// than its content cuts them off.
class TForm : public QWidget {
    Q_OBJECT
public:
    explicit TForm(QWidget* parent = nullptr);
    // A form whose font (as SetFontFace) is set before any control is made,
    // so that the controls are measured with it from the start.
    TForm(const QString& fontFamily, int pixelHeight, QWidget* parent = nullptr);

    // The title bar text, exactly as given.
    void SetCaption(const QString& caption);
    QString Caption() const { return windowTitle(); }

    void SetClientSize(int width, int height);

    // The font of the given family (after the substitutions of
    // MapDesignFonts) and pixel height, used by every control that does not
    // set its own.
    void SetFontFace(const QString& family, int pixelHeight);

    // The control that gets the focus when the window opens.
    void SetActiveControl(QWidget* control) { m_activeControl = control; }

    // When true (the default), the first showing puts the window in the middle
    // of the desktop spanning all screens, never beyond its top-left corner.
    void SetDesktopCenter(bool centre) { m_desktopCenter = centre; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* m_activeControl = nullptr;
    bool m_desktopCenter = true;
    bool m_shownOnce = false;
};

// Sets the place and size of control in its parent's logical pixels.
void SetBounds(QWidget* control, int left, int top, int width, int height);

// The hint shown when the pointer rests on control; screen readers read it
// as the control's description.
void SetHint(QWidget* control, const QString& hint);

// A static text that sizes itself to its caption, from its top-left corner.
// It takes no focus; a left click on it emits clicked().
class TLabel : public QLabel {
    Q_OBJECT
public:
    explicit TLabel(QWidget* parent);

    void SetCaption(const QString& caption);
    QString Caption() const { return text(); }

    // Blue, underlined text like a link (the pointer does not change).
    void SetLinkStyle(int pixelHeight);
    // Bold text of the given pixel height.
    void SetBold(int pixelHeight);

signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void AutoSize();
    bool m_pressed = false;
};

// A push button; Enter or Space on it clicks it, as on the platform the
// window was designed for.
class TButton : public QPushButton {
    Q_OBJECT
public:
    TButton(const QString& caption, QWidget* parent);
};

// A single-line edit without limit or mask.
class TEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TEdit(QWidget* parent);
    QString Text() const { return text(); }
};

} // namespace Platform
