#include "Application.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QIcon>
#include <QLibraryInfo>
#include <QPixmap>
#include <QTranslator>

namespace Platform {

namespace {

// The program icon from ":/MAINICON" and its larger sizes; a null icon when
// the program carries none.
QIcon ProgramIcon()
{
    QIcon icon;
    for (const char* name : {":/MAINICON", ":/MAINICON-48", ":/MAINICON-64"}) {
        const QString path = QString::fromLatin1(name);
        // The format named, or the reader would probe every image plugin,
        // the resource names having no suffix.
        if (QFile::exists(path))
            icon.addPixmap(QPixmap(path, "PNG"));
    }
    return icon;
}

} // namespace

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
    if (m_qtTexts)
        QCoreApplication::removeTranslator(m_qtTexts.get());
    if (Application == this)
        Application = nullptr;
}

void TApplication::Initialize()
{
    MapDesignFonts();
    if (const QIcon icon = ProgramIcon(); !icon.isNull())
        QApplication::setWindowIcon(icon);

    // The window is Italian only; Qt's menus and buttons follow it rather than
    // the user's locale.
    auto texts = std::make_unique<QTranslator>();
    if (texts->load(QStringLiteral("qtbase_it"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QCoreApplication::installTranslator(texts.get());
        m_qtTexts = std::move(texts);
    }
}

void TApplication::SetDesktopEntry(const QString& id)
{
    QGuiApplication::setDesktopFileName(id);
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
