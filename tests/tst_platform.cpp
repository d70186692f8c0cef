#include "Application.h"
#include "Controls.h"
#include "Dialogs.h"
#include "Dispatch.h"
#include "Exceptions.h"
#include "MaskEdit.h"
#include "Recorders.h"
#include "Shell.h"
#include "SysUtils.h"

#include <QApplication>
#include <QClipboard>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "UiDriver.h"
#include <QVBoxLayout>

#include <climits>
#include <memory>

using namespace Platform;
using namespace UiDriver;

Q_DECLARE_METATYPE(Qt::Key)

namespace {

// How a test leaves a field.
enum class Leave { Tab, Backtab, Enter, ClickButton, ClickEdit, ProgramFocus };

// Counts the focus-in events a widget receives.
class FocusIns : public QObject {
public:
    explicit FocusIns(QWidget* widget) { widget->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::FocusIn)
            ++count;
        return false;
    }
};

const QString InvalidInput = QStringLiteral("Invalid input value.  Use escape key to abandon changes.");

// A window holding a code field and the kinds of control it can be left for.
struct MaskWindow {
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    TMaskEdit* code = new TMaskEdit(window.get());
    TEdit* other = new TEdit(window.get());
    TButton* button = new TButton(QStringLiteral("Vai"), window.get());
    TLabel* label = new TLabel(window.get());

    MaskWindow()
    {
        code->SetEditMask(QStringLiteral("00000;1;_"));
        label->SetCaption(QStringLiteral("collegamento"));
        SetBounds(code, 10, 10, 121, 21);
        SetBounds(other, 10, 40, 121, 21);
        SetBounds(button, 10, 70, 75, 25);
        label->move(10, 100);
        window->resize(200, 130);
    }

    // Shows the window, waits until it is active and puts the focus in code.
    bool ShowWithFocusInCode()
    {
        window->show();
        if (!QTest::qWaitForWindowActive(window.get()))
            return false;
        code->setFocus();
        return true;
    }
};

} // namespace

Q_DECLARE_METATYPE(Leave)

class TstPlatform : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void applicationTitle_data();
    void applicationTitle();
    void fullStop_data();
    void fullStop();
    void strToInt_data();
    void strToInt();
    void toAnsiCountsCharacters();

    void dispatcherShowsErrorsAndSkipsTheRest();
    void boxesCarryTheApplicationTitle();
    void realBoxIsBuiltAsDescribed_data();
    void realBoxIsBuiltAsDescribed();

    void maskRefusesKeysWithBeep_data();
    void maskRefusesKeysWithBeep();
    void maskTextKeepsLayout_data();
    void maskTextKeepsLayout();
    void maskPasteKeepsDigits();
    void untouchedFieldLeavesFreely();
    void completedFieldLeavesFreely();
    void clickAnywhereThenTypeFillsTheField_data();
    void clickAnywhereThenTypeFillsTheField();
    void editedIncompleteFieldKeepsFocus_data();
    void editedIncompleteFieldKeepsFocus();
    void labelClickRunsNoCheck();
    void escapeRestoresAndLetsGo();
    void escapeRestoresTextOfLastEntry();
    void escapeIsNotPassedOn();
    void leavingForAnotherWindowRunsNoCheck();

    void shellHandsUrlOverAsOneArgument_data();
    void shellHandsUrlOverAsOneArgument();
    void shellStartsProgramWithoutShell();
    void shellReportsMissingTarget();

private:
    std::unique_ptr<Recorders> m_rec;
};

void TstPlatform::init()
{
    m_rec = std::make_unique<Recorders>();
}

void TstPlatform::cleanup()
{
    m_rec.reset();
}

void TstPlatform::applicationTitle_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("title");
    QTest::newRow("program file") << "RarErada"
                                  << "Rarerada";
    QTest::newRow("with extension") << "RarErada.exe"
                                    << "Rarerada";
    QTest::newRow("in a folder") << "/usr/bin/RarErada"
                                 << "Rarerada";
    QTest::newRow("cut at first full stop") << "a.b.c"
                                            << "a";
    QTest::newRow("first letter keeps its case") << "A.b.c"
                                                 << "A";
    QTest::newRow("all lower case") << "rarerada"
                                    << "rarerada";
    QTest::newRow("accented capitals") << "ÀBÈ"
                                       << "Àbè";
    QTest::newRow("empty") << ""
                           << "";
}

void TstPlatform::applicationTitle()
{
    QFETCH(QString, path);
    QFETCH(QString, title);
    QCOMPARE(ApplicationTitleFor(path), title);
}

void TstPlatform::fullStop_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("shown");
    QTest::newRow("letter") << "abc"
                            << "abc.";
    QTest::newRow("digit") << "9"
                           << "9.";
    QTest::newRow("question mark") << "x?"
                                   << "x?.";
    QTest::newRow("colon") << "x:"
                           << "x:.";
    QTest::newRow("exclamation") << "ok!"
                                 << "ok!";
    QTest::newRow("parenthesis") << "a)"
                                 << "a)";
    QTest::newRow("full stop") << "end."
                               << "end.";
    QTest::newRow("space") << "end "
                           << "end ";
    QTest::newRow("empty") << ""
                           << "";
}

void TstPlatform::fullStop()
{
    QFETCH(QString, message);
    QFETCH(QString, shown);
    QCOMPARE(WithFullStop(message), shown);
    ShowErrorBox(message);
    QCOMPARE(m_rec->boxes.size(), 1);
    QCOMPARE(m_rec->boxes[0], shown);
    QCOMPARE(m_rec->kinds[0], BoxKind::Error);
}

void TstPlatform::strToInt_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("converts");
    QTest::addColumn<int>("value");
    QTest::newRow("leading zeros") << "00123" << true << 123;
    QTest::newRow("leading spaces") << "   45" << true << 45;
    QTest::newRow("plus sign") << "+7" << true << 7;
    QTest::newRow("minus zero") << "-0" << true << 0;
    QTest::newRow("largest") << "2147483647" << true << INT_MAX;
    QTest::newRow("smallest") << "-2147483648" << true << INT_MIN;
    QTest::newRow("one past largest") << "2147483648" << false << 0;
    QTest::newRow("one past smallest") << "-2147483649" << false << 0;
    QTest::newRow("huge") << "99999999999999999999999" << false << 0;
    QTest::newRow("trailing space") << "12 " << false << 0;
    QTest::newRow("all spaces") << "     " << false << 0;
    QTest::newRow("empty") << "" << false << 0;
    QTest::newRow("space between digits") << "1 2" << false << 0;
    QTest::newRow("sign alone") << "+" << false << 0;
    QTest::newRow("space after sign") << "- 5" << false << 0;
    QTest::newRow("hexadecimal") << "0x1A" << false << 0;
    QTest::newRow("tab") << "\t5" << false << 0;
    QTest::newRow("full-width digits") << QString::fromUtf8("\xEF\xBC\x91\xEF\xBC\x92") << false << 0;
}

void TstPlatform::strToInt()
{
    QFETCH(QString, text);
    QFETCH(bool, converts);
    QFETCH(int, value);
    if (converts) {
        QCOMPARE(StrToInt(text), value);
        return;
    }
    try {
        StrToInt(text);
        QFAIL("converted");
    } catch (const EConvertError& error) {
        QCOMPARE(error.Message(), QStringLiteral("'%1' is not a valid integer value").arg(text));
    }
}

void TstPlatform::toAnsiCountsCharacters()
{
    QCOMPARE(ToAnsi(QStringLiteral("abc")), std::string("abc"));
    QCOMPARE(ToAnsi(QString::fromUtf8("è")), std::string("\xE8"));
    // A character outside the BMP is one character, not two.
    QCOMPARE(ToAnsi(QString::fromUtf8("a\xF0\x9F\x98\x80"
                                      "b")),
        std::string("a?b"));
    QCOMPARE(FromAnsi(std::string("\xE8")), QString::fromUtf8("è"));
}

void TstPlatform::dispatcherShowsErrorsAndSkipsTheRest()
{
    bool before = false, after = false;
    Dispatch([&] {
        before = true;
        StrToInt(QStringLiteral("x")); // throws EConvertError
        after = true;
    });
    Dispatch([] { throw std::runtime_error("disk full"); });
    Dispatch([] { throw 42; });
    SetBoxPresenter([](const BoxRequest&) { throw std::runtime_error("presenter failed"); });
    Dispatch([] { throw Exception(QStringLiteral("nobody sees this")); });

    QVERIFY(before);
    QVERIFY(!after);
    QCOMPARE(m_rec->boxes.size(), 3);
    QCOMPARE(m_rec->boxes[0], QStringLiteral("'x' is not a valid integer value."));
    QCOMPARE(m_rec->boxes[1], QStringLiteral("disk full."));
    QCOMPARE(m_rec->kinds[2], BoxKind::Error);
}

void TstPlatform::boxesCarryTheApplicationTitle()
{
    ShowMessage(QStringLiteral("Corretto!!!"));
    QCOMPARE(m_rec->boxes.size(), 1);
    QCOMPARE(m_rec->kinds[0], BoxKind::Message);
    QCOMPARE(m_rec->boxes[0], QStringLiteral("Corretto!!!"));
    QCOMPARE(m_rec->requests[0].title, QStringLiteral("tst_platform"));
}

void TstPlatform::realBoxIsBuiltAsDescribed_data()
{
    QTest::addColumn<BoxKind>("kind");
    QTest::addColumn<QMessageBox::Icon>("icon");
    QTest::newRow("message") << BoxKind::Message << QMessageBox::NoIcon;
    QTest::newRow("error") << BoxKind::Error << QMessageBox::Critical;
}

void TstPlatform::realBoxIsBuiltAsDescribed()
{
    QFETCH(BoxKind, kind);
    QFETCH(QMessageBox::Icon, icon);
    QWidget owner;
    owner.setGeometry(0, 0, 100, 100);
    owner.show();
    const auto box = BuildBox({kind, QStringLiteral("Rarerada"), QStringLiteral("Errore!!!")}, &owner);
    QCOMPARE(box->windowTitle(), QStringLiteral("Rarerada"));
    QCOMPARE(box->text(), QStringLiteral("Errore!!!"));
    QCOMPARE(box->icon(), icon);
    QCOMPARE(box->buttons().size(), 1);
    QCOMPARE(box->standardButtons(), QMessageBox::Ok);
    QCOMPARE(box->defaultButton(), box->button(QMessageBox::Ok));
    QCOMPARE(box->escapeButton(), box->button(QMessageBox::Ok));
    QCOMPARE(box->windowModality(), Qt::ApplicationModal);

    box->show();
    QVERIFY(QTest::qWaitForWindowExposed(box.get()));
    const QPoint centre = owner.screen()->geometry().center();
    QVERIFY2(
        (box->frameGeometry().center() - centre).manhattanLength() <= 2, "the box is not in the middle of the screen");
    // Escape closes it through its one button.
    QSignalSpy closed(box.get(), &QDialog::finished);
    QTest::keyClick(box.get(), Qt::Key_Escape);
    QCOMPARE(closed.size(), 1);
}

void TstPlatform::maskRefusesKeysWithBeep_data()
{
    QTest::addColumn<QString>("key");
    QTest::newRow("letter") << "a";
    QTest::newRow("capital") << "Z";
    QTest::newRow("space") << " ";
    QTest::newRow("minus") << "-";
    QTest::newRow("accented") << QString::fromUtf8("è");
}

void TstPlatform::maskRefusesKeysWithBeep()
{
    QFETCH(QString, key);
    MaskWindow w;
    QVERIFY(w.ShowWithFocusInCode());
    QTest::sendKeyEvent(QTest::Click, w.code, Qt::Key_unknown, key, {});
    QCOMPARE(m_rec->beeps, 1);
    QCOMPARE(w.code->Text(), QStringLiteral("     "));
    QCOMPARE(w.code->displayText(), QStringLiteral("_____"));
    QVERIFY(!w.code->Modified());
}

void TstPlatform::maskTextKeepsLayout_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("backspaces");
    QTest::addColumn<QString>("text");
    QTest::newRow("untouched") << 0 << "" << 0 << "     ";
    QTest::newRow("first two") << 0 << "12" << 0 << "12   ";
    QTest::newRow("last two") << 3 << "45" << 0 << "   45";
    QTest::newRow("all five") << 0 << "12345" << 0 << "12345";
    QTest::newRow("sixth digit ignored") << 0 << "123456" << 0 << "12345";
    QTest::newRow("backspace empties a position") << 0 << "123" << 2 << "1    ";
}

void TstPlatform::maskTextKeepsLayout()
{
    QFETCH(int, start);
    QFETCH(QString, typed);
    QFETCH(int, backspaces);
    QFETCH(QString, text);
    MaskWindow w;
    QVERIFY(w.ShowWithFocusInCode());
    w.code->setCursorPosition(start);
    Type(w.window.get(), typed);
    for (int i = 0; i < backspaces; ++i)
        Press(w.window.get(), Qt::Key_Backspace);
    QCOMPARE(w.code->Text(), text);
    QCOMPARE(w.code->Text().size(), 5);
    QCOMPARE(w.code->MaxLength(), 5);
    QCOMPARE(w.code->Modified(), !typed.isEmpty());
    QCOMPARE(m_rec->beeps, 0);
}

void TstPlatform::maskPasteKeepsDigits()
{
    MaskWindow w;
    QVERIFY(w.ShowWithFocusInCode());
    QGuiApplication::clipboard()->setText(QStringLiteral("4x5 6"));
    Press(w.window.get(), Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(w.code->Text(), QStringLiteral("456  "));
    QVERIFY(w.code->Modified());
}

void TstPlatform::untouchedFieldLeavesFreely()
{
    MaskWindow w;
    QVERIFY(w.ShowWithFocusInCode());
    Press(w.window.get(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), w.other);
    QVERIFY(m_rec->boxes.isEmpty());
    QCOMPARE(w.code->Text(), QStringLiteral("     "));
}

void TstPlatform::completedFieldLeavesFreely()
{
    MaskWindow w;
    QVERIFY(w.ShowWithFocusInCode());
    Type(w.window.get(), QStringLiteral("12345"));
    QSignalSpy clicked(w.button, &QPushButton::clicked);
    ClickOn(w.button);
    QCOMPARE(QApplication::focusWidget(), w.button);
    QCOMPARE(clicked.size(), 1);
    QVERIFY(m_rec->boxes.isEmpty());
}

void TstPlatform::clickAnywhereThenTypeFillsTheField_data()
{
    QTest::addColumn<QString>("before"); // typed into the field first, then left with Tab
    QTest::addColumn<double>("at"); // where the click lands, as a fraction of the field's width
    QTest::addColumn<int>("caret");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("text");
    QTest::newRow("fresh, at the left end") << QString() << 0.02 << 0 << "05428"
                                            << "05428";
    QTest::newRow("fresh, in the middle") << QString() << 0.5 << 0 << "05428"
                                          << "05428";
    QTest::newRow("fresh, at the right end") << QString() << 0.98 << 0 << "05428"
                                             << "05428";
    QTest::newRow("filled, at the right end") << "12345" << 0.98 << 5 << ""
                                              << "12345";
    QTest::newRow("filled, in the middle, typing over") << "12345" << 0.3 << -1 << ""
                                                        << "12345";
}

void TstPlatform::clickAnywhereThenTypeFillsTheField()
{
    QFETCH(QString, before);
    QFETCH(double, at);
    QFETCH(int, caret);
    QFETCH(QString, typed);
    QFETCH(QString, text);
    MaskWindow w;
    QVERIFY(w.ShowWithFocusInCode());
    if (!before.isEmpty())
        Type(w.window.get(), before);
    w.other->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w.other));

    const QPoint point(static_cast<int>(w.code->width() * at), w.code->height() / 2);
    QTest::mouseClick(w.window->windowHandle(), Qt::LeftButton, {}, w.code->mapTo(w.window.get(), point));
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w.code));
    if (caret >= 0) {
        QCOMPARE(w.code->cursorPosition(), caret);
    }
    Type(w.window.get(), typed);
    QCOMPARE(w.code->Text(), text);
    Press(w.window.get(), Qt::Key_Tab);
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w.other));
    QVERIFY(m_rec->boxes.isEmpty());
    QCOMPARE(m_rec->beeps, 0);
}

void TstPlatform::editedIncompleteFieldKeepsFocus_data()
{
    QTest::addColumn<Leave>("how");
    QTest::newRow("Tab") << Leave::Tab;
    QTest::newRow("Shift+Tab") << Leave::Backtab;
    QTest::newRow("Enter") << Leave::Enter;
    QTest::newRow("click on a button") << Leave::ClickButton;
    QTest::newRow("click on an edit") << Leave::ClickEdit;
    QTest::newRow("focus moved by the program") << Leave::ProgramFocus;
}

void TstPlatform::editedIncompleteFieldKeepsFocus()
{
    QFETCH(Leave, how);
    MaskWindow w;
    QVERIFY(w.ShowWithFocusInCode());
    Type(w.window.get(), QStringLiteral("12"));
    QSignalSpy clicked(w.button, &QPushButton::clicked);
    const FocusIns otherFocus(w.other);

    switch (how) {
    case Leave::Tab:
        Press(w.window.get(), Qt::Key_Tab);
        break;
    case Leave::Backtab:
        Press(w.window.get(), Qt::Key_Backtab, Qt::ShiftModifier);
        break;
    case Leave::Enter:
        Press(w.window.get(), Qt::Key_Return);
        break;
    case Leave::ClickButton:
        ClickOn(w.button);
        break;
    case Leave::ClickEdit:
        ClickOn(w.other);
        break;
    case Leave::ProgramFocus:
        w.other->setFocus(Qt::OtherFocusReason);
        break;
    }

    QTRY_COMPARE(m_rec->boxes.size(), 1);
    QCOMPARE(m_rec->kinds[0], BoxKind::Error);
    QCOMPARE(m_rec->boxes[0], InvalidInput);
    QCOMPARE(QApplication::focusWidget(), w.code);
    QCOMPARE(w.code->cursorPosition(), 2);
    QCOMPARE(w.code->Text(), QStringLiteral("12   "));
    QCOMPARE(m_rec->beeps, 1);
    QCOMPARE(clicked.size(), 0);
    QCOMPARE(otherFocus.count, 0);

    // The refused click is over: the next one is the user's own.
    if (how == Leave::ClickButton) {
        Type(w.window.get(), QStringLiteral("345"));
        ClickOn(w.button);
        QCOMPARE(clicked.size(), 1);
        QCOMPARE(m_rec->boxes.size(), 1);
    }
}

void TstPlatform::labelClickRunsNoCheck()
{
    MaskWindow w;
    QVERIFY(w.ShowWithFocusInCode());
    Type(w.window.get(), QStringLiteral("12"));
    QSignalSpy clicked(w.label, &TLabel::clicked);
    ClickOn(w.label);
    QCOMPARE(clicked.size(), 1);
    QCOMPARE(QApplication::focusWidget(), w.code);
    QTest::qWait(0);
    QVERIFY(m_rec->boxes.isEmpty());
}

void TstPlatform::escapeRestoresAndLetsGo()
{
    MaskWindow w;
    QVERIFY(w.ShowWithFocusInCode());
    Type(w.window.get(), QStringLiteral("12"));
    Press(w.window.get(), Qt::Key_Tab);
    QCOMPARE(m_rec->boxes.size(), 1);

    Press(w.window.get(), Qt::Key_Escape);
    QCOMPARE(w.code->Text(), QStringLiteral("     "));
    QVERIFY(!w.code->Modified());
    Press(w.window.get(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), w.other);
    QCOMPARE(m_rec->boxes.size(), 1);
}

void TstPlatform::escapeRestoresTextOfLastEntry()
{
    MaskWindow w;
    QVERIFY(w.ShowWithFocusInCode());
    Type(w.window.get(), QStringLiteral("11111"));
    Press(w.window.get(), Qt::Key_Tab);
    Press(w.window.get(), Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(QApplication::focusWidget(), w.code);

    w.code->setCursorPosition(1);
    Type(w.window.get(), QStringLiteral("22"));
    Press(w.window.get(), Qt::Key_End);
    Press(w.window.get(), Qt::Key_Backspace);
    QCOMPARE(w.code->Text(), QStringLiteral("1221 "));
    Press(w.window.get(), Qt::Key_Escape);
    QCOMPARE(w.code->Text(), QStringLiteral("11111"));
    QVERIFY(!w.code->Modified());
}

void TstPlatform::escapeIsNotPassedOn()
{
    MaskWindow w;
    QPushButton* cancel = new QPushButton(QStringLiteral("Annulla"), w.window.get());
    cancel->setShortcut(Qt::Key_Escape);
    cancel->move(100, 70);
    QSignalSpy cancelled(cancel, &QPushButton::clicked);
    int escapesSeen = 0;
    struct Watcher : QObject {
        int* count;
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape)
                ++*count;
            return false;
        }
    } watcher;
    watcher.count = &escapesSeen;
    w.window->installEventFilter(&watcher);
    QVERIFY(w.ShowWithFocusInCode());
    Type(w.window.get(), QStringLiteral("7"));
    Press(w.window.get(), Qt::Key_Escape);
    QCOMPARE(w.code->Text(), QStringLiteral("     "));
    QCOMPARE(escapesSeen, 0);
    QCOMPARE(cancelled.size(), 0);
}

void TstPlatform::leavingForAnotherWindowRunsNoCheck()
{
    MaskWindow w;
    QVERIFY(w.ShowWithFocusInCode());
    Type(w.window.get(), QStringLiteral("12"));
    QWidget elsewhere;
    elsewhere.show();
    elsewhere.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&elsewhere));
    QTest::qWait(0);
    QVERIFY(m_rec->boxes.isEmpty());
    QCOMPARE(m_rec->beeps, 0);
}

namespace {

// A stand-in for a desktop helper: writes how many arguments it got and each
// of them on a line of its own into record, and its working folder.
void WriteRecorder(const QString& path, const QString& record)
{
    QFile script(path);
    QVERIFY(script.open(QIODevice::WriteOnly));
    script.write(
        QStringLiteral("#!/bin/sh\n{ echo \"$#\"; pwd; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; } > '%1.tmp'\n"
                       "mv '%1.tmp' '%1'\n")
            .arg(record)
            .toUtf8());
    script.close();
    QVERIFY(script.setPermissions(script.permissions() | QFile::ExeOwner | QFile::ExeUser));
}

QStringList ReadRecord(const QString& path)
{
    QFile record(path);
    if (!record.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = QString::fromUtf8(record.readAll()).split(u'\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// PATH with a folder of fake helpers in front, for the life of the object.
struct FakePath {
    QByteArray saved = qgetenv("PATH");
    explicit FakePath(const QString& folder) { qputenv("PATH", (folder + u':').toUtf8() + saved); }
    ~FakePath() { qputenv("PATH", saved); }
};

} // namespace

void TstPlatform::shellHandsUrlOverAsOneArgument_data()
{
    QTest::addColumn<QString>("target");
    QTest::newRow("web site") << "https://www.zeltrona.it/";
    QTest::newRow("mail") << "mailto:sviluppo@zeltrona.it";
    QTest::newRow("command after semicolon") << "https://x/;touch pwned";
    QTest::newRow("command substitution") << "https://x/$(touch pwned)`touch pwned`";
    QTest::newRow("quotes and spaces") << "mailto:a@b.it?subject=\"a b\" 'c'";
    QTest::newRow("longer than 79 characters") << "https://www.zeltrona.it/" + QString(200, u'a');
}

void TstPlatform::shellHandsUrlOverAsOneArgument()
{
    QFETCH(QString, target);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString record = dir.filePath("record");
    WriteRecorder(dir.filePath("xdg-open"), record);
    const FakePath path(dir.path());
    const QString saved = QDir::currentPath();
    QDir::setCurrent(dir.path());

    const int result = OpenWithDesktop({nullptr, target, QStringLiteral(" "), QStringLiteral(" "), 1});
    QDir::setCurrent(saved);
    QVERIFY(result > 32);
    QTRY_VERIFY(QFile::exists(record));
    const QStringList lines = ReadRecord(record);
    QCOMPARE(lines.size(), 3);
    QCOMPARE(lines[0], QStringLiteral("1"));
    QCOMPARE(lines[2], target);
    QVERIFY(!QFile::exists(dir.filePath("pwned")));
}

void TstPlatform::shellStartsProgramWithoutShell()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString record = dir.filePath("record");
    const QString program = dir.filePath("program");
    WriteRecorder(program, record);
    QVERIFY(QDir(dir.path()).mkdir("work"));

    const int result = OpenWithDesktop(
        {nullptr, program, QStringLiteral("\"a b\" c;touch pwned $(touch pwned)"), dir.filePath("work"), 1});
    QVERIFY(result > 32);
    QTRY_VERIFY(QFile::exists(record));
    const QStringList expected
        = {"5", QDir(dir.filePath("work")).canonicalPath(), "a b", "c;touch", "pwned", "$(touch", "pwned)"};
    QCOMPARE(ReadRecord(record), expected);
    QVERIFY(!QFile::exists(dir.filePath("pwned")));
    QVERIFY(!QFile::exists(dir.filePath("work/pwned")));
}

void TstPlatform::shellReportsMissingTarget()
{
    QTemporaryDir dir;
    const QString record = dir.filePath("record");
    WriteRecorder(dir.filePath("xdg-open"), record);
    const FakePath path(dir.path());
    QCOMPARE(OpenWithDesktop({nullptr, QStringLiteral("$(id)"), {}, {}, 1}), ShellErrorFileNotFound);
    QCOMPARE(OpenWithDesktop({nullptr, QString(), {}, {}, 1}), ShellErrorFileNotFound);
    QTest::qWait(50);
    QVERIFY(!QFile::exists(record));

    // The installed handler is the one the program's calls reach.
    QList<QString> seen;
    SetShellHandler([&](const ShellRequest& r) {
        seen.append(r.target);
        return 7;
    });
    QCOMPARE(ShellExecute({nullptr, QStringLiteral("https://a/"), {}, {}, 1}), 7);
    SetShellHandler({});
    QCOMPARE(seen, QList<QString> {QStringLiteral("https://a/")});
}

QTEST_MAIN(TstPlatform)
#include "tst_platform.moc"
