#pragma once

#include <QLineEdit>

namespace Platform {

// A single-line edit with an edit mask of the form "MASK;SAVE;BLANK", for
// example "00000;1;_": five positions that each take one digit and must all
// be filled, shown as "_" while empty.
//
// Mask characters: "0" a digit that must be given, "9" a digit that may be
// left empty; any other character stands for itself.
//
// - Keys the mask refuses are dropped with a beep; paste keeps what fits.
// - Text() always has the mask's full layout: one character per position, a
//   space for an empty one.
// - The field is "edited" from the first change the user makes (typing,
//   deleting, cutting, pasting, undo) until Escape is pressed in it.
// - While it is edited and a required position is empty, the focus cannot
//   move from it to another control of its window (Tab, Shift+Tab, a click,
//   a call of setFocus): it stays, the caret goes to the first empty
//   position, a beep sounds and EDBEditError "Invalid input value.  Use
//   escape key to abandon changes" is shown through the error box. Enter does
//   the same. A mouse press that tried to take the focus is dropped, so a
//   push button clicked that way does not fire. Leaving for another window
//   (activation, a popup) runs no check.
// - Escape in an edited field restores the text it had when it last got the
//   focus from another control, ends the edited state and is not passed on.
class TMaskEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TMaskEdit(QWidget* parent = nullptr);

    void SetEditMask(const QString& editMask);
    QString EditMask() const { return m_editMask; }

    // The most characters Text() can have: the number of mask positions.
    int MaxLength() const { return static_cast<int>(m_kinds.size()); }

    QString Text() const;
    // Puts text into the positions one by one; characters a position does not
    // take leave it empty. Not a user change.
    void SetText(const QString& text);

    bool Modified() const { return m_modified; }

    // Throws EDBEditError when Modified() and a required position is empty,
    // after putting the caret on the first such position.
    void ValidateEdit();

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // A click past the last filled position puts the caret on the first
    // empty one, so that what is typed next always fills the field.
    void mousePressEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class Kind { RequiredDigit, OptionalDigit, Literal };

    bool Accepts(qsizetype position, QChar c) const;
    // The first position that shows a blank, of those that must be filled
    // (requiredOnly) or of all that take a character; -1 when there is none.
    qsizetype FirstBlank(bool requiredOnly) const;
    // Shows the refusal: caret, beep, error box.
    void Refuse();
    void SwallowMouseClick();
    void StopSwallowing();

    QString m_editMask;
    QList<Kind> m_kinds;
    QString m_literals;
    QChar m_blank = u'_';
    QString m_enterText;
    bool m_modified = false;
    bool m_refocusing = false;
    bool m_swallowingClick = false;
};

} // namespace Platform
