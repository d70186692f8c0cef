// The window on a screen scaled by 2 (run with QT_SCALE_FACTOR=2): the same
// layout in logical pixels, twice as many device pixels, every text fitting its
// control and a window icon drawn for that density rather than blown up.
#include "Application.h"
#include "UFrmProva.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "FormDesign.h"

#include <memory>

using namespace Platform;

namespace {

// Logical pixels from the label's top-left corner to the far edge of its
// caption's ink, drawn by a twin label with room to spare.
QSizeF InkExtent(const QLabel& label)
{
    QLabel twin(label.text());
    twin.setFont(label.font());
    twin.setPalette(label.palette());
    twin.setAlignment(label.alignment());
    twin.setContentsMargins(label.contentsMargins());
    twin.resize(label.size() + QSize(40, 20));
    const QImage image = twin.grab().toImage();
    const QRgb background = image.pixel(image.width() - 1, image.height() - 1);
    QSize extent;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != background)
                extent = extent.expandedTo(QSize(x + 1, y + 1));
    return QSizeF(extent) / image.devicePixelRatio();
}

} // namespace

class TstHiDpi : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void windowHasTwiceTheDevicePixels();
    void layoutKeepsItsLogicalPlaces_data();
    void layoutKeepsItsLogicalPlaces();
    void iconIsDrawnForTheDensity();

private:
    std::unique_ptr<TApplication> m_app;
    std::unique_ptr<TForm1> m_form;
};

void TstHiDpi::initTestCase()
{
    int argc = 0;
    m_app = std::make_unique<TApplication>(argc, nullptr);
    m_app->Initialize();
}

void TstHiDpi::init()
{
    m_form = std::make_unique<TForm1>();
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
    QCOMPARE(m_form->devicePixelRatio(), 2.0);
}

void TstHiDpi::cleanup()
{
    m_form.reset();
}

void TstHiDpi::windowHasTwiceTheDevicePixels()
{
    QCOMPARE(m_form->size(), QSize(506, 206));
    const QImage frame = m_form->grab().toImage();
    QCOMPARE(frame.size(), QSize(1012, 412));
    QCOMPARE(frame.devicePixelRatio(), 2.0);
}

void TstHiDpi::layoutKeepsItsLogicalPlaces_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QRect>("bounds");
    for (const FormDesign::Designed& c : FormDesign::Controls())
        QTest::newRow(qPrintable(c.name)) << c.name << c.kind << c.bounds;
}

void TstHiDpi::layoutKeepsItsLogicalPlaces()
{
    QFETCH(QString, name);
    QFETCH(QString, kind);
    QFETCH(QRect, bounds);

    QWidget* control = FormDesign::Control(*m_form, name);
    QVERIFY(control);
    if (kind == "label") {
        QCOMPARE(control->pos(), bounds.topLeft());
        QVERIFY(qAbs(control->width() - bounds.width()) <= FormDesign::LabelWidthSlack);
        QVERIFY(qAbs(control->height() - bounds.height()) <= FormDesign::LabelHeightSlack);
        // The caption drawn with room to spare must leave no ink beyond the label.
        const QSizeF inkSize = InkExtent(*qobject_cast<QLabel*>(control));
        QVERIFY2(inkSize.width() <= control->width() && inkSize.height() <= control->height(),
            qPrintable(QStringLiteral("ink %1x%2 in a %3x%4 label")
                           .arg(inkSize.width())
                           .arg(inkSize.height())
                           .arg(control->width())
                           .arg(control->height())));
    } else {
        QCOMPARE(control->geometry(), bounds);
    }
    if (auto* button = qobject_cast<QPushButton*>(control))
        QVERIFY2(button->fontMetrics().horizontalAdvance(button->text()) < button->width() - 4, "caption cut off");
    QVERIFY2(m_form->rect().contains(control->geometry()), "outside the window");
}

void TstHiDpi::iconIsDrawnForTheDensity()
{
    const QPixmap icon = m_form->windowIcon().pixmap(QSize(32, 32), m_form->devicePixelRatio());
    QCOMPARE(icon.deviceIndependentSize(), QSizeF(32, 32));
    QCOMPARE(icon.size(), QSize(64, 64));
    // The 64-pixel drawing itself, not the 32-pixel one enlarged; the pixmap's
    // premultiplied alpha may shift the edge pixels by a step or two.
    const QImage shown = icon.toImage().convertToFormat(QImage::Format_ARGB32);
    const QImage drawn = QImage(QStringLiteral(":/MAINICON-64")).convertToFormat(QImage::Format_ARGB32);
    int worst = 0;
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x) {
            const QRgb a = shown.pixel(x, y), b = drawn.pixel(x, y);
            for (const int step :
                {qRed(a) - qRed(b), qGreen(a) - qGreen(b), qBlue(a) - qBlue(b), qAlpha(a) - qAlpha(b)})
                worst = qMax(worst, qAbs(step));
        }
    QVERIFY2(worst <= 4, qPrintable(QStringLiteral("differs by up to %1 from the 64-pixel drawing").arg(worst)));
}

QTEST_MAIN(TstHiDpi)
#include "tst_hidpi.moc"
