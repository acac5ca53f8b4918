/*
 * Tests that a QTKMenu draws with its style's colours, metrics and rounded frame, and that it
 * keeps the ordinary keyboard behaviour of a menu. Most cases build a SampleMenu, pop it up with
 * shown(), and read pixels of the grabbed image inside the rows that actionGeometry() reports. The
 * helpers rowShows() and lastInkColumn() search those row rectangles for a colour or for the last
 * non-background column. The other cases ask the style for a metric or a size without showing
 * anything.
 */
#include "EventWait.h"
#include "QTKMenu.h"
#include "QTKMenuStyle.h"

#include <QActionGroup>
#include <QShortcut>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Expected pixel colours. They are compared exactly with pixels of an RGB32 grab, so any change to
// the style's palette must be made here as well.
const QColor kArea(225, 225, 225);
const QColor kSelect(144, 200, 246);
const QColor kDisabledText(109, 109, 109);
const QColor kSeparator(0, 223, 223);

// Open, Save with a shortcut, a separator, a disabled Delete and a sub-menu.
struct SampleMenu
{
    // The order of the rows matters to the key navigation test. It expects the separator and the
    // disabled Delete row to sit between Save and More.
    SampleMenu()
    {
        open = menu.addAction("Open");
        save = menu.addAction("Save\tCtrl+S");
        separator = menu.addSeparator();
        remove = menu.addAction("Delete");
        remove->setEnabled(false);
        more = menu.addMenu("More")->menuAction();
    }

    // Pops the menu up only on the first call, so a later call grabs the menu as it is now.
    // Returns a null image if the window is never exposed, and callers that check isNull() fail on
    // that.
    QImage shown()
    {
        if (!menu.isVisible()) {
            menu.popup(QPoint(100, 100));
            if (!QTest::qWaitForWindowExposed(&menu))
                return QImage();
        }
        // The grab is converted to RGB32 so every pixel is opaque and compares equal to the opaque
        // colour constants.
        return menu.grab().toImage().convertToFormat(QImage::Format_RGB32);
    }

    QRect row(QAction* action) const { return menu.actionGeometry(action); }

    QTKMenu menu;
    QAction* open;
    QAction* save;
    QAction* separator;
    QAction* remove;
    QAction* more;
};

// Scans every pixel of the row, edges included, and reports whether any of them has exactly the
// given colour.
bool rowShows(const QImage& image, const QRect& row, const QColor& color)
{
    for (int y = row.top(); y <= row.bottom(); ++y)
        for (int x = row.left(); x <= row.right(); ++x)
            if (image.pixelColor(x, y) == color)
                return true;
    return false;
}

// The rightmost column of the row that is not the row's background.
int lastInkColumn(const QImage& image, const QRect& row, const QColor& background)
{
    // Scans columns from right to left and returns the first one that has any pixel differing from
    // the background. It returns -1 when the whole row is background.
    for (int x = row.right(); x >= row.left(); --x)
        for (int y = row.top(); y <= row.bottom(); ++y)
            if (image.pixelColor(x, y) != background)
                return x;
    return -1;
}

} // namespace

class TestMenu : public QObject
{
    Q_OBJECT

private slots:
    void defaultLookHasTheMenuColours()
    {
        SampleMenu sample;
        // The active action is set before the popup, so the Open row is drawn highlighted in the
        // grab.
        sample.menu.setActiveAction(sample.open);
        const QImage image = sample.shown();
        QVERIFY(!image.isNull());

        QCOMPARE(sample.menu.style()->pixelMetric(QStyle::PM_MenuPanelWidth, nullptr, &sample.menu), 3);
        // Column 1 lies inside the 3-pixel panel border checked just above, and it still shows the
        // area colour.
        QCOMPARE(image.pixelColor(1, image.height() / 2), kArea);
        const QRect open = sample.row(sample.open);
        QCOMPARE(image.pixelColor(open.left() + 2, open.center().y()), kSelect);
        // White text appears only on the highlighted row. The Save row below is expected to have
        // none.
        QVERIFY(rowShows(image, open, Qt::white));
        const QRect save = sample.row(sample.save);
        QCOMPARE(image.pixelColor(save.left() + 2, save.center().y()), kArea);
        QVERIFY(!rowShows(image, save, Qt::white));
        QVERIFY(rowShows(image, sample.row(sample.remove), kDisabledText));
        const QRect separator = sample.row(sample.separator);
        // The pixel in the middle of the separator row, both across and down, must be the
        // separator line colour.
        QCOMPARE(image.pixelColor(separator.center().x(), separator.top() + separator.height() / 2),
                 kSeparator);
    }

    void shortcutIsRightAlignedBeforeTheMargin()
    {
        SampleMenu sample;
        const QImage image = sample.shown();
        const QRect save = sample.row(sample.save);
        const int ink = lastInkColumn(image, save, kArea);
        // The last drawn column of the Save row must fall 14 to 18 pixels left of the row's right
        // edge. On failure the actual column is printed.
        QVERIFY2(ink <= save.right() - 14 && ink >= save.right() - 18, qPrintable(QString::number(ink)));
    }

    void shortcutMakesARow32PixelsWider()
    {
        QTKMenu menu;
        // With a fixed item height the row height comes from setItemHeight, not from the 16-pixel
        // contents height.
        menu.setItemHeight(30);
        QStyleOptionMenuItem item;
        item.initFrom(&menu);
        item.menuItemType = QStyleOptionMenuItem::Normal;
        item.menuHasCheckableItems = false;
        item.text = "Open";
        const QSize contents(40, 16);
        // Only the text changes between the two calls. Everything after the tab counts as the
        // shortcut, so the difference in width comes from the shortcut alone.
        const QSize plain = menu.style()->sizeFromContents(QStyle::CT_MenuItem, &item, contents, &menu);
        item.text = "Open\tCtrl+O";
        const QSize withShortcut = menu.style()->sizeFromContents(QStyle::CT_MenuItem, &item, contents, &menu);
        QCOMPARE(withShortcut.width() - plain.width(), 32);
        // The 40-pixel contents plus 52 pixels of padding give 92 by 30.
        QCOMPARE(plain, QSize(40 + 52, 30));
    }

    void fixedRowHeightLeavesSeparatorsAlone()
    {
        SampleMenu sample;
        // The menu is shown first so the separator height below is the one it is drawn with.
        sample.shown();
        const int separatorHeight = sample.row(sample.separator).height();
        // actionGeometry reflects the new height at once, with no new popup needed.
        sample.menu.setItemHeight(30);
        QCOMPARE(sample.row(sample.open).height(), 30);
        QCOMPARE(sample.row(sample.save).height(), 30);
        QCOMPARE(sample.row(sample.remove).height(), 30);
        QCOMPARE(sample.row(sample.separator).height(), separatorHeight);

        // Separators have their own height setting, separate from the item height.
        sample.menu.setSeparatorItemHeight(9);
        QCOMPARE(sample.row(sample.separator).height(), 9);
    }

    void roundedFrameAddsAVerticalMargin_data()
    {
        QTest::addColumn<int>("radius");
        QTest::addColumn<int>("margin");
        // Radius 2 is below the 3-pixel panel width and adds no margin. Radius 6 adds 3 pixels.
        QTest::newRow("square") << 0 << 0;
        QTest::newRow("radius below the frame") << 2 << 0;
        QTest::newRow("radius 6") << 6 << 3;
    }

    void roundedFrameAddsAVerticalMargin()
    {
        QFETCH(int, radius);
        QFETCH(int, margin);
        QTKMenu menu;
        menu.setFrameRadius(radius);
        QCOMPARE(menu.style()->pixelMetric(QStyle::PM_MenuVMargin, nullptr, &menu), margin);
    }

    void roundedFrameLeavesTheCornersClear()
    {
        SampleMenu sample;
        // Unlike shown(), the grab is not converted, so the alpha channel stays available.
        sample.menu.setFrameRadius(8);
        sample.menu.popup(QPoint(100, 100));
        QVERIFY(QTest::qWaitForWindowExposed(&sample.menu));
        const QImage image = sample.menu.grab().toImage();
        // The top-left and bottom-right corner pixels must be fully transparent, while the centre
        // stays opaque.
        QCOMPARE(image.pixelColor(0, 0).alpha(), 0);
        QCOMPARE(image.pixelColor(image.width() / 2, image.height() / 2 + 1).alpha(), 255);
        QCOMPARE(image.pixelColor(image.width() - 1, image.height() - 1).alpha(), 0);
    }

    void mergedColoursMixByTheFactor()
    {
        // The factor is the first colour's share in percent, and the result is truncated. For 50:
        // (225+144)/2 = 184.5 becomes 184, and 425/2 becomes 212. For 33: 99×0.33 = 32.67 becomes
        // 32. A factor of 100 returns the first colour unchanged.
        QCOMPARE(QTKMenuStyle::mergedColors(QColor(225, 225, 225), QColor(144, 200, 246), 50),
                 QColor(184, 212, 235));
        QCOMPARE(QTKMenuStyle::mergedColors(QColor(100, 0, 255), QColor(0, 100, 0), 100), QColor(100, 0, 255));
        QCOMPARE(QTKMenuStyle::mergedColors(QColor(99, 99, 99), QColor(0, 0, 0), 33), QColor(32, 32, 32));
    }

    void checkedItemsShowTheirMarks()
    {
        QTemporaryDir dir;
        QImage tick(28, 28, QImage::Format_ARGB32);
        // A solid magenta picture is easy to tell apart from the menu's own colours.
        tick.fill(QColor(255, 0, 255));
        QVERIFY(tick.save(dir.filePath("tick.png")));

        QTKMenu menu;
        QActionGroup group(&menu);
        QAction* radio = menu.addAction("Radio");
        radio->setCheckable(true);
        radio->setChecked(true);
        group.addAction(radio);
        QAction* check = menu.addAction("Check");
        check->setCheckable(true);
        check->setChecked(true);
        // The image is set only for the first state; the second path is empty. The radio row
        // therefore shows a black mark, while the check row shows the magenta picture.
        menu.setCheckStateImage(dir.filePath("tick.png"), QString());
        menu.popup(QPoint(100, 100));
        QVERIFY(QTest::qWaitForWindowExposed(&menu));
        const QImage image = menu.grab().toImage().convertToFormat(QImage::Format_RGB32);

        const QRect radioRow = menu.actionGeometry(radio);
        const int middle = radioRow.top() + radioRow.height() / 2;
        // Sampled 14 pixels into the row and one line below its middle.
        QCOMPARE(image.pixelColor(radioRow.left() + 14, middle + 1), QColor(Qt::black));
        const QRect checkRow = menu.actionGeometry(check);
        QCOMPARE(image.pixelColor(checkRow.left() + 14, checkRow.top() + checkRow.height() / 2 + 1),
                 QColor(255, 0, 255));
    }

    void arrowKeysMoveThroughTheMenu()
    {
        QWidget window;
        // An application-wide Down shortcut in another window. It must never fire while the menu
        // has focus.
        QShortcut downShortcut(QKeySequence(Qt::Key_Down), &window, nullptr, nullptr, Qt::ApplicationShortcut);
        QSignalSpy stolen(&downShortcut, &QShortcut::activated);
        window.show();

        SampleMenu sample;
        QSignalSpy triggered(sample.save, &QAction::triggered);
        sample.shown();
        // With no active action, the first Down selects the first row, Open.
        QTest::keyClick(&sample.menu, Qt::Key_Down);
        QCOMPARE(sample.menu.activeAction(), sample.open);
        QTest::keyClick(&sample.menu, Qt::Key_Down);
        QCOMPARE(sample.menu.activeAction(), sample.save);
        // The separator and the disabled row are skipped.
        QTest::keyClick(&sample.menu, Qt::Key_Down);
        QCOMPARE(sample.menu.activeAction(), sample.more);
        QTest::keyClick(&sample.menu, Qt::Key_Up);
        QCOMPARE(sample.menu.activeAction(), sample.save);
        QCOMPARE(stolen.count(), 0);

        // Return triggers the active action, which is Save by now, exactly once, and then the menu
        // closes.
        QTest::keyClick(&sample.menu, Qt::Key_Return);
        QCOMPARE(triggered.count(), 1);
        WAIT_FOR(!sample.menu.isVisible());
    }

    void subMenusAreMenusOfTheSameKind()
    {
        QTKMenu menu;
        // The overload taking an icon and a title returns a QTKMenu owned by the parent menu. It
        // gets the same style and a frameless window.
        QTKMenu* sub = menu.addMenu(QIcon(), "More");
        QCOMPARE(sub->parent(), &menu);
        QCOMPARE(sub->title(), QStringLiteral("More"));
        QVERIFY(qobject_cast<QTKMenuStyle*>(sub->style()));
        QVERIFY(sub->windowFlags() & Qt::FramelessWindowHint);
    }
};

QTEST_MAIN(TestMenu)
#include "tst_menu.moc"
