#include "QRoundMaskWgt.h"

#include <QPushButton>
#include <QtTest>

// The mask over a list: it paints the corners and frame stretched to its size
// and lets every click reach the list under it.
class TestRoundMask : public QObject
{
    Q_OBJECT

private slots:
    void paintsCornersAndPassesClicks()
    {
        QWidget page;
        page.resize(300, 200);
        auto* below = new QPushButton(&page);
        below->setGeometry(0, 0, 300, 200);
        below->setFlat(true);
        below->setStyleSheet(QStringLiteral("QPushButton { background: rgb(0, 0, 255); border: none; }"));
        auto* mask = new QRoundMaskWgt(&page);
        mask->setGeometry(0, 0, 300, 200);
        mask->raise();
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));

        const QImage shot = page.grab().toImage();
        // Outside the rounded corner the mask is white; inside it shows the list.
        QCOMPARE(shot.pixelColor(0, 0), QColor(Qt::white));
        QCOMPARE(shot.pixelColor(299, 199), QColor(Qt::white));
        QCOMPARE(shot.pixelColor(150, 100), QColor(0, 0, 255));

        QSignalSpy clicked(below, &QPushButton::clicked);
        QTest::mouseClick(page.windowHandle(), Qt::LeftButton, Qt::NoModifier, QPoint(150, 100));
        QCOMPARE(clicked.count(), 1);
    }
};

QTEST_MAIN(TestRoundMask)
#include "tst_roundmask.moc"
