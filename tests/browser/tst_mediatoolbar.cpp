/*
 * Tests the media tool bar's sort and size menus, the select menus behind them, and how the sort
 * model turns a sort key into a column. Most tests show a bar through ShownMediaBar at a fixed
 * geometry. They open a menu by clicking its button or calling popSortMenu, click an entry at the
 * centre of its visual rect, and read the outcome from QSignalSpy records, the selected row and
 * each entry's icon. A clicked menu stays open; a focus loss closes it, and where the cursor was
 * at that moment decides whether the next popSortMenu opens it again.
 */
#include "EventWait.h"
#include "QAppFileSortModel.h"
#include "QBaseSelectMenu.h"
#include "QMediaToolWgt.h"
#include "QTKBaseButton.h"
#include "QTKFontSubstitution.h"
#include "QTKListView.h"
#include "QTKProjectPath.h"

#include <QCursor>
#include <QFocusEvent>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QtTest>

using namespace Wat_Browser;

namespace {

// An empty name gives an empty string, which stands for an entry with no arrow icon; any other
// name becomes a path under the resource root's recovery image folder.
QString arrow(const char* name)
{
    return name[0] ? QTKProjectPath::getResourcePath() + QStringLiteral("/image/MainWgt/Recovery/") + name : QString();
}

// The entry's icon as the menu's list shows it.
QString shownIcon(QBaseSelectMenu* menu, int row)
{
    return menu->listView()->model()->index(row, 0).data(Qt::DecorationRole).toString();
}

// Clicks the centre of the entry's visual rect inside the list's viewport, so the click goes
// through the list's own mouse handling.
void clickEntry(QBaseSelectMenu* menu, int row)
{
    QTKListView* list = menu->listView();
    const QRect entry = list->visualRect(list->model()->index(row, 0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, entry.center());
}

// Sends a synthetic FocusOut straight to the menu, so the menu reacts as if it had lost focus
// while focus does not actually move anywhere.
void loseFocus(QBaseSelectMenu* menu)
{
    QFocusEvent out(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
    QApplication::sendEvent(menu, &out);
}

// The bar sits at (100, 100) and is 700 by 60; buttonsSitAtTheRightEnd depends on that width and
// on the height's middle, 30. If the window is never exposed, the fixture only warns, and later
// checks on visibility fail instead.
struct ShownMediaBar
{
    ShownMediaBar()
    {
        bar.setGeometry(100, 100, 700, 60);
        bar.show();
        if (!QTest::qWaitForWindowExposed(&bar))
            qWarning("the bar was not shown");
    }
    QMediaToolWgt bar;
};

} // namespace

class TestMediaToolBar : public QObject
{
    Q_OBJECT

private slots:
    // The enums are registered so QSignalSpy can store ViewSortMode and ViewSizeMode arguments and
    // give them back through value<>().
    void initTestCase()
    {
        QTKFontSubstitution::install();
        qRegisterMetaType<ViewSortMode>();
        qRegisterMetaType<ViewSizeMode>();
    }

    // Picking the entry of the current key flips the order; picking another key keeps it. Row 0
    // sends mode 3 and row 1 sends mode 2, and only the chosen entry shows an arrow. For example,
    // in the third row the bar starts at mode 3 with false, row 1 is clicked, and the signal
    // carries 2 and false, with the down arrow on the size entry and none on the name entry.
    void sortChoiceFlipsOrKeepsTheOrder_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("ascending");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("newMode");
        QTest::addColumn<bool>("newAscending");
        QTest::addColumn<QString>("nameIcon");
        QTest::addColumn<QString>("sizeIcon");
        QTest::newRow("name again turns down") << 3 << true << 0 << 3 << false << arrow("order_flag_down.png") << "";
        QTest::newRow("name again turns up") << 3 << false << 0 << 3 << true << arrow("order_flag_up.png") << "";
        QTest::newRow("size keeps down") << 3 << false << 1 << 2 << false << "" << arrow("order_flag_down.png");
        QTest::newRow("size from no key keeps up") << 0 << true << 1 << 2 << true << "" << arrow("order_flag_up.png");
    }

    void sortChoiceFlipsOrKeepsTheOrder()
    {
        QFETCH(int, mode);
        QFETCH(bool, ascending);
        QFETCH(int, row);
        QFETCH(int, newMode);
        QFETCH(bool, newAscending);
        QFETCH(QString, nameIcon);
        QFETCH(QString, sizeIcon);
        ShownMediaBar shown;
        QMediaToolWgt& bar = shown.bar;
        bar.setSelectSortMenu(ViewSortMode(mode), ascending);
        QSignalSpy changed(&bar, &QMediaToolWgt::emitSortModelChange);

        QTest::mouseClick(bar.sortButton(), Qt::LeftButton);
        QVERIFY(bar.sortMenu()->isVisible());
        clickEntry(bar.sortMenu(), row);

        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.first().at(0).value<ViewSortMode>(), ViewSortMode(newMode));
        QCOMPARE(changed.first().at(1).toBool(), newAscending);
        QCOMPARE(bar.sortMenu()->getSelectedItem(), row);
        QCOMPARE(shownIcon(bar.sortMenu(), 0), nameIcon);
        QCOMPARE(shownIcon(bar.sortMenu(), 1), sizeIcon);
        // The menu stays until it loses the focus.
        QVERIFY(bar.sortMenu()->isVisible());
    }

    // Makes the menu the active, focused window first, so any FocusOut caused by the click would
    // close it; the test proves the click is reported once and the menu stays visible.
    void clickOnAnEntryKeepsTheFocusOnTheMenu()
    {
        ShownMediaBar shown;
        QMediaToolWgt& bar = shown.bar;
        bar.popSortMenu();
        QApplication::setActiveWindow(bar.sortMenu());
        WAIT_FOR(bar.sortMenu()->isActiveWindow());
        bar.sortMenu()->setFocus(Qt::OtherFocusReason);
        QSignalSpy clicked(bar.sortMenu(), &QBaseSelectMenu::ItemClicked);
        clickEntry(bar.sortMenu(), 1);
        QCOMPARE(clicked.count(), 1);
        QVERIFY(bar.sortMenu()->isVisible());
    }

    // SortNone selects no entry (-1) and clears both arrows; switching to SortBySize with true
    // selects row 1 and gives it the up arrow.
    void noSortKeyShowsNoArrow()
    {
        QMediaToolWgt bar;
        bar.setSelectSortMenu(SortNone, true);
        QCOMPARE(bar.sortMenu()->getSelectedItem(), -1);
        QVERIFY(shownIcon(bar.sortMenu(), 0).isEmpty());
        QVERIFY(shownIcon(bar.sortMenu(), 1).isEmpty());
        bar.setSelectSortMenu(SortBySize, true);
        QCOMPARE(bar.sortMenu()->getSelectedItem(), 1);
        QCOMPARE(shownIcon(bar.sortMenu(), 1), arrow("order_flag_up.png"));
    }

    // Entry 2 of the size menu is SizeSmall. A mode outside the menu's entries, such as 7, leaves
    // no entry selected rather than keeping the old one.
    void sizeChoiceIsSent()
    {
        ShownMediaBar shown;
        QMediaToolWgt& bar = shown.bar;
        QSignalSpy changed(&bar, &QMediaToolWgt::emitSizeModelChange);
        QTest::mouseClick(bar.sizeButton(), Qt::LeftButton);
        QVERIFY(bar.sizeMenu()->isVisible());
        clickEntry(bar.sizeMenu(), 2);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.first().first().value<ViewSizeMode>(), SizeSmall);
        QCOMPARE(bar.sizeMode(), SizeSmall);

        bar.setSelectSizeMenu(ViewSizeMode(7));
        QCOMPARE(bar.sizeMenu()->getSelectedItem(), -1);
    }

    // The menu is centred horizontally on the button and placed 2 px below the button's top. For
    // example, a 214 px menu over a 30 px button is shifted (214 - 30) / 2 = 92 px to the left of
    // the button.
    void menuDropsUnderItsButton()
    {
        ShownMediaBar shown;
        QMediaToolWgt& bar = shown.bar;
        QTest::mouseClick(bar.sizeButton(), Qt::LeftButton);
        QBaseSelectMenu* menu = bar.sizeMenu();
        const QPoint button = bar.sizeButton()->mapToGlobal(QPoint(0, 0));
        QCOMPARE(menu->pos(), QPoint(button.x() - (menu->width() - bar.sizeButton()->width()) / 2, button.y() + 2));
        QVERIFY(menu->getIsPopupDlg());
    }

    // Only a cursor strictly inside the button stops the next popSortMenu from opening; points on
    // the button's left edge (x 0) or top edge (y 0) count as elsewhere.
    void focusLossOnTheButtonLeavesTheCloseToIt_data()
    {
        QTest::addColumn<QPoint>("cursorInButton");
        QTest::addColumn<bool>("nextClickOpens");
        QTest::newRow("elsewhere") << QPoint(-50, 5) << true;
        QTest::newRow("inside the button") << QPoint(10, 10) << false;
        QTest::newRow("its very left edge") << QPoint(0, 10) << true;
        QTest::newRow("its very top edge") << QPoint(10, 0) << true;
    }

    void focusLossOnTheButtonLeavesTheCloseToIt()
    {
        QFETCH(QPoint, cursorInButton);
        QFETCH(bool, nextClickOpens);
        ShownMediaBar shown;
        QMediaToolWgt& bar = shown.bar;
        QSignalSpy focusOut(bar.sortMenu(), &QBaseSelectMenu::FocusOut);
        bar.popSortMenu();
        QVERIFY(bar.sortMenu()->isVisible());

        QCursor::setPos(bar.sortButton()->mapToGlobal(cursorInButton));
        loseFocus(bar.sortMenu());
        QCOMPARE(focusOut.count(), 1);
        QVERIFY(!bar.sortMenu()->isVisible());

        bar.popSortMenu();
        // Visibility and the popup flag must agree: when the menu stays shut, getIsPopupDlg is
        // false as well.
        QCOMPARE(bar.sortMenu()->isVisible(), nextClickOpens);
        QCOMPARE(bar.sortMenu()->getIsPopupDlg(), nextClickOpens);
    }

    // With one entry, indexes 1 and -1 are out of range: the getters return an invalid or empty
    // value and setIcon returns false. An empty icon on a valid row is accepted, and selecting row
    // 5 leaves the selection at -1.
    void menuAccessorsOutOfRange()
    {
        QSortModeMenu menu;
        menu.addAction(QStringLiteral("Name"), 3, QString());
        QVERIFY(!menu.getItemData(1).isValid());
        QVERIFY(!menu.getItemData(-1).isValid());
        QVERIFY(menu.itemText(1).isEmpty());
        QVERIFY(!menu.setIcon(1, QStringLiteral("x.png")));
        QVERIFY(!menu.setIcon(-1, QStringLiteral("x.png")));
        QVERIFY(menu.setIcon(0, QString()));
        QCOMPARE(menu.getItemData(0).toInt(), 3);
        QCOMPARE(menu.getSelectedItem(), -1);
        menu.setSelectedItem(5);
        QCOMPARE(menu.getSelectedItem(), -1);
        menu.clearActions();
        QCOMPARE(menu.ActionCount(), 0);
    }

    // Before updateMenuWidth, the size is the item size plus 24 in each direction with the height
    // taken per entry: 190 + 24 by 2 × 32 + 24. Afterwards, the width is the left margin 31 plus
    // the widest text plus the right margin 5, plus 10 and 24, and the list is inset 12 px on each
    // side.
    void menuFitsItsEntries()
    {
        QSizeModeMenu menu;
        menu.setDrawTextMargins(31, 0, 5, 0);
        menu.setItemSize(QSize(190, 32));
        menu.addActions({QStringLiteral("Large"), QStringLiteral("A much longer entry text")});
        QCOMPARE(menu.size(), QSize(190 + 24, 2 * 32 + 24));
        menu.updateMenuWidth();
        const int widest = QFontMetrics(menu.listView()->font()).horizontalAdvance(QStringLiteral("A much longer entry text"));
        QCOMPARE(menu.width(), 31 + widest + 5 + 10 + 24);
        QCOMPARE(menu.listView()->geometry(), QRect(12, 12, menu.width() - 24, 64));
        QVERIFY(menu.isMenuMod());
    }

    // scanningSet returns the bar to name order, the true order flag and medium size (menu row 1),
    // and disables both buttons until scanFinishedSet.
    void scanStartResetsTheModes()
    {
        QMediaToolWgt bar;
        bar.setSelectSortMenu(SortBySize, false);
        bar.setSelectSizeMenu(SizeLarge);
        bar.scanningSet();
        QCOMPARE(bar.sortMode(), SortByName);
        QVERIFY(bar.sortAscending());
        QCOMPARE(bar.sortMenu()->getSelectedItem(), 0);
        QCOMPARE(bar.sizeMode(), SizeMedium);
        QCOMPARE(bar.sizeMenu()->getSelectedItem(), 1);
        QVERIFY(!bar.sortButton()->isEnabled());
        QVERIFY(!bar.sizeButton()->isEnabled());
        bar.scanFinishedSet();
        QVERIFY(bar.sortButton()->isEnabled());
        QVERIFY(bar.sizeButton()->isEnabled());
    }

    // In the 700 px bar, the size button ends 20 px from the right edge (pixel 679), and the sort
    // button ends 20 px left of the size button. The size button is centred on the bar's middle
    // line, y 30.
    void buttonsSitAtTheRightEnd()
    {
        ShownMediaBar shown;
        QMediaToolWgt& bar = shown.bar;
        QCOMPARE(bar.sizeButton()->geometry().right(), 700 - 20 - 1);
        QCOMPARE(bar.sortButton()->geometry().right(), bar.sizeButton()->x() - 20 - 1);
        QCOMPARE(bar.sizeButton()->y(), 30 - bar.sizeButton()->height() / 2);
    }

    // An entry exposes its text, icon path and item size through the standard roles;
    // CheckStateRole is invalid and UserRole is empty.
    void entryRolesOfTheMenuModel()
    {
        QSortModeMenu menu;
        menu.setItemSize(QSize(100, 32));
        menu.addAction(QStringLiteral("Name"), 3, QStringLiteral("/pictures/arrow.png"));
        const QModelIndex entry = menu.listView()->model()->index(0, 0);
        QCOMPARE(entry.data(Qt::DisplayRole).toString(), QStringLiteral("Name"));
        QCOMPARE(entry.data(Qt::DecorationRole).toString(), QStringLiteral("/pictures/arrow.png"));
        QVERIFY(!entry.data(Qt::CheckStateRole).isValid());
        QCOMPARE(entry.data(Qt::SizeHintRole).toSize(), QSize(100, 32));
        QVERIFY(entry.data(Qt::UserRole).toString().isEmpty());
    }

    // The tick is found by colour (blue above 200, red below 120) in the 31 px left margin of each
    // 32 px row; only row 1, the selected one, has it.
    void chosenEntryShowsATickInItsMargin()
    {
        QSortModeMenu menu;
        menu.setDrawTextMargins(31, 0, 30, 0);
        menu.setItemSize(QSize(100, 32));
        menu.addAction(QStringLiteral("Name"), 3, QString());
        menu.addAction(QStringLiteral("Size"), 2, QString());
        menu.setSelectedItem(1);
        menu.show();
        QVERIFY(QTest::qWaitForWindowExposed(&menu));
        const QImage shot = menu.listView()->viewport()->grab().toImage();
        const auto tickIn = [&shot](int top) {
            for (int y = top; y < top + 32; ++y) {
                for (int x = 0; x < 31; ++x) {
                    const QColor pixel = shot.pixelColor(x, y);
                    if (pixel.blue() > 200 && pixel.red() < 120)
                        return true;
                }
            }
            return false;
        };
        QVERIFY(!tickIn(0));
        QVERIFY(tickIn(32));
    }

    // Mode 2 maps to column 1 and mode 3 to column 0; mode 0 and the unknown mode 5 give column
    // -1. lastSortMode keeps whatever mode was passed, even an unknown one, and lastSortOrder
    // keeps the order.
    void sortKeyBecomesAColumn_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("column");
        QTest::newRow("size") << 2 << 1;
        QTest::newRow("name") << 3 << 0;
        QTest::newRow("none") << 0 << -1;
        QTest::newRow("unknown") << 5 << -1;
    }

    void sortKeyBecomesAColumn()
    {
        QFETCH(int, mode);
        QFETCH(int, column);
        QStandardItemModel source(3, 2);
        QAppFileSortModel proxy;
        proxy.setSourceModel(&source);
        proxy.sortMode(ViewSortMode(mode), Qt::DescendingOrder);
        QCOMPARE(proxy.sortColumn(), column);
        QCOMPARE(proxy.lastSortMode(), ViewSortMode(mode));
        QCOMPARE(proxy.lastSortOrder(), Qt::DescendingOrder);
    }
};

QTEST_MAIN(TestMediaToolBar)
#include "tst_mediatoolbar.moc"
