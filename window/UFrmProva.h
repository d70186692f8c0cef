#pragma once

#include "Controls.h"
#include "MaskEdit.h"

// The program's one window: CIN computation, BBAN and IBAN tests, two links.
// Every value is read from the controls when an event needs it; the form
// keeps no other state.
class TForm1 : public Platform::TForm {
    Q_OBJECT
public:
    explicit TForm1(QWidget* parent = nullptr);

    // Owned by the form, as Qt children.
    Platform::TButton* Bt;
    Platform::TMaskEdit* E1;
    Platform::TMaskEdit* E2;
    Platform::TEdit* E3;
    Platform::TLabel* LB1;
    Platform::TEdit* Edit1;
    Platform::TButton* BtCheck;
    Platform::TLabel* Label1;
    Platform::TLabel* Label2;
    Platform::TLabel* Label3;
    Platform::TLabel* Label4;
    Platform::TLabel* Label5;
    Platform::TEdit* Edit2;
    Platform::TLabel* Label6;
    Platform::TButton* BTCheckIBAN;
    Platform::TLabel* Label7;
    Platform::TLabel* Label8;

    // Each handler takes the control that raised the event and may raise a
    // platform error; they are connected through the platform's dispatcher.

    // CIN of E1 (ABI), E2 (CAB) and E3 (account) into LB1, or LB1 emptied
    // when they do not make a BBAN body. Raises EConvertError when E2, then
    // E1, does not read as a number; LB1 is then left as it was.
    void BtClick(QObject* Sender);
    // "Corretto!!!" or "Errore!!!" for the BBAN in Edit1.
    void BtCheckClick(QObject* Sender);
    // The IBAN warning when due, then "Corretto!!!" or "Errore!!!" for Edit2.
    void BTCheckIBANClick(QObject* Sender);
    // Open the web site and a new e-mail to the developer.
    void Label7Click(QObject* Sender);
    void Label8Click(QObject* Sender);
    // Characters still to type: account into Label3, BBAN into Label5.
    void E3Change(QObject* Sender);
    void Edit1Change(QObject* Sender);
};

// The main window, once the application has created it.
extern TForm1* Form1;
