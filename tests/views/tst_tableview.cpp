/*
 * Exercises the project's table and list views with small standard models and fakes: tool tips
 * shown after a delay or replaced by a callback, the hover row pushed into source model, sort
 * model and style delegate, double clicks over controls, the Return and Backspace keys, clearing a
 * single selection by clicking empty space, the visible-row range signal and scroll bars set after
 * construction. The Hover classes only store the row they are given so tests can read it back, and
 * HoverDelegate's inControl fakes a pointer over a control. The global tool-tip counters are reset
 * by init before each test.
 */
#include "ChunkRows.h"
#include "EventWait.h"
#include "QTKBaseSortModel.h"
#include "QTKDataTableView.h"
#include "QTKListView.h"
#include "QTKTableView.h"
#include "TitleModel.h"

#include <QCursor>
#include <QHeaderView>
#include <QKeyEvent>
#include <QScrollBar>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QToolTip>
#include <QWheelEvent>
#include <QtTest>

namespace {

// A model that keeps the hover row the views push into it, as the flat model does.
// Rows that always offer more, counting the requests.
class EndlessModel : public QStandardItemModel
{
public:
    using QStandardItemModel::QStandardItemModel;
    // Always reports more rows to fetch, so each fetchMore the view makes is counted.
    bool canFetchMore(const QModelIndex&) const override { return true; }
    void fetchMore(const QModelIndex&) override { ++fetches; }
    int fetches = 0;
};

// Records each vertical scroll action before passing it on, showing which scroll bar's actions
// reach the view.
class ActionRecordingList : public QTKListView
{
public:
    QList<int> actions;

protected:
    void verticalScrollbarAction(int action) override
    {
        actions << action;
        QTKListView::verticalScrollbarAction(action);
    }
};

// Every cell's text is r<row>c<column>, which is the tool tip expected over row 0, column 1.
class HoverModel : public QStandardItemModel
{
public:
    HoverModel(int rows, int columns)
        : QStandardItemModel(rows, columns)
    {
        for (int row = 0; row < rows; ++row) {
            for (int column = 0; column < columns; ++column)
                setItem(row, column, new QStandardItem(QStringLiteral("r%1c%2").arg(row).arg(column)));
        }
    }
    void setHoverRow(int row) { hoverRow = row; }
    int hoverRow = -1;
};

class HoverProxy : public QSortFilterProxyModel
{
public:
    void setHoverRow(int row) { hoverRow = row; }
    int hoverRow = -1;
};

class HoverDelegate : public QStyledItemDelegate
{
public:
    void setHoverRow(int row) { hoverRow = row; }
    // Reports inControl, which tests set directly to fake the pointer being over a control.
    bool mouseInCtrlRect() const { return inControl; }
    int hoverRow = -1;
    bool inControl = false;
};

// Takes the keys that a child leaves to it.
class KeyRecorder : public QWidget
{
public:
    QList<int> keys;

protected:
    // Records the key and does not pass it on; an empty list means the child view kept the key.
    void keyPressEvent(QKeyEvent* event) override { keys << event->key(); }
};

// A move with no buttons sent straight to the viewport; it does not move the system cursor.
void moveMouse(QAbstractItemView& view, const QPoint& position)
{
    QMouseEvent move(QEvent::MouseMove, position, view.viewport()->mapToGlobal(position), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(view.viewport(), &move);
}

QPoint cellCentre(QAbstractItemView& view, int row, int column)
{
    return view.visualRect(view.model()->index(row, column)).center();
}

// Counted and returned by the tool-tip callback; init resets both before each test.
int toolTipCalls = 0;
QString toolTipCallbackText;
QString countingToolTip(const QModelIndex&)
{
    ++toolTipCalls;
    return toolTipCallbackText;
}

// Tool-tip delay in milliseconds for the first test; its waits add 200 to it to give a late tip
// time to appear.
constexpr int showTime = 500;

} // namespace

class TableViewTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void toolTipShowsOnceAndHidesOnCellChange();
    void toolTipText_data();
    void toolTipText();
    void hoverReachesModelsAndDelegate();
    void hoverStripesTheFlatModelsRow();
    void aWheelScrollHoversTheRowNowUnderThePointer();
    void doubleClickOnControlIsIgnored();
    void returnKey();
    void clickOnEmptySpace_data();
    void clickOnEmptySpace();
    void visibleRange();
    void listKeys();
    void listFollowsAReplacedScrollBar();

private:
    void showTable(QTKTableView& view, QAbstractItemModel& model);
};

// Runs before every test function: a tip left visible by the previous test would satisfy the next
// test's first WAIT_FOR, so it is hidden and its disappearance awaited.
void TableViewTest::init()
{
    toolTipCalls = 0;
    toolTipCallbackText.clear();
    QToolTip::hideText();
    WAIT_FOR(!QToolTip::isVisible());
}

// Sets the model and waits for exposure, so hover and tool-tip events sent afterwards hit laid-out
// cells.
void TableViewTest::showTable(QTKTableView& view, QAbstractItemModel& model)
{
    view.setModel(&model);
    view.resize(320, 240);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
}

void TableViewTest::toolTipShowsOnceAndHidesOnCellChange()
{
    HoverModel model(3, 2);
    QTKTableView view;
    view.setSourceModel(&model);
    showTable(view, model);
    // Longer than the tool tip's own fade-out, so that the hide can be seen.
    view.SetToolTipShowTime(showTime);
    view.SetToolTip(true);

    // The timer starts before the move, so elapsed > showTime shows the tip waited its full delay.
    QElapsedTimer waited;
    waited.start();
    moveMouse(view, cellCentre(view, 0, 1));
    WAIT_FOR(QToolTip::isVisible());
    QVERIFY(waited.elapsed() > showTime);
    QCOMPARE(QToolTip::text(), QStringLiteral("r0c1"));

    // Moving within the cell neither restarts the wait nor shows it again.
    toolTipCallbackText = QStringLiteral("again");
    view.setToolTipCallBack(countingToolTip);
    moveMouse(view, cellCentre(view, 0, 1) + QPoint(3, 1));
    EventWait::letStraysShow(showTime + 200);
    QCOMPARE(toolTipCalls, 0);
    QCOMPARE(QToolTip::text(), QStringLiteral("r0c1"));

    // Another cell hides it and starts a new wait.
    moveMouse(view, cellCentre(view, 2, 0));
    // Leaving the cell hides the tip, then the new cell's tip appears with the callback's text;
    // the further wait shows the callback ran just once.
    WAIT_FOR(!QToolTip::isVisible());
    WAIT_FOR(QToolTip::isVisible());
    QCOMPARE(QToolTip::text(), QStringLiteral("again"));
    EventWait::letStraysShow(showTime + 200);
    QCOMPARE(toolTipCalls, 1);
}

void TableViewTest::toolTipText_data()
{
    QTest::addColumn<bool>("tipsOn");
    QTest::addColumn<QString>("cellText");
    QTest::addColumn<bool>("withCallback");
    QTest::addColumn<QString>("callbackText");
    QTest::addColumn<QString>("expected");

    // Each row sets tips on or off, the cell's text and an optional callback text; an empty
    // expected means no tip may appear.
    QTest::newRow("display text through the sort model") << true << "Family chat" << false << "" << "Family chat";
    QTest::newRow("empty display text shows nothing") << true << "" << false << "" << "";
    QTest::newRow("callback text replaces the cell's") << true << "Family chat" << true << "Callback" << "Callback";
    QTest::newRow("empty callback text suppresses the cell's") << true << "Family chat" << true << "" << "";
    QTest::newRow("tips off show nothing") << false << "Family chat" << false << "" << "";
}

void TableViewTest::toolTipText()
{
    QFETCH(bool, tipsOn);
    QFETCH(QString, cellText);
    QFETCH(bool, withCallback);
    QFETCH(QString, callbackText);
    QFETCH(QString, expected);

    HoverModel model(2, 1);
    model.item(0, 0)->setText(cellText);
    model.item(1, 0)->setText(QStringLiteral("Another chat"));
    HoverProxy proxy;
    proxy.setSourceModel(&model);
    // Sorted, so that the view's row 0 is the source's row 1 and the text must be mapped.
    proxy.sort(0, Qt::DescendingOrder);
    // viewRow comes from mapFromSource, so the pointer lands on the source's row 0 wherever the
    // descending sort puts it: row 0 for Family chat, row 1 for an empty text.
    const int viewRow = proxy.mapFromSource(model.index(0, 0)).row();

    QTKTableView view;
    view.setSortingEnabled(false);
    view.setSourceModel(&model);
    view.setSortModel(&proxy);
    showTable(view, proxy);
    if (withCallback) {
        toolTipCallbackText = callbackText;
        view.setToolTipCallBack(countingToolTip);
    }
    // A 50 ms delay keeps the positive cases short; the negative ones wait 400 ms for a tip that
    // must not come.
    view.SetToolTipShowTime(50);
    view.SetToolTip(tipsOn);
    moveMouse(view, cellCentre(view, viewRow, 0));

    if (expected.isEmpty()) {
        EventWait::letStraysShow(400);
        QVERIFY(!QToolTip::isVisible());
    } else {
        WAIT_FOR(QToolTip::isVisible());
        QCOMPARE(QToolTip::text(), expected);
    }
    // The callback runs once when tips are on and it is installed, and never when tips are off.
    QCOMPARE(toolTipCalls, withCallback && tipsOn ? 1 : 0);
}

void TableViewTest::hoverReachesModelsAndDelegate()
{
    HoverModel model(4, 2);
    HoverProxy proxy;
    proxy.setSourceModel(&model);
    HoverDelegate delegate;
    QTKTableView view;
    view.setItemDelegate(&delegate);
    view.setSourceModel(&model);
    view.setSortModel(&proxy);
    view.setStyleDelegate(&delegate);
    showTable(view, proxy);

    // One move over row 2 sets the same row on source model, sort model and style delegate.
    moveMouse(view, cellCentre(view, 2, 1));
    QCOMPARE(model.hoverRow, 2);
    QCOMPARE(proxy.hoverRow, 2);
    QCOMPARE(delegate.hoverRow, 2);

    // A Leave on the view resets all three to -1.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&view, &leave);
    QCOMPARE(model.hoverRow, -1);
    QCOMPARE(proxy.hoverRow, -1);
    QCOMPARE(delegate.hoverRow, -1);

    // A delegate that is gone is no longer told.
    {
        // shortLived is destroyed at the end of this block while still set as style delegate; the
        // move below then still reaches the source model.
        HoverDelegate shortLived;
        view.setStyleDelegate(&shortLived);
    }
    moveMouse(view, cellCentre(view, 1, 0));
    QCOMPARE(model.hoverRow, 1);
}

void TableViewTest::aWheelScrollHoversTheRowNowUnderThePointer()
{
    // Sixty rows so one wheel notch can scroll; tips show at once through the callback, so their
    // hiding can be checked after the scroll.
    HoverModel model(60, 2);
    HoverDelegate delegate;
    QTKTableView view;
    view.setItemDelegate(&delegate);
    view.setSourceModel(&model);
    view.setStyleDelegate(&delegate);
    view.SetToolTip(true);
    view.SetToolTipShowTime(0);
    view.setToolTipCallBack(countingToolTip);
    toolTipCallbackText = "row text";
    showTable(view, model);

    const QPoint pointer = cellCentre(view, 1, 0);
    // The system cursor and the synthetic move both point at row 1's centre.
    QCursor::setPos(view.viewport()->mapToGlobal(pointer));
    moveMouse(view, pointer);
    QCOMPARE(model.hoverRow, 1);
    WAIT_FOR(QToolTip::isVisible());

    // An angle delta of -120 is one notch downwards; the pointer stays put while the rows move
    // under it.
    QWheelEvent wheel(pointer, view.viewport()->mapToGlobal(pointer), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view.viewport(), &wheel);
    QVERIFY(view.verticalScrollBar()->value() > 0);
    // After the scroll a later row lies under the same point; model and delegate must hover it and
    // the old tip must be gone, with no further mouse move.
    const int under = view.indexAt(pointer).row();
    QVERIFY(under > 1);
    QCOMPARE(model.hoverRow, under);
    QCOMPARE(delegate.hoverRow, under);
    QVERIFY(!QToolTip::isVisible());
}

void TableViewTest::hoverStripesTheFlatModelsRow()
{
    // Ascending order gives Family, Jonas, Mara, so view row 1 is Jonas.
    ChunkRows rows{"Mara", "Family", "Jonas"};
    TitleModel<QBaseDetailsModel> model;
    model.setHeaderList({QStringLiteral("Chat")});
    model.setDatas(&rows.rows);
    QTKBaseSortModel proxy;
    proxy.setSourceModel(&model);
    proxy.setHoverBgColor(QColor(237, 244, 255), QColor(57, 57, 57));
    QTKTableView view;
    view.setSourceModel(&model);
    view.setSortModel(&proxy);
    showTable(view, proxy);
    view.sortByColumn(0, Qt::AscendingOrder);

    moveMouse(view, cellCentre(view, 1, 0));
    QCOMPARE(proxy.hoverRow(), 1);
    // The hovered row takes the hover background from the sort model, and showToolTipText gives
    // the row's display text.
    QCOMPARE(proxy.index(1, 0).data(Qt::BackgroundRole).value<QBrush>().color(), QColor(237, 244, 255));
    QCOMPARE(view.showToolTipText(proxy.index(1, 0)), QStringLiteral("Jonas"));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&view, &leave);
    QCOMPARE(model.hoverRow(), -1);
    QCOMPARE(proxy.hoverRow(), -1);
}

void TableViewTest::doubleClickOnControlIsIgnored()
{
    HoverModel model(2, 1);
    HoverDelegate delegate;
    QTKTableView view;
    view.setStyleDelegate(&delegate);
    showTable(view, model);
    QSignalSpy doubleClicked(&view, &QAbstractItemView::doubleClicked);

    // A double click reaches a view as a press followed by the double-click event.
    delegate.inControl = true;
    // The view reads the style delegate's answer; with inControl true the double click is dropped,
    // with false the same clicks emit doubleClicked once.
    QVERIFY(view.mouseIsInCtrlRect());
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, cellCentre(view, 0, 0));
    QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, cellCentre(view, 0, 0));
    QCOMPARE(doubleClicked.count(), 0);

    delegate.inControl = false;
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, cellCentre(view, 0, 0));
    QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, cellCentre(view, 0, 0));
    QCOMPARE(doubleClicked.count(), 1);
}

void TableViewTest::returnKey()
{
    HoverModel model(3, 2);
    KeyRecorder window;
    // The view is a child of the recorder, so a key the view leaves would reach the recorder's
    // keyPressEvent.
    auto* view = new QTKTableView(&window);
    view->setModel(&model);
    view->resize(300, 200);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QSignalSpy enter(view, &QTKTableView::emitEnterSelect);

    // Return with no selection sends no emitEnterSelect, yet the key is still kept by the view;
    // with row 1 selected it sends one.
    QTest::keyClick(view, Qt::Key_Return);
    QCOMPARE(enter.count(), 0);
    QVERIFY(window.keys.isEmpty());

    view->selectRow(1);
    QTest::keyClick(view, Qt::Key_Return);
    QCOMPARE(enter.count(), 1);
    QVERIFY(window.keys.isEmpty());
}

void TableViewTest::clickOnEmptySpace_data()
{
    QTest::addColumn<int>("selectionMode");
    QTest::addColumn<bool>("optionOn");
    QTest::addColumn<bool>("movedBetween");
    QTest::addColumn<bool>("clears");

    // Clearing needs all three: single selection, the option on, and no move between press and
    // release.
    QTest::newRow("single selection, option on") << int(QAbstractItemView::SingleSelection) << true << false << true;
    QTest::newRow("single selection, option off") << int(QAbstractItemView::SingleSelection) << false << false << false;
    QTest::newRow("moved between press and release") << int(QAbstractItemView::SingleSelection) << true << true << false;
    QTest::newRow("extended selection") << int(QAbstractItemView::ExtendedSelection) << true << false << false;
}

void TableViewTest::clickOnEmptySpace()
{
    QFETCH(int, selectionMode);
    QFETCH(bool, optionOn);
    QFETCH(bool, movedBetween);
    QFETCH(bool, clears);

    HoverModel model(2, 2);
    QTKTableView view;
    showTable(view, model);
    view.setSelectionMode(QAbstractItemView::SelectionMode(selectionMode));
    view.setSingleModeCanClickUnSelect(optionOn);
    view.selectRow(0);
    QSignalSpy cleared(&view, &QTKTableView::emitClickClearSelect);

    // Ten pixels above the viewport's bottom, below both rows, as the next check confirms.
    const QPoint empty(40, view.viewport()->height() - 10);
    QVERIFY(!view.indexAt(empty).isValid());
    QTest::mousePress(view.viewport(), Qt::LeftButton, {}, empty);
    if (movedBetween)
        moveMouse(view, empty);
    QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, empty);

    QCOMPARE(cleared.count(), clears ? 1 : 0);
    // Only single selection reads the selection back: it is gone exactly when the signal was sent.
    if (selectionMode == QAbstractItemView::SingleSelection)
        QCOMPARE(view.selectionModel()->hasSelection(), !clears);
}

void TableViewTest::visibleRange()
{
    QStandardItemModel model(0, 2);
    QTKDataTableView view;
    // The fixed 30-pixel header is taken from the 300 pixels when rows are counted.
    view.horizontalHeader()->setFixedHeight(30);
    view.setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    view.setModel(&model);
    view.resize(320, 300);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QSignalSpy range(&view, &QTKDataTableView::emitRefreshDataRange);

    // With no rows there is no range to send.
    view.refreshDataIndex();
    QCOMPARE(range.count(), 0);

    // (300 - 30) / 27 + 1 rows fit: eleven, the last one partly.
    model.setRowCount(40);
    // The range goes out as soon as rows exist: start 0 and 11, the start plus the 11 visible
    // rows.
    QCOMPARE(range.count(), 1);
    QCOMPARE(range.takeFirst(), QVariantList({0, 11}));
    QCOMPARE(view.visibleItemCount(), 11);

    // Also through a scroll bar put in place later, as the product's styles do.
    view.setVerticalScrollBar(new QScrollBar(Qt::Vertical));
    view.verticalScrollBar()->setValue(5);
    QCOMPARE(range.takeLast(), QVariantList({5, 16}));

    range.clear();
    // After itemCountChange(40, 40), dropping to no rows sends no range.
    view.itemCountChange(40, 40);
    model.setRowCount(0);
    QCOMPARE(range.count(), 0);

    // A hidden header leaves its height to the rows.
    view.horizontalHeader()->hide();
    // Without the header the rows get all 300 pixels: 300 / 27 = 11 whole rows plus one partly,
    // 12.
    QCOMPARE(view.visibleItemCount(), 12);
    // A row height of 0 does not divide by zero.
    view.verticalHeader()->setMinimumSectionSize(0);
    view.verticalHeader()->setDefaultSectionSize(0);
    QVERIFY(view.visibleItemCount() > 0);
}

void TableViewTest::listKeys()
{
    HoverModel model(3, 1);
    QTKListView view;
    view.setModel(&model);
    view.resize(300, 200);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QSignalSpy backspace(&view, &QTKListView::emitKeyBackspace);
    QSignalSpy enter(&view, &QTKListView::emitEnterSelect);

    // Backspace is sent with no current item; Return sends nothing until an item is current.
    QTest::keyClick(&view, Qt::Key_Backspace);
    QTest::keyClick(&view, Qt::Key_Return);
    QCOMPARE(backspace.count(), 1);
    QCOMPARE(enter.count(), 0);

    view.setCurrentIndex(model.index(2, 0));
    QTest::keyClick(&view, Qt::Key_Return);
    QCOMPARE(enter.count(), 1);
}

void TableViewTest::listFollowsAReplacedScrollBar()
{
    EndlessModel model;
    for (int i = 0; i < 60; ++i)
        model.appendRow(new QStandardItem(QStringLiteral("photo %1").arg(i)));
    ActionRecordingList view;
    view.setViewMode(QListView::ListMode);
    view.setModel(&model);
    view.resize(200, 150);
    // Replaced before the view is shown; verticalScrollBar must return the new bar and its actions
    // must reach the view.
    auto* bar = new QScrollBar(Qt::Vertical);
    view.setVerticalScrollBar(bar);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QCOMPARE(view.verticalScrollBar(), bar);
    QVERIFY(bar->maximum() > 0);
    const int before = model.fetches;

    // One single step must reach verticalScrollbarAction exactly once.
    bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    QCOMPARE(view.actions, QList<int>({QAbstractSlider::SliderSingleStepAdd}));
    // Reaching the end asks the model for more at once, not on a later layout pass.
    bar->setValue(bar->maximum());
    // Exactly one extra fetch, with no event processing between setting the value and this check.
    QCOMPARE(model.fetches, before + 1);
}

QTEST_MAIN(TableViewTest)
#include "tst_tableview.moc"
