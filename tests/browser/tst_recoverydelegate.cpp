/*
 * Drives QBaseRecoveryDelegate through a real table of two rows and three columns. getItemRect
 * must shrink a cell by the left margin only in column 0 and by the right margin only in the
 * column given to setItemMargins. The top and bottom margins apply to every column, and an unset
 * delegate insets nothing. The tests also check the starting values of the setters and grab the
 * shown viewport to find the bottom line in its colour.
 */
#include "QBaseRecoveryDelegate.h"

#include <QHeaderView>
#include <QStandardItemModel>
#include <QTableView>
#include <QtTest>

// QMargins is used as a data column below, and QTest columns need a registered metatype.
Q_DECLARE_METATYPE(QMargins)

namespace {

// Three columns of 100 pixels, rows 40 high, painted by the delegate.
struct RecoveryTable
{
    // The members are destroyed in reverse order, so the view goes first and never outlives the
    // delegate or model it points at.
    RecoveryTable()
        : model(2, 3)
    {
        view.setItemDelegate(&delegate);
        view.setModel(&model);
        view.verticalHeader()->setDefaultSectionSize(40);
        // With both headers hidden and no grid, cell (0,0) starts at the viewport origin and each
        // cell is exactly 100 by 40.
        view.verticalHeader()->hide();
        view.horizontalHeader()->hide();
        view.setShowGrid(false);
        for (int column = 0; column < 3; ++column)
            view.setColumnWidth(column, 100);
        // The three columns need 300 pixels and the two rows 80, so every cell fits in the
        // viewport unclipped.
        view.resize(320, 120);
        view.show();
    }

    // The option carries only the cell rect, which is all the expected value below is built from.
    QStyleOptionViewItem option(int row, int column) const
    {
        QStyleOptionViewItem option;
        option.rect = view.visualRect(model.index(row, column));
        return option;
    }

    QStandardItemModel model;
    QBaseRecoveryDelegate delegate;
    QTableView view;
};

} // namespace

class TestRecoveryDelegate : public QObject
{
    Q_OBJECT

private slots:
    void itemRectIsTheCellInsetByTheMargins_data()
    {
        QTest::addColumn<int>("lastColumn");
        QTest::addColumn<int>("column");
        QTest::addColumn<QMargins>("inset");
        // Column 0 of a 100-by-40 cell at (0,0) loses 5 on the left and 4 on top, giving x 5..99
        // and y 4..39. Only the last column loses 5 on the right.
        QTest::newRow("last 2, first column") << 2 << 0 << QMargins(5, 4, 0, 0);
        QTest::newRow("last 2, middle column") << 2 << 1 << QMargins(0, 4, 0, 0);
        QTest::newRow("last 2, last column") << 2 << 2 << QMargins(0, 4, 5, 0);
        // With lastColumn 0 the single column counts as both ends, so both side margins apply to
        // it.
        QTest::newRow("last 0, one column is both ends") << 0 << 0 << QMargins(5, 4, 5, 0);
        for (int column = 0; column < 3; ++column)
            QTest::addRow("never set, column %d", column) << -1 << column << QMargins();
    }

    void itemRectIsTheCellInsetByTheMargins()
    {
        QFETCH(int, lastColumn);
        QFETCH(int, column);
        QFETCH(QMargins, inset);
        RecoveryTable table;
        if (lastColumn >= 0)
            table.delegate.setItemMargins(lastColumn, QMargins(5, 4, 5, 0));
        for (int row = 0; row < 2; ++row) {
            const QStyleOptionViewItem option = table.option(row, column);
            // Both rows are checked so that the inset is shown not to depend on the row.
            QCOMPARE(table.delegate.getItemRect(option, table.model.index(row, column)), option.rect - inset);
        }
    }

    void bottomMarginLiftsTheBottomEdge()
    {
        RecoveryTable table;
        // Row 1 spans y 40..79, so the middle column's bottom edge moves from 79 to 76, even
        // though that column is not an end column.
        table.delegate.setItemMargins(2, QMargins(0, 0, 0, 3));
        const QStyleOptionViewItem option = table.option(1, 1);
        QCOMPARE(table.delegate.getItemRect(option, table.model.index(1, 1)).bottom(), option.rect.bottom() - 3);
    }

    void startsWithoutInsetOrColours()
    {
        QBaseRecoveryDelegate delegate;
        // -1 as the last column means no column gets the right margin until setItemMargins is
        // called.
        QCOMPARE(delegate.lastColumn(), -1);
        QCOMPARE(delegate.itemMargins(), QMargins());
        QCOMPARE(delegate.viewBgColor(), QColor(Qt::transparent));
        QCOMPARE(delegate.bottomLineColor(), QColor(Qt::transparent));
        QCOMPARE(delegate.listTop(), 0);

        delegate.setViewBgColor(Qt::white);
        delegate.setListTop(5);
        QCOMPARE(delegate.viewBgColor(), QColor(Qt::white));
        QCOMPARE(delegate.listTop(), 5);
    }

    void bottomLineIsPaintedInItsColour()
    {
        RecoveryTable table;
        const QColor line(237, 244, 255);
        table.delegate.setBottomLineColor(line);
        QCOMPARE(table.delegate.bottomLineColor(), line);
        // The grab is only meaningful after the window is exposed and painted.
        QVERIFY(QTest::qWaitForWindowExposed(&table.view));
        const QImage shot = table.view.viewport()->grab().toImage();
        const QRect cell = table.view.visualRect(table.model.index(0, 1));
        // The line lies on the cell's last pixel row. Testing the centre too shows that the colour
        // marks only the line and does not fill the cell.
        QCOMPARE(shot.pixelColor(cell.center().x(), cell.bottom()), line);
        QVERIFY(shot.pixelColor(cell.center()) != line);
    }
};

QTEST_MAIN(TestRecoveryDelegate)
#include "tst_recoverydelegate.moc"
