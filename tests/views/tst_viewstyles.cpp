#include "QCheckHeaderView.h"
#include "QInitCtrlStyle.h"
#include "QTKCheckBox.h"
#include "QTKScrollBar.h"
#include "QTKTableView.h"

#include <QtTest>

class ViewStylesTest : public QObject
{
    Q_OBJECT

private slots:
    void nullControlsAreIgnored();
    void tableView();
    void horizontalHeader();
};

void ViewStylesTest::nullControlsAreIgnored()
{
    QInitCtrlStyle::InitTkTableView(nullptr);
    QInitCtrlStyle::InitHorizontalHeader(nullptr, 40);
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
    auto* bar = qobject_cast<QTKScrollBar*>(table.verticalScrollBar());
    QVERIFY(bar);
    QCOMPARE(bar->styleAttribute().handleColor, QColor(203, 203, 214));
    QVERIFY(table.styleSheet().contains(QStringLiteral("background:#ffffff")));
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

QTEST_MAIN(ViewStylesTest)
#include "tst_viewstyles.moc"
