// The real window under a long run of random input: keys, pastes and clicks
// anywhere, with every box answered at once. After each event the fields,
// counters, CIN and focus must still be what the rules say. The seed is
// printed; set RARERADA_MONKEY_SEED (and RARERADA_MONKEY_EVENTS) to replay.
#include "Application.h"
#include "Dialogs.h"
#include "Exceptions.h"
#include "Recorders.h"
#include "Shell.h"
#include "ShellLauncher.h"
#include "SysUtils.h"
#include "Textbook.h"
#include "UFrmProva.h"

#include <QApplication>
#include <QClipboard>
#include <QTest>

#include <deque>
#include <memory>
#include <optional>
#include <random>

using namespace Platform;

namespace {

const QString WebSite = QStringLiteral("https://www.zeltrona.it/");
const QString Contact = QStringLiteral("mailto:sviluppo@zeltrona.it");
const QString DesignedBbanCounter = QStringLiteral("CIN 1 ABI 5 CAB 5 C/C 12 = 23 ");

unsigned long EnvNumber(const char* name, unsigned long fallback)
{
    bool ok = false;
    const unsigned long value = qEnvironmentVariable(name).toULong(&ok);
    return ok ? value : fallback;
}

// What a reader of the controls expects LB1 to show after a click on Bt: no
// change when a code does not read as a number (the platform's conversion);
// otherwise the textbook letter of ABI and CAB in 0-99999 with five digits
// and an account of twelve digits or capitals, and nothing for any other.
std::optional<QString> CinAfterClick(const TForm1& form)
{
    int abi = 0, cab = 0;
    try {
        cab = StrToInt(form.E2->Text());
        abi = StrToInt(form.E1->Text());
    } catch (const EConvertError&) {
        return std::nullopt;
    }
    const QString account = form.E3->Text();
    bool valid = abi >= 0 && abi <= 99999 && cab >= 0 && cab <= 99999 && account.size() == 12;
    for (const QChar c : account)
        valid = valid && ((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z'));
    if (!valid)
        return QString();
    const QString body
        = QStringLiteral("%1%2").arg(abi, 5, 10, QLatin1Char('0')).arg(cab, 5, 10, QLatin1Char('0')) + account;
    return QString(QLatin1Char(Textbook::Cin(body.toStdString())));
}

} // namespace

class TstMonkey : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void randomEventsKeepTheRules();

private:
    QString RandomText();
    QString SendRandomEvent();
    QString BrokenRule(const QString& lb1Before, bool clicked) const;

    std::unique_ptr<TApplication> m_app;
    std::unique_ptr<TForm1> m_form;
    std::mt19937 m_random;
    std::unique_ptr<Recorders> m_rec;
    bool m_bbanEdited = false;
};

void TstMonkey::initTestCase()
{
    int argc = 0;
    m_app = std::make_unique<TApplication>(argc, nullptr);
    m_app->Initialize();
    InstallShellLauncher();
}

QString TstMonkey::RandomText()
{
    static const QStringList pieces = {"0", "1", "5", "9", "A", "X", "Z", "a", "z", " ", "\t", "\n", "-", "/", "à", "€",
        QString::fromUtf8("\xF0\x9F\x98\x80"), QString(QChar(0)), "IT60", "05428", "000000123456"};
    QString text;
    const int count = std::uniform_int_distribution<int>(0, 8)(m_random);
    for (int i = 0; i < count; ++i)
        text += pieces[std::uniform_int_distribution<qsizetype>(0, pieces.size() - 1)(m_random)];
    return text;
}

QString TstMonkey::SendRandomEvent()
{
    QWindow* window = m_form->windowHandle();
    const auto pick = [this](int n) { return std::uniform_int_distribution<int>(0, n - 1)(m_random); };
    switch (pick(12)) {
    case 0:
    case 1: {
        const char digit = static_cast<char>('0' + pick(10));
        QTest::keyClick(window, digit);
        return QStringLiteral("key %1").arg(digit);
    }
    case 2: {
        const char letter = static_cast<char>((pick(2) ? 'a' : 'A') + pick(26));
        QTest::keyClick(window, letter);
        return QStringLiteral("key %1").arg(letter);
    }
    case 3:
        QTest::keyClick(window, Qt::Key_Tab);
        return QStringLiteral("Tab");
    case 4:
        QTest::keyClick(window, Qt::Key_Backtab, Qt::ShiftModifier);
        return QStringLiteral("Shift+Tab");
    case 5: {
        static const std::pair<Qt::Key, const char*> keys[] = {{Qt::Key_Return, "Enter"}, {Qt::Key_Escape, "Escape"},
            {Qt::Key_Backspace, "Backspace"}, {Qt::Key_Delete, "Delete"}, {Qt::Key_Space, "Space"},
            {Qt::Key_Left, "Left"}, {Qt::Key_Home, "Home"}, {Qt::Key_End, "End"}};
        const auto& [key, name] = keys[pick(std::size(keys))];
        QTest::keyClick(window, key);
        return QString::fromLatin1(name);
    }
    case 6: {
        const QString text = RandomText();
        QGuiApplication::clipboard()->setText(text);
        QTest::keyClick(window, Qt::Key_V, Qt::ControlModifier);
        QString shown;
        for (const char32_t c : text.toUcs4())
            shown += (c < 0x20 || c > 0x7e) ? QStringLiteral("\\u{%1}").arg(quint32(c), 0, 16) : QString(QChar(c));
        return QStringLiteral("paste \"%1\"").arg(shown);
    }
    case 7: {
        const QPoint where(pick(m_form->width()), pick(m_form->height()));
        QTest::mouseClick(window, Qt::LeftButton, {}, where);
        return QStringLiteral("click at %1,%2").arg(where.x()).arg(where.y());
    }
    default: {
        const QList<QWidget*> controls = m_form->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
        QWidget* control = controls[pick(controls.size())];
        const QPoint inside(pick(control->width()), pick(control->height()));
        QTest::mouseClick(window, Qt::LeftButton, {}, control->mapTo(m_form.get(), inside));
        return QStringLiteral("click on %1 at %2,%3")
            .arg(control->metaObject()->className())
            .arg(control->x() + inside.x())
            .arg(control->y() + inside.y());
    }
    }
}

QString TstMonkey::BrokenRule(const QString& lb1Before, bool clicked) const
{
    for (const TMaskEdit* code : {m_form->E1, m_form->E2}) {
        const QString text = code->Text();
        if (text.size() != 5)
            return QStringLiteral("a code field holds \"%1\"").arg(text);
        for (const QChar c : text)
            if (!c.isDigit() && c != u' ')
                return QStringLiteral("a code field holds \"%1\"").arg(text);
    }

    const auto characters = [](const QString& s) { return static_cast<int>(s.toUcs4().size()); };
    const QString account = QStringLiteral("c/c %1 car.").arg(12 - characters(m_form->E3->Text()));
    if (m_form->Label3->Caption() != account)
        return QStringLiteral("Label3 reads \"%1\", not \"%2\"").arg(m_form->Label3->Caption(), account);
    const QString bban = m_bbanEdited
        ? QStringLiteral("CIN 1 ABI 5 CAB 5 C/C 12 = %1").arg(23 - characters(m_form->Edit1->Text()))
        : DesignedBbanCounter;
    if (m_form->Label5->Caption() != bban)
        return QStringLiteral("Label5 reads \"%1\", not \"%2\"").arg(m_form->Label5->Caption(), bban);

    const QString cin = m_form->LB1->Caption();
    if (!cin.isEmpty() && (cin.size() != 1 || cin[0] < u'A' || cin[0] > u'Z'))
        return QStringLiteral("LB1 reads \"%1\"").arg(cin);
    const QString expected = clicked ? CinAfterClick(*m_form).value_or(lb1Before) : lb1Before;
    if (cin != expected)
        return QStringLiteral("LB1 reads \"%1\", not \"%2\"").arg(cin, expected);

    const QList<QWidget*> focusable = {m_form->E1, m_form->E2, m_form->E3, m_form->Bt, m_form->Edit1, m_form->BtCheck,
        m_form->Edit2, m_form->BTCheckIBAN};
    if (!focusable.contains(QApplication::focusWidget()))
        return QStringLiteral("the focus is on %1")
            .arg(QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "nothing");

    for (const ShellRequest& request : m_rec->shell)
        if (request.target != WebSite && request.target != Contact)
            return QStringLiteral("a link opened \"%1\"").arg(request.target);
    return {};
}

void TstMonkey::randomEventsKeepTheRules()
{
    const auto seed = static_cast<std::mt19937::result_type>(EnvNumber("RARERADA_MONKEY_SEED", 20261218));
    const unsigned long events = EnvNumber("RARERADA_MONKEY_EVENTS", 20000);
    qInfo("monkey: %lu events, seed %lu (RARERADA_MONKEY_SEED=%lu replays them)", events,
        static_cast<unsigned long>(seed), static_cast<unsigned long>(seed));
    m_random.seed(seed);

    m_rec = std::make_unique<Recorders>();
    m_form = std::make_unique<TForm1>();
    m_form->show();
    QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
    connect(m_form->Edit1, &QLineEdit::textChanged, this,
        [this](const QString& text) { m_bbanEdited = m_bbanEdited || !text.isEmpty(); });
    bool clicked = false;
    connect(m_form->Bt, &QPushButton::clicked, this, [&clicked] { clicked = true; });

    std::deque<QString> recent;
    for (unsigned long i = 0; i < events; ++i) {
        const QString lb1Before = m_form->LB1->Caption();
        clicked = false;
        recent.push_back(SendRandomEvent());
        if (recent.size() > 12)
            recent.pop_front();
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();

        const QString broken = BrokenRule(lb1Before, clicked);
        if (!broken.isEmpty()) {
            QStringList last(recent.begin(), recent.end());
            QFAIL(qPrintable(QStringLiteral("after event %1 of seed %2: %3\nlast events: %4")
                                 .arg(i)
                                 .arg(seed)
                                 .arg(broken, last.join(QStringLiteral(" | ")))));
        }
    }
    qInfo("monkey: %lld boxes answered, %lld links followed", static_cast<long long>(m_rec->boxes.size()),
        static_cast<long long>(m_rec->shell.size()));
    m_form.reset();
    m_rec.reset();
}

QTEST_MAIN(TstMonkey)
#include "tst_monkey.moc"
