// The reference for the start-up benchmark: a plain Qt window of the
// program's size holding the same kinds and number of widgets (three push
// buttons, two masked and three plain line edits, nine labels), with none of
// the program's own code.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Reference window"));
    window.resize(506, 206);

    for (int i = 0; i < 3; ++i)
        (new QPushButton(QStringLiteral("Button %1").arg(i), &window))->setGeometry(88 + 128 * i, 128, 75, 25);
    for (int i = 0; i < 5; ++i) {
        auto* edit = new QLineEdit(&window);
        if (i < 2)
            edit->setInputMask(QStringLiteral("00000;_"));
        edit->setGeometry(i < 3 ? 88 : 312, 24 + 32 * (i % 3), 121, 21);
    }
    for (int i = 0; i < 9; ++i)
        (new QLabel(QStringLiteral("Label %1").arg(i), &window))->move(16 + 240 * (i / 5), 32 + 24 * (i % 5));

    window.show();
    return QApplication::exec();
}
