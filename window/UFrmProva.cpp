#include "UFrmProva.h"

#include "BkUtils.h"
#include "Dialogs.h"
#include "Dispatch.h"
#include "ShellOpen.h"
#include "SysUtils.h"

TForm1* Form1 = nullptr;

namespace {

const std::string WebSiteAddress = "https://www.zeltrona.it/";
const std::string ContactAddress = "mailto:sviluppo@zeltrona.it";
constexpr int ShowNormal = 1;

const QString Correct = QStringLiteral("Corretto!!!");
const QString Wrong = QStringLiteral("Errore!!!");

// The characters still to type, as the labels count them down.
long long Left(std::size_t length, const QString& text)
{
    return static_cast<long long>(length) - static_cast<long long>(Platform::ToAnsi(text).size());
}

const QString CodeMask = QStringLiteral("00000;1;_");

// LB1 has no caption beside it, and a label's text is read out only as its
// name: the name carries the letter.
QString CinReadOut(const QString& cin)
{
    const QString name = QStringLiteral("CIN calcolato");
    return cin.isEmpty() ? name : name + QStringLiteral(": ") + cin;
}

} // namespace

using namespace Platform;

TForm1::TForm1(QWidget* parent)
    : TForm(QStringLiteral("MS Sans Serif"), 11, parent)
    , Bt(new TButton(QStringLiteral("Calcola CIN"), this))
    , E1(new TMaskEdit(this))
    , E2(new TMaskEdit(this))
    , E3(new TEdit(this))
    , LB1(new TLabel(this))
    , Edit1(new TEdit(this))
    , BtCheck(new TButton(QStringLiteral("Test BBAN"), this))
    , Label1(new TLabel(this))
    , Label2(new TLabel(this))
    , Label3(new TLabel(this))
    , Label4(new TLabel(this))
    , Label5(new TLabel(this))
    , Edit2(new TEdit(this))
    , Label6(new TLabel(this))
    , BTCheckIBAN(new TButton(QStringLiteral("Test IBAN"), this))
    , Label7(new TLabel(this))
    , Label8(new TLabel(this))
{
    SetCaption(QStringLiteral(RARERADA_CAPTION));
    SetClientSize(506, 206);

    LB1->SetBold(16);
    LB1->move(232, 24);
    const auto caption = [](TLabel* label, int left, int top, const QString& text) {
        label->SetCaption(text);
        label->move(left, top);
    };
    caption(Label1, 16, 32, QStringLiteral("ABI"));
    caption(Label2, 16, 64, QStringLiteral("CAB"));
    caption(Label3, 16, 104, QStringLiteral("c/c 12 car."));
    caption(Label4, 264, 32, QStringLiteral("BBAN"));
    caption(Label5, 312, 48, QStringLiteral("CIN 1 ABI 5 CAB 5 C/C 12 = 23 "));
    caption(Label6, 264, 112, QStringLiteral("IBAN"));
    const QString updatesHint = QStringLiteral("Visita il nostro sito per gli aggiornamenti");
    for (TLabel* link : {Label7, Label8}) {
        link->SetLinkStyle(11);
        SetHint(link, updatesHint);
    }
    caption(Label7, 216, 152, QStringLiteral("Il nostro sito web"));
    caption(Label8, 200, 176, QStringLiteral("Contatta lo sviluppatore"));

    for (TMaskEdit* code : {E1, E2})
        code->SetEditMask(CodeMask);
    SetBounds(E1, 88, 24, 121, 21);
    SetHint(E1, QStringLiteral("Inserire l'ABI (5 car.)"));
    SetBounds(E2, 88, 56, 121, 21);
    SetHint(E2, QStringLiteral("Inserire il CAB (5 car.)"));
    SetBounds(E3, 88, 96, 121, 21);
    SetHint(E3, QStringLiteral("Inserire il C7C (12 car.)"));
    SetBounds(Bt, 88, 128, 75, 25);
    SetBounds(Edit1, 312, 24, 169, 21);
    SetHint(Edit1, QStringLiteral("Inserire il BBAN (23 car.)"));
    SetBounds(BtCheck, 344, 72, 75, 25);
    SetBounds(Edit2, 312, 104, 185, 21);
    SetHint(Edit2, QStringLiteral("Inserire l'IBAN (27 car. per l'Italia)"));
    SetBounds(BTCheckIBAN, 344, 136, 75, 25);

    // Each field is read out with its caption; LB1 has no caption of its own.
    Label1->setBuddy(E1);
    Label2->setBuddy(E2);
    Label3->setBuddy(E3);
    Label4->setBuddy(Edit1);
    Label6->setBuddy(Edit2);
    LB1->setAccessibleName(CinReadOut({}));

    const QList<QWidget*> tabOrder = {E1, E2, E3, Bt, Edit1, BtCheck, Edit2, BTCheckIBAN};
    for (qsizetype i = 1; i < tabOrder.size(); ++i)
        setTabOrder(tabOrder[i - 1], tabOrder[i]);
    SetActiveControl(E1);

    OnEvent(Bt, &QPushButton::clicked, this, &TForm1::BtClick);
    OnEvent(BtCheck, &QPushButton::clicked, this, &TForm1::BtCheckClick);
    OnEvent(BTCheckIBAN, &QPushButton::clicked, this, &TForm1::BTCheckIBANClick);
    OnEvent(Label7, &TLabel::clicked, this, &TForm1::Label7Click);
    OnEvent(Label8, &TLabel::clicked, this, &TForm1::Label8Click);
    OnEvent(E3, &QLineEdit::textChanged, this, &TForm1::E3Change);
    OnEvent(Edit1, &QLineEdit::textChanged, this, &TForm1::Edit1Change);
}

void TForm1::BtClick(QObject*)
{
    const std::string account = ToAnsi(E3->Text());
    const int cab = StrToInt(E2->Text());
    const int abi = StrToInt(E1->Text());
    const QString cin = FromAnsi(BkUtils::ComputeCIN(abi, cab, account));
    LB1->SetCaption(cin);
    LB1->setAccessibleName(CinReadOut(cin));
}

void TForm1::BtCheckClick(QObject*)
{
    ShowMessage(BkUtils::CheckBBAN(ToAnsi(Edit1->Text())) ? Correct : Wrong);
}

void TForm1::BTCheckIBANClick(QObject*)
{
    const bool valid
        = BkUtils::CheckIBAN(ToAnsi(Edit2->Text()), [](const std::string& warning) { ShowMessage(FromAnsi(warning)); });
    ShowMessage(valid ? Correct : Wrong);
}

void TForm1::Label7Click(QObject*)
{
    BkUtils::ShellOpen(WebSiteAddress, "", "", ShowNormal);
}

void TForm1::Label8Click(QObject*)
{
    BkUtils::ShellOpen(ContactAddress, " ", " ", ShowNormal);
}

void TForm1::E3Change(QObject*)
{
    Label3->SetCaption(QStringLiteral("c/c %1 car.").arg(Left(BkUtils::AccountLength, E3->Text())));
}

void TForm1::Edit1Change(QObject*)
{
    Label5->SetCaption(QStringLiteral("CIN 1 ABI 5 CAB 5 C/C 12 = %1").arg(Left(BkUtils::BbanLength, Edit1->Text())));
}
