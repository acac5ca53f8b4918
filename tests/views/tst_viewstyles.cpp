/*
 * Runs each QInitCtrlStyle function on a fresh table view, header view or sort model and checks
 * the settings it leaves behind. Most tests inspect a widget that has not been shown. The
 * scrolling tests show the table and wait for it to be exposed, because rows loading and ranges
 * being reported depend on the real scroll bar. The sort-model test is data-driven: its two rows
 * compare the plain look, where the hovered row gets a blue background, with the striped look.
 * Each row is checked through the proxy's BackgroundRole and ForegroundRole.
 */
#include "ChunkRows.h"
#include "EventWait.h"
#include "QCheckHeaderView.h"
#include "QInitCtrlStyle.h"
#include "QTKCheckBox.h"
#include "QTKBaseSortModel.h"
#include "QTKDataTableView.h"
#include "QTKScrollBar.h"
#include "QTKTableView.h"
#include "QTkDynamicModel.h"
#include "TitleModel.h"

#include <QScrollBar>
#include <QStandardItemModel>
#include <QtTest>

class ViewStylesTest : public QObject
{
    Q_OBJECT

private slots:
    void nullControlsAreIgnored();
    void tableView();
    void scrollingLoadsMoreRows();
    void styledDataTableReportsItsRange();
    void horizontalHeader();
    void sortModel_data();
    void sortModel();
    void viewModelFont();
};

// This test has no checks of its own: it passes as long as none of the five calls crashes when
// given a null control.
void ViewStylesTest::nullControlsAreIgnored()
{
    QInitCtrlStyle::InitTkTableView(nullptr);
    QInitCtrlStyle::InitHorizontalHeader(nullptr, 40);
    QInitCtrlStyle::InitTkSortModel(nullptr);
    QInitCtrlStyle::InitTkSortModel2(nullptr);
    QInitCtrlStyle::InitViewModelFont(nullptr);
}

void ViewStylesTest::tableView()
{
    QTKTableView table;
    QInitCtrlStyle::InitTkTableView(&table);
    QVERIFY(table.horizontalHeader()->isHidden());
    QVERIFY(!table.showGrid());
    QVERIFY(!table.wordWrap());
    QCOMPARE(table.selectionBehavior(), QAbstractItemView::SelectRows);
    QCOMPARE(table.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QCOMPARE(table.verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
    // The styled table is expected to have replaced its vertical bar with a QTKScrollBar. The
    // QVERIFY stops the test before the null pointer would be dereferenced on the next line.
    auto* bar = qobject_cast<QTKScrollBar*>(table.verticalScrollBar());
    QVERIFY(bar);
    QCOMPARE(bar->styleAttribute().handleColor, QColor(203, 203, 214));
    QVERIFY(table.styleSheet().contains(QStringLiteral("background:#ffffff")));
}

void ViewStylesTest::scrollingLoadsMoreRows()
{
    // The styled table has the product's own scroll bar; a long list still
    // loads its next block when that bar reaches the bottom.
    ChunkRows rows(250);
    // The model starts with 250 rows, and the waits below expect them to appear in blocks of 100:
    // 100 once the table is shown, then 200 after one scroll to the bottom.
    TitleModel<QTkDynamicModel> model;
    model.setHeaderList({QStringLiteral("Chat")});
    model.setDatas(&rows.rows);
    QTKTableView table;
    QInitCtrlStyle::InitTkTableView(&table);
    table.setModel(&model);
    table.resize(300, 200);
    table.show();
    QVERIFY(QTest::qWaitForWindowExposed(&table));
    WAIT_FOR_COMPARE(model.rowCount(), 100);

    // Setting the value to the bar's maximum stands in for the user dragging the bar to the
    // bottom.
    table.verticalScrollBar()->setValue(table.verticalScrollBar()->maximum());
    WAIT_FOR_COMPARE(model.rowCount(), 200);
}

void ViewStylesTest::styledDataTableReportsItsRange()
{
    // Styled as the backup list is: through the style function, which sees a plain table.
    QStandardItemModel model(40, 1);
    QTKDataTableView table;
    // The scroll mode is set per item before styling, so a scroll value counts whole rows. A value
    // of 5 means row 5 is the first one visible.
    table.setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    QInitCtrlStyle::InitTkTableView(&table);
    table.setModel(&model);
    table.resize(300, 270);
    table.show();
    QVERIFY(QTest::qWaitForWindowExposed(&table));
    QVERIFY(qobject_cast<QTKScrollBar*>(table.verticalScrollBar()));
    // The spy only records emissions from this point on, so last() holds the range that the scroll
    // below produced.
    QSignalSpy range(&table, &QTKDataTableView::emitRefreshDataRange);

    table.verticalScrollBar()->setValue(5);
    QVERIFY(!range.isEmpty());
    // The expected range runs from the first visible row to that row plus the visible count. For
    // example, if 9 rows fit, the range is {5, 14}.
    QCOMPARE(range.last(), QVariantList({5, 5 + table.visibleItemCount()}));
}

void ViewStylesTest::horizontalHeader()
{
    QCheckHeaderView header(Qt::Horizontal);
    QInitCtrlStyle::InitHorizontalHeader(&header, 40);
    QVERIFY(header.checkBox()->isHidden());
    QCOMPARE(header.height(), 40);
    QCOMPARE(header.font().pixelSize(), 15);
    QCOMPARE(header.getTextColor(), QColor(57, 57, 57));
    QVERIFY(!header.getOrderFlagsUpImg().isNull());
    QVERIFY(!header.getOrderFlagsDownImg().isNull());
    QVERIFY(header.isSortIndicatorShown());
    QVERIFY(header.sectionsClickable());
    QVERIFY(!header.sectionsMovable());
    QVERIFY(!header.highlightSections());
    QCOMPARE(header.defaultAlignment(), Qt::AlignLeft | Qt::AlignVCenter);
}

void ViewStylesTest::sortModel_data()
{
    // Each row of data gives the background expected for an even row, an odd row and the hovered
    // row, for one of the two looks.
    QTest::addColumn<bool>("striped");
    QTest::addColumn<QColor>("evenRow");
    QTest::addColumn<QColor>("oddRow");
    QTest::addColumn<QColor>("hoverRow");
    // The striped look has no hover colour: the hovered row keeps its stripe.
    QTest::newRow("white rows, blue hover") << false << QColor(Qt::white) << QColor(Qt::white) << QColor(237, 244, 255);
    QTest::newRow("striped rows") << true << QColor(237, 244, 255) << QColor(Qt::white) << QColor(Qt::white);
}

void ViewStylesTest::sortModel()
{
    QFETCH(bool, striped);
    QFETCH(QColor, evenRow);
    QFETCH(QColor, oddRow);
    QFETCH(QColor, hoverRow);

    // The three names go into the source in the order shown. An ascending sort on column 0 turns
    // them into Family, Jonas, Mara, which is why row 0 is checked to be "Family".
    ChunkRows rows{"Mara", "Family", "Jonas"};
    TitleModel<QBaseDetailsModel> source;
    source.setHeaderList({QStringLiteral("Chat")});
    source.setDatas(&rows.rows);
    QTKBaseSortModel model;
    model.setSourceModel(&source);
    if (striped)
        QInitCtrlStyle::InitTkSortModel2(&model);
    else
        QInitCtrlStyle::InitTkSortModel(&model);

    QCOMPARE(model.sortColumn(), 0);
    QCOMPARE(model.sortOrder(), Qt::AscendingOrder);
    QCOMPARE(model.index(0, 0).data().toString(), QStringLiteral("Family"));
    QVERIFY(!model.dynamicSortFilter());
    QCOMPARE(model.filterKeyColumn(), -1);
    // Row 1 is a proxy row, here "Jonas". Rows 0 and 2 sit on either side of it and keep the
    // even-row colour.
    model.setHoverRow(1);
    QCOMPARE(model.index(0, 0).data(Qt::BackgroundRole).value<QBrush>().color(), evenRow);
    QCOMPARE(model.index(2, 0).data(Qt::BackgroundRole).value<QBrush>().color(), evenRow);
    QCOMPARE(model.index(1, 0).data(Qt::BackgroundRole).value<QBrush>().color(), hoverRow);
    // A hover row of -1 matches no row, so row 1 falls back to the odd-row colour.
    model.setHoverRow(-1);
    QCOMPARE(model.index(1, 0).data(Qt::BackgroundRole).value<QBrush>().color(), oddRow);
    QCOMPARE(model.index(0, 0).data(Qt::ForegroundRole).value<QBrush>().color(), QColor(57, 57, 57));
}

void ViewStylesTest::viewModelFont()
{
    QTKBaseSortModel model;
    // The cast picks the draw-attribute base of the sort model, since that base is the type the
    // font function takes.
    QInitCtrlStyle::InitViewModelFont(static_cast<QTKViewModelDrawAttribute*>(&model));
    QCOMPARE(model.textFont().family(), QStringLiteral("helvetica neue"));
    QCOMPARE(model.textFont().pixelSize(), 13);
}

QTEST_MAIN(ViewStylesTest)
#include "tst_viewstyles.moc"
