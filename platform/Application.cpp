#include "Application.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QIcon>

namespace Platform {

TApplication* Application = nullptr;

TApplication::TApplication(int& argc, char** argv)
{
    if (!QApplication::instance())
        m_ownApp = std::make_unique<QApplication>(argc, argv);
    Application = this;
}

TApplication::~TApplication()
{
    m_forms.clear();
    if (Application == this)
        Application = nullptr;
}

void TApplication::Initialize()
{
    MapDesignFonts();
    if (QFile::exists(QStringLiteral(":/MAINICON")))
        QApplication::setWindowIcon(QIcon(QStringLiteral(":/MAINICON")));
}

int TApplication::Run()
{
    if (!m_mainForm)
        return 0;
    m_mainForm->show();
    return QApplication::exec();
}

QWidget* MainWindow()
{
    return Application ? Application->MainForm() : nullptr;
}

QString ApplicationTitleFor(const QString& programPath)
{
    const QString name = QFileInfo(programPath).fileName();
    const QString base = name.left(name.indexOf(u'.'));
    if (base.isEmpty())
        return base;
    return base.left(1) + base.mid(1).toLower();
}

QString ApplicationTitle()
{
    return ApplicationTitleFor(QCoreApplication::applicationFilePath());
}

void MapDesignFonts()
{
    // Liberation Sans has the widths of the Windows sans serif the layout was
    // drawn with; DejaVu Sans, the usual fallback, would overflow the labels.
    QFont::insertSubstitution(QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans"));
}

} // namespace Platform
