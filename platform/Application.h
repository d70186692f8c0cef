#pragma once

#include <QString>
#include <QWidget>

#include <memory>

class QApplication;
class QTranslator;

namespace Platform {

// The program's application object. Construct it once, first thing in main;
// it creates the QApplication unless one exists already (as in tests).
class TApplication {
public:
    // Starts Qt's application, unless one exists already. Without a
    // graphical session to show windows in, says so in Italian on standard
    // error and ends the program with status 1.
    TApplication(int& argc, char** argv);
    ~TApplication();
    TApplication(const TApplication&) = delete;
    TApplication& operator=(const TApplication&) = delete;

    // Font names of the window design mapped to installed ones; the
    // application icon from the resource ":/MAINICON" when there is one, with
    // ":/MAINICON-48" and ":/MAINICON-64" as larger sizes when present; and
    // Qt's own texts (context menus, standard buttons) in Italian, whatever
    // the user's locale. A missing catalogue leaves them in English.
    void Initialize();

    // Ties the running program to its desktop entry (id without ".desktop"),
    // so the desktop can match its windows to the menu entry and icon.
    void SetDesktopEntry(const QString& id);

    // Creates a form of class T into ref; the first form created is the main
    // window, shown by Run.
    template <class T> void CreateForm(T*& ref)
    {
        ref = new T();
        m_forms.emplace_back(ref);
        if (!m_mainForm)
            m_mainForm = ref;
    }

    // Shows the main window and handles events until it is closed. Returns
    // the program's exit status.
    int Run();

    QWidget* MainForm() const { return m_mainForm; }
    // Makes form the main window (the owner of shell calls) without handing
    // it over; null for none. CreateForm does this for the first form; a test
    // does it for the window it drives.
    void SetMainForm(QWidget* form) { m_mainForm = form; }

private:
    std::unique_ptr<QApplication> m_ownApp;
    std::unique_ptr<QTranslator> m_qtTexts;
    std::vector<std::unique_ptr<QWidget>> m_forms;
    QWidget* m_mainForm = nullptr;
};

// The application object, or null before it is constructed.
extern TApplication* Application;

// The main window, for owners of shell calls; null without an application.
QWidget* MainWindow();

// The title of the boxes and the taskbar: the program file's name without its
// folder, cut before its first ".", every character after the first in lower
// case ("RarErada.exe" -> "Rarerada"). Empty for an empty name.
QString ApplicationTitleFor(const QString& programPath);

// ApplicationTitleFor of the running program.
QString ApplicationTitle();

// Font substitutions that stand in for the design's Windows fonts.
void MapDesignFonts();

} // namespace Platform
