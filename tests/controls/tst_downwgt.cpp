#include "QDownWgt.h"

#include <QApplication>
#include <QSignalSpy>
#include <QtTest>

// The pop-up hides itself and says so when its window stops being the active one.
class TestDownWgt : public QObject
{
    Q_OBJECT

private slots:
    void hidesWhenItsWindowIsDeactivated()
    {
        QWidget owner;
        owner.show();
        QDownWgt popup(&owner);
        popup.resize(80, 120);
        popup.setIsPopupDlg(true);
        popup.show();
        QVERIFY(QTest::qWaitForWindowExposed(&popup));
        QSignalSpy focusOut(&popup, &QDownWgt::emitFocusOut);

        QEvent other(QEvent::WindowActivate);
        QApplication::sendEvent(&popup, &other);
        QVERIFY(popup.isVisible());
        QCOMPARE(focusOut.count(), 0);

        QEvent deactivate(QEvent::WindowDeactivate);
        QApplication::sendEvent(&popup, &deactivate);
        QVERIFY(!popup.isVisible());
        QCOMPARE(focusOut.count(), 1);
        // Whether it counts as popped up is its owner's to say.
        QVERIFY(popup.isPopupDlg());
    }

    void isAFramelessDialog()
    {
        QDownWgt popup;
        QVERIFY(popup.windowFlags().testFlag(Qt::FramelessWindowHint));
        QVERIFY(popup.testAttribute(Qt::WA_TranslucentBackground));
        QVERIFY(!popup.isPopupDlg());
    }
};

QTEST_MAIN(TestDownWgt)
#include "tst_downwgt.moc"
