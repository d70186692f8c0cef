#include <QTest>
class TstForm1 : public QObject { Q_OBJECT };
QTEST_MAIN(TstForm1)
#include "tst_form1.moc"
