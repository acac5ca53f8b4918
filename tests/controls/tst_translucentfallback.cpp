/*
 * Tests QTKTranslucentFallback, installed once for the run, which looks at compositing when a
 * translucent window or menu is shown. Without compositing, the window loses
 * WA_TranslucentBackground and gets a mask cut to its rounded shape, and the mask follows resizes.
 * With compositing, the attribute stays and the mask is empty. forceCompositing sets an
 * environment variable to "0" or "1" for each test, and cleanup unsets it so the display decides
 * again.
 */
#include "EventWait.h"
#include "QTKMenu.h"
#include "QTKTranslucentFallback.h"

#include <QPainter>
#include <QtTest>

namespace {

// A frameless translucent window with rounded corners, as the program's dialogs are drawn.
class RoundedWindow : public QWidget
{
public:
    RoundedWindow()
    {
        setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
        setAttribute(Qt::WA_TranslucentBackground);
        resize(200, 120);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::white);
        // A radius of 16 leaves the corner pixels unpainted; the mask tests rely on this when they
        // probe points such as (0,0) and (199,119).
        painter.drawRoundedRect(rect(), 16, 16);
    }
};

// The value takes effect at the next show, as the hide-then-show test relies on; cleanup clears it
// after each test.
void forceCompositing(const char* value)
{
    qputenv("PARLOWE_COMPOSITING", value);
}

} // namespace

class TestTranslucentFallback : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QTKTranslucentFallback::install(); }
    void cleanup() { qunsetenv("PARLOWE_COMPOSITING"); }

    void displayDecidesWhenNotForced()
    {
        qunsetenv("PARLOWE_COMPOSITING");
        // Xvfb alone has no compositing manager; the offscreen platform blends everything.
        QCOMPARE(QTKTranslucentFallback::isCompositingActive(), QGuiApplication::platformName() != QLatin1String("xcb"));
    }

    void withoutCompositingAWindowIsOpaqueAndCutToItsShape()
    {
        forceCompositing("0");
        RoundedWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(!window.testAttribute(Qt::WA_TranslucentBackground));
        const QRegion mask = window.mask();
        QVERIFY(mask.contains(QPoint(100, 60)));
        // (100,0) lies on the straight top edge, so it is inside the shape, unlike the rounded
        // corners.
        QVERIFY(mask.contains(QPoint(100, 0)));
        for (const QPoint corner : {QPoint(0, 0), QPoint(199, 0), QPoint(0, 119), QPoint(199, 119)})
            QVERIFY2(!mask.contains(corner), qPrintable(QStringLiteral("%1,%2").arg(corner.x()).arg(corner.y())));

        // The shape follows the window's size.
        window.resize(300, 160);
        // The mask may change only after pending events run, so WAIT_FOR polls; (299,159) is the
        // new bottom-right corner and must be cut away.
        WAIT_FOR(window.mask().contains(QPoint(250, 80)));
        QVERIFY(!window.mask().contains(QPoint(299, 159)));
    }

    void compositingBackOnShowRestoresTranslucency()
    {
        forceCompositing("0");
        RoundedWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Showing again with compositing forced on must undo the earlier fallback: the attribute
        // returns and the mask is cleared.
        window.hide();

        forceCompositing("1");
        window.show();
        QVERIFY(window.testAttribute(Qt::WA_TranslucentBackground));
        QVERIFY(window.mask().isEmpty());
    }

    void withCompositingNothingChanges()
    {
        forceCompositing("1");
        RoundedWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(window.testAttribute(Qt::WA_TranslucentBackground));
        QVERIFY(window.mask().isEmpty());
    }

    void menusFallBackToo()
    {
        forceCompositing("0");
        QTKMenu menu;
        menu.addAction(QStringLiteral("Show Logs..."));
        menu.addAction(QStringLiteral("About"));
        // popup shows through the event loop, hence the wait on visibility; menus must get the
        // same opaque, masked fallback as dialogs.
        menu.popup(QPoint(40, 40));
        WAIT_FOR(menu.isVisible());
        QVERIFY(!menu.testAttribute(Qt::WA_TranslucentBackground));
        QVERIFY(!menu.mask().isEmpty());
        menu.close();
    }
};

QTEST_MAIN(TestTranslucentFallback)
#include "tst_translucentfallback.moc"
