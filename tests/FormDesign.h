#pragma once

#include "UFrmProva.h"

#include <QRect>
#include <QString>

#include <map>
#include <vector>

// The window as designed: each control's name, kind, place and size in
// logical pixels, initial text, hint and whether Tab stops on it.
// Labels size themselves to their caption from the font, so their width and
// height are compared within LabelSlack pixels.
namespace FormDesign {

struct Designed {
    QString name;
    QString kind; // "label", "mask", "edit" or "button"
    QRect bounds;
    QString text;
    QString hint;
    bool tabStop;
};

inline constexpr int LabelWidthSlack = 5;
inline constexpr int LabelHeightSlack = 3;

inline const std::vector<Designed>& Controls()
{
    static const QString links = QStringLiteral("Visita il nostro sito per gli aggiornamenti");
    static const std::vector<Designed> controls = {
        {"LB1", "label", QRect(232, 24, 6, 20), "", "", false},
        {"Label1", "label", QRect(16, 32, 17, 13), "ABI", "", false},
        {"Label2", "label", QRect(16, 64, 21, 13), "CAB", "", false},
        {"Label3", "label", QRect(16, 104, 53, 13), "c/c 12 car.", "", false},
        {"Label4", "label", QRect(264, 32, 29, 13), "BBAN", "", false},
        {"Label5", "label", QRect(312, 48, 153, 13), "CIN 1 ABI 5 CAB 5 C/C 12 = 23 ", "", false},
        {"Label6", "label", QRect(264, 112, 25, 13), "IBAN", "", false},
        {"Label7", "label", QRect(216, 152, 79, 13), "Il nostro sito web", links, false},
        {"Label8", "label", QRect(200, 176, 111, 13), "Contatta lo sviluppatore", links, false},
        {"E1", "mask", QRect(88, 24, 121, 21), "     ", "Inserire l'ABI (5 car.)", true},
        {"E2", "mask", QRect(88, 56, 121, 21), "     ", "Inserire il CAB (5 car.)", true},
        {"E3", "edit", QRect(88, 96, 121, 21), "", "Inserire il C7C (12 car.)", true},
        {"Edit1", "edit", QRect(312, 24, 169, 21), "", "Inserire il BBAN (23 car.)", true},
        {"Edit2", "edit", QRect(312, 104, 185, 21), "", "Inserire l'IBAN (27 car. per l'Italia)", true},
        {"Bt", "button", QRect(88, 128, 75, 25), "Calcola CIN", "", true},
        {"BtCheck", "button", QRect(344, 72, 75, 25), "Test BBAN", "", true},
        {"BTCheckIBAN", "button", QRect(344, 136, 75, 25), "Test IBAN", "", true},
    };
    return controls;
}

// A control of the form by its name in the design.
inline QWidget* Control(const TForm1& form, const QString& name)
{
    const std::map<QString, QWidget*> controls = {
        {"Bt", form.Bt},
        {"E1", form.E1},
        {"E2", form.E2},
        {"E3", form.E3},
        {"LB1", form.LB1},
        {"Edit1", form.Edit1},
        {"BtCheck", form.BtCheck},
        {"Label1", form.Label1},
        {"Label2", form.Label2},
        {"Label3", form.Label3},
        {"Label4", form.Label4},
        {"Label5", form.Label5},
        {"Edit2", form.Edit2},
        {"Label6", form.Label6},
        {"BTCheckIBAN", form.BTCheckIBAN},
        {"Label7", form.Label7},
        {"Label8", form.Label8},
    };
    return controls.at(name);
}

} // namespace FormDesign
