/*
 * Drives the real window with simulated clicks and keys, and checks what a person would meet:
 * captions, focus, message boxes, opened links and the names given to a screen reader. One
 * application object serves the whole run, while each test or data row gets a new window and new
 * Recorders, which hold the boxes, beeps and shell requests for the test to read. The functions
 * ending in _data supply the rows for the test of the same name. The window must be active before
 * any key is sent, because keys go to the window and reach whichever field has the focus.
 */
#include "Application.h"
#include "Dialogs.h"
#include "Recorders.h"
#include "Shell.h"
#include "ShellLauncher.h"
#include "UFrmProva.h"

#include <QAccessible>
#include <QApplication>
#include <QFile>
#include <QFontInfo>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include "FormDesign.h"
#include "UiDriver.h"

#include <memory>

using namespace Platform;
using namespace UiDriver;

namespace {

// Expected before the verdict when an IBAN's length or country is not among those the check knows.
// It does not replace the verdict: a Swiss code gets this and then "Corretto!!!".
const QString Warning = QStringLiteral("Lunghezza errata o Stato non presente nel controllo!!!");

// Clicks into field, empties it and types text, as a person would.
void Fill(QWidget* window, QWidget* field, const QString& text)
{
    // The click must come first: the keys below are sent to the window and land in the field that
    // has the focus.
    ClickOn(field);
    QTest::keyClick(window->windowHandle(), Qt::Key_A, Qt::ControlModifier);
    Press(window, Qt::Key_Delete);
    // In a masked field the cursor can stay in the middle of the five positions after the
    // deletion, and the digits would then start from there. Other fields give a null pointer here
    // and are left alone.
    if (auto* code = qobject_cast<TMaskEdit*>(field))
        code->setCursorPosition(0);
    Type(window, text);
}

} // namespace

// Which test button a row of testButtons presses, with its field.
enum class TestButton { Bban, Iban };
// Lets the enum travel as a column of test data, which addColumn and QFETCH store by its metatype.
Q_DECLARE_METATYPE(TestButton)

class TstForm1 : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this once, before everything else, while init and cleanup run around each test
    // and each data row.
    void initTestCase();
    void init();
    void cleanup();

    void window();
    void layout_data();
    void layout();
    void initialFocusAndTabOrder();
    void resizingMovesNothing();
    void codeFieldsRefuseLettersAndCheckOnExit();
    void buttonClickOnIncompleteCodeRunsOnlyTheCheck();
    void closingWithIncompleteCodeShowsNothing();

    void freshWindowReportsCab();
    void badAbiReportedOnlyWithGoodCab();
    void computesCin_data();
    void computesCin();
    void lb1FollowsItsLetter();
    void testButtons_data();
    void testButtons();
    void accountCounter_data();
    void accountCounter();
    void bbanCounter();
    void links_data();
    void links();

    void qtTextsInItalian();
    void accessibleNames_data();
    void accessibleNames();
    void computedCinIsReadOut();

private:
    // Members are destroyed in reverse, so a window still open at the end goes before the
    // recorders and the application.
    std::unique_ptr<TApplication> m_app;
    std::unique_ptr<Recorders> m_rec;
    std::unique_ptr<TForm1> m_form;
};

void TstForm1::initTestCase()
{
    int argc = 0;
    // No arguments are passed: those of the command line belong to Qt Test.
    m_app = std::make_unique<TApplication>(argc, nullptr);
    m_app->Initialize();
    InstallShellLauncher();
}

void TstForm1::init()
{
    // The recorders come before the window, so they are in place for anything it does from its
    // construction on.
    m_rec = std::make_unique<Recorders>();
    m_form = std::make_unique<TForm1>();
    // The window under test is the main window, as Form1 is in the program.
    m_app->SetMainForm(m_form.get());
    m_form->show();
    // Without an active window there is no focus widget, and the tests that press keys would fail
    // for reasons not their own.
    QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
}

void TstForm1::cleanup()
{
    // The application lets go of the window before it is destroyed, so it holds no pointer to a
    // dead form. This runs after a failed test too, and the next one starts from the same state.
    m_app->SetMainForm(nullptr);
    m_form.reset();
    m_rec.reset();
}

void TstForm1::window()
{
    QCOMPARE(m_form->windowTitle(), QStringLiteral("ZELTRONA S.p.A. - Calcolo CIN - controllo BBAN e IBAN - 1.1"));
    QCOMPARE(m_form->size(), QSize(506, 206));
    QCOMPARE(QFontInfo(m_form->font()).family(), QStringLiteral("Liberation Sans"));
    QCOMPARE(m_form->font().pixelSize(), 11);
    QVERIFY(!m_form->font().bold());
    // The window's background is the colour of its buttons, and autoFillBackground makes sure that
    // it is painted.
    QCOMPARE(m_form->palette().color(QPalette::Window), m_form->palette().color(QPalette::Button));
    QVERIFY(m_form->autoFillBackground());
    QVERIFY(m_form->windowIcon().availableSizes().contains(QSize(32, 32)));
    // ... read by Qt's own PNG reader: asked by format alone, the reader
    // loads every image-format plugin at start-up to ask whether it reads PNG.
    QFile maps(QStringLiteral("/proc/self/maps"));
    QVERIFY(maps.open(QIODevice::ReadOnly));
    QVERIFY2(!maps.readAll().contains("/imageformats/"), "an image-format plugin was loaded for the icon");
    // Counts the widgets at every depth. A control added to the form changes it, and so does one
    // that Qt makes inside another.
    QCOMPARE(m_form->findChildren<QWidget*>().size(), 17);

    const QRect screen = m_form->screen()->virtualGeometry();
    // The centre of a rectangle is rounded to whole pixels, for the window and for the desktop
    // alike; the allowance of 2 covers that rounding in both directions.
    QVERIFY2((m_form->geometry().center() - screen.center()).manhattanLength() <= 2, "not in the desktop's middle");

    QCOMPARE(m_form->LB1->font().pixelSize(), 16);
    QVERIFY(m_form->LB1->font().bold());
    for (QLabel* link : {m_form->Label7, m_form->Label8}) {
        QVERIFY(link->font().underline());
        QCOMPARE(link->font().pixelSize(), 11);
        QCOMPARE(link->palette().color(QPalette::WindowText), QColor(Qt::blue));
        // The links look like links but keep the ordinary pointer: no cursor has been set on them.
        QVERIFY(!link->testAttribute(Qt::WA_SetCursor));
    }
}

void TstForm1::layout_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QRect>("bounds");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("hint");
    QTest::addColumn<bool>("tabStop");

    // One row for each designed control, named after it, so a failure says at once which control
    // is out of place.
    for (const FormDesign::Designed& c : FormDesign::Controls())
        QTest::newRow(qPrintable(c.name)) << c.name << c.kind << c.bounds << c.text << c.hint << c.tabStop;
}

void TstForm1::layout()
{
    QFETCH(QString, name);
    QFETCH(QString, kind);
    QFETCH(QRect, bounds);
    QFETCH(QString, text);
    QFETCH(QString, hint);
    QFETCH(bool, tabStop);

    QWidget* control = FormDesign::Control(*m_form, name);
    QCOMPARE(control->parentWidget(), m_form.get());
    QCOMPARE(control->toolTip(), hint);
    // Compares two truths, so it fails both when a control that should be reached by Tab is not,
    // and when one that should be skipped is reached.
    QCOMPARE(control->focusPolicy() == Qt::StrongFocus, tabStop);
    // A label takes its size from its text and font, which can differ a little from the design,
    // hence the slack. Its position must still match exactly, as must the whole rectangle of the
    // other controls.
    if (kind == "label") {
        QCOMPARE(control->pos(), bounds.topLeft());
        QVERIFY2(qAbs(control->width() - bounds.width()) <= FormDesign::LabelWidthSlack,
            qPrintable(QString::number(control->width())));
        QVERIFY2(qAbs(control->height() - bounds.height()) <= FormDesign::LabelHeightSlack,
            qPrintable(QString::number(control->height())));
        QCOMPARE(qobject_cast<TLabel*>(control)->Caption(), text);
        QCOMPARE(control->focusPolicy(), Qt::NoFocus);
    } else {
        QCOMPARE(control->geometry(), bounds);
    }
    if (kind == "mask") {
        auto* code = qobject_cast<TMaskEdit*>(control);
        QVERIFY(code);
        QCOMPARE(code->EditMask(), QStringLiteral("00000;1;_"));
        QCOMPARE(code->MaxLength(), 5);
        // An empty code reads back as the design's text and is drawn as five underscores: the
        // blanks a person sees are not the characters the program gets.
        QCOMPARE(code->Text(), text);
        QCOMPARE(code->displayText(), QStringLiteral("_____"));
    } else if (kind == "edit") {
        auto* edit = qobject_cast<TEdit*>(control);
        QVERIFY(edit);
        QCOMPARE(edit->Text(), text);
        QVERIFY(edit->inputMask().isEmpty());
        // In effect no limit. QLineEdit stops at 32767 characters by default, so this holds only
        // if the field raised it.
        QVERIFY(edit->maxLength() > 1000000);
    } else if (kind == "button") {
        QVERIFY(qobject_cast<TButton*>(control));
        QCOMPARE(qobject_cast<TButton*>(control)->text(), text);
    }
}

void TstForm1::initialFocusAndTabOrder()
{
    QCOMPARE(QApplication::focusWidget(), m_form->E1);
    // Seven stops and then the starting field again, which shows that the round is closed and that
    // no other control takes the focus in between.
    const QList<QWidget*> order = {m_form->E2, m_form->E3, m_form->Bt, m_form->Edit1, m_form->BtCheck, m_form->Edit2,
        m_form->BTCheckIBAN, m_form->E1};
    for (QWidget* expected : order) {
        Press(m_form.get(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), expected);
    }
    Press(m_form.get(), Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(QApplication::focusWidget(), m_form->BTCheckIBAN);
    // Tab has passed through the code fields while they were empty, so the check on leaving must
    // let an untouched code go.
    QVERIFY(m_rec->boxes.isEmpty());
}

void TstForm1::resizingMovesNothing()
{
    QList<QRect> before;
    const QList<QWidget*> children = m_form->findChildren<QWidget*>();
    for (QWidget* child : children)
        before.append(child->geometry());
    // One size too small for the 506 by 206 design and one larger, to catch controls that would
    // follow an edge in either direction.
    for (const QSize size : {QSize(300, 100), QSize(900, 600)}) {
        m_form->resize(size);
        // The window system may apply a new size later, so the test waits for it before comparing
        // positions.
        QTRY_COMPARE(m_form->size(), size);
        for (qsizetype i = 0; i < children.size(); ++i)
            QCOMPARE(children[i]->geometry(), before[i]);
    }
}

void TstForm1::codeFieldsRefuseLettersAndCheckOnExit()
{
    // A letter and a space: both are refused with a beep, and the field keeps its five blank
    // positions.
    Type(m_form.get(), QStringLiteral("a "));
    QCOMPARE(m_rec->beeps, 2);
    QCOMPARE(m_form->E1->Text(), QStringLiteral("     "));
    Type(m_form.get(), QStringLiteral("12"));
    Press(m_form.get(), Qt::Key_Tab);
    QCOMPARE(m_rec->boxes, QStringList {QStringLiteral("Invalid input value.  Use escape key to abandon changes.")});
    QCOMPARE(m_rec->kinds.value(0), BoxKind::Error);
    QCOMPARE(QApplication::focusWidget(), m_form->E1);
    // After the box the cursor stands at the first position still empty, right after the "12".
    QCOMPARE(m_form->E1->cursorPosition(), 2);

    // Escape gives back the text the field had on entry, here all blanks, and blanks may be left.
    // The second Tab therefore moves on without another box.
    Press(m_form.get(), Qt::Key_Escape);
    QCOMPARE(m_form->E1->Text(), QStringLiteral("     "));
    Press(m_form.get(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), m_form->E2);
    QCOMPARE(m_rec->boxes.size(), 1);
}

void TstForm1::buttonClickOnIncompleteCodeRunsOnlyTheCheck()
{
    // A letter put there by hand. If it is still there at the end, the click never got as far as
    // the calculation.
    m_form->LB1->SetCaption(QStringLiteral("Q"));
    Type(m_form.get(), QStringLiteral("054"));
    ClickOn(m_form->Bt);
    // The box may come only after the click has returned, once the change of focus is dealt with,
    // so its arrival is waited for.
    QTRY_COMPARE(m_rec->boxes.size(), 1);
    // Leaves time for a second box, which would show that the button's own action had run as well.
    QTest::qWait(20);
    QCOMPARE(m_rec->boxes, QStringList {QStringLiteral("Invalid input value.  Use escape key to abandon changes.")});
    QCOMPARE(m_form->LB1->Caption(), QStringLiteral("Q"));
    QCOMPARE(QApplication::focusWidget(), m_form->E1);
}

void TstForm1::closingWithIncompleteCodeShowsNothing()
{
    Type(m_form.get(), QStringLiteral("12"));
    QVERIFY(m_form->close());
    // Lets the events left by the closing run, among them any loss of focus that could still start
    // the check on the half-filled code.
    QTest::qWait(0);
    QVERIFY(m_rec->boxes.isEmpty());
}

void TstForm1::freshWindowReportsCab()
{
    m_form->LB1->SetCaption(QStringLiteral("Q"));
    ClickOn(m_form->Bt);
    // Both codes are blank, yet one box appears: the calculation stops at the first code it cannot
    // read. The texts would be alike for either, so it is the next test that tells which one is
    // read first.
    QCOMPARE(m_rec->boxes, QStringList {QStringLiteral("'     ' is not a valid integer value.")});
    QCOMPARE(m_rec->kinds.value(0), BoxKind::Error);
    QCOMPARE(m_form->LB1->Caption(), QStringLiteral("Q"));
}

void TstForm1::badAbiReportedOnlyWithGoodCab()
{
    // Fields read with empty positions that the exit check let pass: filled
    // by the program, not typed.
    m_form->E1->SetText(QStringLiteral("12   "));
    m_form->E2->SetText(QStringLiteral("4    "));
    ClickOn(m_form->Bt);
    // Both codes are incomplete, but only the CAB's text is quoted. It is read first, and its
    // failure ends the calculation before the ABI is looked at.
    QCOMPARE(m_rec->boxes, QStringList {QStringLiteral("'4    ' is not a valid integer value.")});

    Fill(m_form.get(), m_form->E2, QStringLiteral("11101"));
    ClickOn(m_form->Bt);
    // The recorder keeps adding up through the test, so the new box is the second. With the CAB
    // now complete, the ABI's text is the one reported.
    QCOMPARE(m_rec->boxes.size(), 2);
    QCOMPARE(m_rec->boxes[1], QStringLiteral("'12   ' is not a valid integer value."));
}

void TstForm1::computesCin_data()
{
    QTest::addColumn<QString>("abi");
    QTest::addColumn<QString>("cab");
    QTest::addColumn<QString>("account");
    QTest::addColumn<QString>("cin");
    QTest::newRow("example coordinates") << "05428"
                                         << "11101"
                                         << "000000123456"
                                         << "X";
    // The lowest codes possible, which still have a letter: zeros are valid digits here and not a
    // sign of empty fields.
    QTest::newRow("all zeros") << "00000"
                               << "00000"
                               << "000000000000"
                               << "L";
    // An account of 11 or of 13 characters gives no letter: the length has to be exactly 12.
    QTest::newRow("account of 11") << "05428"
                                   << "11101"
                                   << "00000012345"
                                   << "";
    QTest::newRow("account of 13") << "05428"
                                   << "11101"
                                   << "0000001234567"
                                   << "";
    // Eleven digits and one letter make twelve characters, so it is the small letter that is
    // refused and not the length. The accented row below is built in the same way.
    QTest::newRow("lower-case account") << "05428"
                                        << "11101"
                                        << "00000012345a"
                                        << "";
    QTest::newRow("accented account") << "05428"
                                      << "11101" << QString::fromUtf8("00000012345è") << "";
}

void TstForm1::computesCin()
{
    QFETCH(QString, abi);
    QFETCH(QString, cab);
    QFETCH(QString, account);
    QFETCH(QString, cin);
    // The letter set in advance shows the difference between a caption that was emptied and one
    // that was never touched, in the rows that expect none.
    m_form->LB1->SetCaption(QStringLiteral("Q"));
    Fill(m_form.get(), m_form->E1, abi);
    Fill(m_form.get(), m_form->E2, cab);
    ClickOn(m_form->E3);
    TypeText(m_form->E3, account);
    ClickOn(m_form->Bt);
    QCOMPARE(m_form->LB1->Caption(), cin);
    // An account that cannot be used empties the letter without a word, unlike an incomplete ABI
    // or CAB, which brings a box.
    QVERIFY(m_rec->boxes.isEmpty());
}

void TstForm1::lb1FollowsItsLetter()
{
    const int emptyWidth = m_form->LB1->width();
    // Even without a letter the label keeps a little width. This is the width it must come back to
    // later.
    QVERIFY(emptyWidth > 0 && emptyWidth <= 8);
    Fill(m_form.get(), m_form->E1, QStringLiteral("05428"));
    Fill(m_form.get(), m_form->E2, QStringLiteral("11101"));
    ClickOn(m_form->E3);
    QTest::keyClicks(m_form->E3, QStringLiteral("000000123456"));
    ClickOn(m_form->Bt);
    QCOMPARE(m_form->LB1->Caption(), QStringLiteral("X"));
    QVERIFY(m_form->LB1->width() > emptyWidth);
    // The label is exactly as wide as its letter in its own font, with no margin added.
    QCOMPARE(m_form->LB1->width(), QFontMetrics(m_form->LB1->font()).horizontalAdvance(u'X'));

    ClickOn(m_form->E3);
    // Takes the account from twelve characters to eleven, so the next calculation empties the
    // letter.
    QTest::keyClick(m_form->E3, Qt::Key_Backspace);
    ClickOn(m_form->Bt);
    QCOMPARE(m_form->LB1->Caption(), QString());
    QCOMPARE(m_form->LB1->width(), emptyWidth);
    QVERIFY(m_rec->boxes.isEmpty());
}

void TstForm1::testButtons_data()
{
    QTest::addColumn<TestButton>("button");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QStringList>("boxes");
    const QString ok = QStringLiteral("Corretto!!!");
    const QString ko = QStringLiteral("Errore!!!");
    QTest::newRow("BBAN right") << TestButton::Bban << "X0542811101000000123456" << QStringList {ok};
    QTest::newRow("BBAN wrong CIN") << TestButton::Bban << "Y0542811101000000123456" << QStringList {ko};
    // Case matters for a BBAN: the small x is an error, while the IBAN row in small letters
    // further down is correct.
    QTest::newRow("BBAN lower case") << TestButton::Bban << "x0542811101000000123456" << QStringList {ko};
    QTest::newRow("BBAN empty") << TestButton::Bban << "" << QStringList {ko};
    QTest::newRow("IBAN Italian") << TestButton::Iban << "IT60X0542811101000000123456" << QStringList {ok};
    QTest::newRow("IBAN Italian wrong") << TestButton::Iban << "IT61X0542811101000000123456" << QStringList {ko};
    QTest::newRow("IBAN Austrian") << TestButton::Iban << "AT611904300234573201" << QStringList {ok};
    QTest::newRow("IBAN Swiss") << TestButton::Iban << "CH9300762011623852957" << QStringList {Warning, ok};
    QTest::newRow("IBAN grouped with spaces")
        << TestButton::Iban << "IT60 X054 2811 1010 0000 0123 456" << QStringList {Warning, ko};
    // Small letters pass, but spaces do not: the grouped code above fails both on its length and
    // in the verdict.
    QTest::newRow("IBAN lower case") << TestButton::Iban << "it60x0542811101000000123456" << QStringList {ok};
    QTest::newRow("IBAN empty") << TestButton::Iban << "" << QStringList {Warning, ko};
}

void TstForm1::testButtons()
{
    QFETCH(TestButton, button);
    QFETCH(QString, input);
    QFETCH(QStringList, boxes);
    QLineEdit* field = button == TestButton::Bban ? m_form->Edit1 : m_form->Edit2;
    ClickOn(field);
    QTest::keyClicks(field, input);
    ClickOn(button == TestButton::Bban ? m_form->BtCheck : m_form->BTCheckIBAN);
    QCOMPARE(m_rec->boxes, boxes);
    // The verdicts are plain messages, "Errore!!!" included. The error kind is kept for input that
    // cannot be read.
    for (const BoxKind kind : m_rec->kinds)
        QCOMPARE(kind, BoxKind::Message);
}

void TstForm1::accountCounter_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("backspaces");
    QTest::addColumn<QString>("caption");
    // The caption gives the characters still missing from twelve: five typed leave 7, and thirteen
    // give -1 instead of stopping at zero.
    QTest::newRow("five characters") << "12345" << 0 << "c/c 7 car.";
    QTest::newRow("twelve") << "000000123456" << 0 << "c/c 0 car.";
    QTest::newRow("thirteen") << "0000001234567" << 0 << "c/c -1 car.";
    QTest::newRow("deleting") << "0000001234567" << 3 << "c/c 2 car.";
    QTest::newRow("emptied") << "abc" << 3 << "c/c 12 car.";
    // Three characters leave 9. The last one takes two units in a QString, which would leave 8 if
    // the units were counted.
    QTest::newRow("accented and beyond Latin-1") << QString::fromUtf8("è€\xF0\x9F\x98\x80") << 0 << "c/c 9 car.";
}

void TstForm1::accountCounter()
{
    QFETCH(QString, typed);
    QFETCH(int, backspaces);
    QFETCH(QString, caption);
    ClickOn(m_form->E3);
    QStringList seen;
    // Goes by whole characters, so that one made of two units is typed in a single step and adds
    // one caption to the list.
    for (const char32_t c : typed.toUcs4()) {
        TypeText(m_form->E3, QString::fromUcs4(&c, 1));
        seen.append(m_form->Label3->Caption());
    }
    for (int i = 0; i < backspaces; ++i)
        Press(m_form.get(), Qt::Key_Backspace);
    // The caption after the deletions. The list filled above has only those seen while typing: 11
    // after the first character, 10 after the second, and so on.
    QCOMPARE(m_form->Label3->Caption(), caption);
    // Every keystroke counts, not only the last.
    for (qsizetype i = 0; i < seen.size(); ++i)
        QCOMPARE(seen[i], QStringLiteral("c/c %1 car.").arg(11 - i));
}

void TstForm1::bbanCounter()
{
    // The caption as designed ends with a space. Those written while typing do not, so once the
    // field is emptied again the text is not quite the first one.
    QCOMPARE(m_form->Label5->Caption(), QStringLiteral("CIN 1 ABI 5 CAB 5 C/C 12 = 23 "));
    ClickOn(m_form->Edit1);
    QTest::keyClick(m_form->Edit1, 'X');
    QCOMPARE(m_form->Label5->Caption(), QStringLiteral("CIN 1 ABI 5 CAB 5 C/C 12 = 22"));
    // Twenty-two digits after the X, five, five and twelve, complete the 23 characters and bring
    // the count to zero.
    QTest::keyClicks(m_form->Edit1, QStringLiteral("0542811101000000123456"));
    QCOMPARE(m_form->Label5->Caption(), QStringLiteral("CIN 1 ABI 5 CAB 5 C/C 12 = 0"));
    QTest::keyClick(m_form->Edit1, '7');
    QCOMPARE(m_form->Label5->Caption(), QStringLiteral("CIN 1 ABI 5 CAB 5 C/C 12 = -1"));
    QTest::keyClick(m_form->Edit1, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(m_form->Edit1, Qt::Key_Delete);
    QCOMPARE(m_form->Label5->Caption(), QStringLiteral("CIN 1 ABI 5 CAB 5 C/C 12 = 23"));
    QVERIFY(m_rec->boxes.isEmpty());
}

void TstForm1::links_data()
{
    QTest::addColumn<bool>("web");
    // Whether a half-typed code is in the focused field when the link is clicked. Its check runs
    // on leaving the field, so this shows whether the click makes the focus leave.
    QTest::addColumn<bool>("incompleteCode");
    QTest::newRow("web site") << true << false;
    QTest::newRow("mail") << false << false;
    QTest::newRow("web site beside an incomplete code") << true << true;
    QTest::newRow("mail beside an incomplete code") << false << true;
}

void TstForm1::links()
{
    QFETCH(bool, web);
    QFETCH(bool, incompleteCode);
    // Puts some text in another field first, to show that what the form holds does not end up in
    // the request.
    ClickOn(m_form->Edit2);
    QTest::keyClicks(m_form->Edit2, QStringLiteral("whatever"));
    ClickOn(m_form->E1);
    if (incompleteCode)
        Type(m_form.get(), QStringLiteral("12"));

    ClickOn(web ? m_form->Label7 : m_form->Label8);
    // One click makes one request, and it is recorded here instead of opening a browser or a mail
    // program.
    QCOMPARE(m_rec->shell.size(), 1);
    const ShellRequest& r = m_rec->shell[0];
    QCOMPARE(
        r.target, web ? QStringLiteral("https://www.zeltrona.it/") : QStringLiteral("mailto:sviluppo@zeltrona.it"));
    // The two links differ in this too: the mail one passes a single space as parameters and
    // directory, the web one passes nothing.
    QCOMPARE(r.parameters, web ? QString() : QStringLiteral(" "));
    QCOMPARE(r.directory, web ? QString() : QStringLiteral(" "));
    QCOMPARE(r.showCommand, 1);
    QVERIFY(r.owner != nullptr);
    QCOMPARE(r.owner, static_cast<QWidget*>(m_form.get()));
    // A click on a label leaves the focus where it was. That is why no box appears even with "12"
    // in the field.
    QCOMPARE(QApplication::focusWidget(), m_form->E1);
    QTest::qWait(0);
    QVERIFY(m_rec->boxes.isEmpty());
}

void TstForm1::qtTextsInItalian()
{
    // Qt's own menu follows the program's language; the program's box keeps its "OK".
    QTest::mouseClick(m_form->windowHandle(), Qt::RightButton, {}, m_form->E3->geometry().center());
    QMenu* menu = nullptr;
    // The menu opens through the event loop, so it is looked for again until it is there.
    QTRY_VERIFY((menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())));
    QStringList entries;
    // Menu texts carry an & before the shortcut letter and the key after a tab; both are taken
    // off, so that only the word is compared.
    for (const QAction* action : menu->actions())
        entries.append(action->text().remove(u'&').section(u'\t', 0, 0));
    // Closed before the checks, since a failed one returns at once and would leave the menu open
    // over the tests that follow.
    menu->close();
    QVERIFY2(entries.contains(QStringLiteral("Incolla")), qPrintable(entries.join(u'|')));
    QVERIFY(!entries.contains(QStringLiteral("Paste")));

    // The box is built but not shown, so its button can be read without anyone having to close it.
    const auto box
        = BuildBox({BoxKind::Message, QStringLiteral("Rarerada"), QStringLiteral("Errore!!!")}, m_form.get());
    QCOMPARE(box->button(QMessageBox::Ok)->text(), QStringLiteral("OK"));
}

void TstForm1::accessibleNames_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("description");

    // Both links have the same description; only the name tells the site from the mail.
    const QString links = QStringLiteral("Visita il nostro sito per gli aggiornamenti");
    QTest::newRow("ABI field named by its label") << "E1"
                                                  << "ABI"
                                                  << "Inserire l'ABI (5 car.)";
    QTest::newRow("CAB field named by its label") << "E2"
                                                  << "CAB"
                                                  << "Inserire il CAB (5 car.)";
    // The name is the caption of the counter and so changes as one types; the row holds the one of
    // a new window.
    QTest::newRow("account field named by its counter") << "E3"
                                                        << "c/c 12 car."
                                                        << "Inserire il C7C (12 car.)";
    QTest::newRow("BBAN field") << "Edit1"
                                << "BBAN"
                                << "Inserire il BBAN (23 car.)";
    QTest::newRow("IBAN field") << "Edit2"
                                << "IBAN"
                                << "Inserire l'IBAN (27 car. per l'Italia)";
    QTest::newRow("CIN button") << "Bt"
                                << "Calcola CIN"
                                << "";
    QTest::newRow("BBAN button") << "BtCheck"
                                 << "Test BBAN"
                                 << "";
    QTest::newRow("IBAN button") << "BTCheckIBAN"
                                 << "Test IBAN"
                                 << "";
    // With no letter yet, the name says only what the label is for.
    QTest::newRow("computed CIN") << "LB1"
                                  << "CIN calcolato"
                                  << "";
    QTest::newRow("BBAN counter") << "Label5"
                                  << "CIN 1 ABI 5 CAB 5 C/C 12 = 23 "
                                  << "";
    QTest::newRow("web link") << "Label7"
                              << "Il nostro sito web" << links;
    QTest::newRow("e-mail link") << "Label8"
                                 << "Contatta lo sviluppatore" << links;
}

void TstForm1::accessibleNames()
{
    QFETCH(QString, control);
    QFETCH(QString, name);
    QFETCH(QString, description);

    QAccessibleInterface* readOut = QAccessible::queryAccessibleInterface(FormDesign::Control(*m_form, control));
    QVERIFY(readOut);
    QCOMPARE(readOut->text(QAccessible::Name), name);
    QCOMPARE(readOut->text(QAccessible::Description), description);
    // The control hangs directly from the form in the accessible tree as well, as it does among
    // the widgets.
    QCOMPARE(readOut->parent()->object(), m_form.get());
}

void TstForm1::computedCinIsReadOut()
{
    Fill(m_form.get(), m_form->E1, QStringLiteral("05428"));
    Fill(m_form.get(), m_form->E2, QStringLiteral("11101"));
    Fill(m_form.get(), m_form->E3, QStringLiteral("000000123456"));
    ClickOn(m_form->Bt);
    QAccessibleInterface* cin = QAccessible::queryAccessibleInterface(m_form->LB1);
    // The letter is part of the name, so a screen reader says it together with its meaning and not
    // as a lone X.
    QCOMPARE(cin->text(QAccessible::Name), QStringLiteral("CIN calcolato: X"));
    // Five characters are no account, so the letter goes and the name must go back to the plain
    // one. The same interface is asked again, which shows that the name is worked out anew.
    Fill(m_form.get(), m_form->E3, QStringLiteral("short"));
    ClickOn(m_form->Bt);
    QCOMPARE(cin->text(QAccessible::Name), QStringLiteral("CIN calcolato"));

    // A box is read out with its title and message.
    const auto box = BuildBox({BoxKind::Error, QStringLiteral("Rarerada"), QStringLiteral("Errore!!!")}, m_form.get());
    QAccessibleInterface* readOut = QAccessible::queryAccessibleInterface(box.get());
    QCOMPARE(readOut->text(QAccessible::Name), QStringLiteral("Rarerada"));
    // Where the message is exposed is left to Qt: either place will do, as long as it can be read
    // out.
    QVERIFY2(readOut->text(QAccessible::Value).contains(QStringLiteral("Errore!!!"))
            || readOut->text(QAccessible::Description).contains(QStringLiteral("Errore!!!")),
        "the box's message is not read out");
}

// Builds the QApplication and then runs the private slots in the order they are declared. The moc
// file is included below because the class with Q_OBJECT is defined in this source and not in a
// header.
QTEST_MAIN(TstForm1)
#include "tst_form1.moc"
