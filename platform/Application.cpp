#include "Application.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QIcon>
#include <QImage>
#include <QImageReader>
#include <QLibraryInfo>
#include <QPixmap>
#include <QTranslator>

#include <cstdio>
#include <cstdlib>

namespace Platform {

namespace {

std::string ProgramName;
QtMessageHandler QtsHandler = nullptr;

// In force while Qt connects to the display. Without a graphical session Qt
// ends the program with a fatal message in English and an abort; instead the
// user is told in Italian what is missing, and the program ends with status
// 1. Qt's own warnings about the display say the same in English: held back.
void WithoutDisplay(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtFatalMsg) {
        std::fprintf(stderr,
            "%s: serve una sessione grafica (X11 o Wayland) per mostrare la finestra, e non ce n'è nessuna "
            "raggiungibile (DISPLAY o WAYLAND_DISPLAY). Avviare il programma dal desktop.\n",
            ProgramName.c_str());
        std::_Exit(1);
    }
    if (context.category && QByteArray(context.category).startsWith("qt.qpa"))
        return;
    if (QtsHandler)
        QtsHandler(type, context, message);
    else
        std::fprintf(stderr, "%s\n", qPrintable(message));
}

// The program icon from ":/MAINICON" and its larger sizes; a null icon when
// the program carries none.
QIcon ProgramIcon()
{
    QIcon icon;
    for (const char* name : {":/MAINICON", ":/MAINICON-48", ":/MAINICON-64"}) {
        const QString path = QString::fromLatin1(name);
        if (!QFile::exists(path))
            continue;
        // PNG by Qt's own reader. Naming the format is not enough: the reader
        // would still load every image-format plugin (GIF, ICO, JPEG and the
        // JPEG library) to ask each whether it reads PNG, at every start.
        QImageReader reader(path, "PNG");
        reader.setAutoDetectImageFormat(false);
        if (const QImage image = reader.read(); !image.isNull())
            icon.addPixmap(QPixmap::fromImage(image));
    }
    return icon;
}

} // namespace

TApplication* Application = nullptr;

TApplication::TApplication(int& argc, char** argv)
{
    if (!QApplication::instance()) {
        ProgramName = argc > 0 && argv && argv[0] ? QFileInfo(QString::fromLocal8Bit(argv[0])).fileName().toStdString()
                                                  : std::string("RarErada");
        QtsHandler = qInstallMessageHandler(WithoutDisplay);
        m_ownApp = std::make_unique<QApplication>(argc, argv);
        qInstallMessageHandler(QtsHandler);
    }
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
