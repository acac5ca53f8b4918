// The table delegate's check column, rounded row ends and project style,
// driven through a real table view.

#include "DelegateFixtures.h"
#include "QDelegateControl.h"
#include "QInitCtrlStyle.h"
#include "QTKBaseStyleDelegate.h"
#include "QTKFontSubstitution.h"
#include "QTKProjectPath.h"
#include "QTKStyleButton.h"

#include <QGuiApplication>
#include <QHeaderView>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTableView>
#include <QtTest>

namespace {

// The checked box picture is expected to show this colour at the sampled pixels, and the test
// buttons use it for all four of their states.
const QColor kAccent(39, 130, 225);

// Turns a resource-relative path into the full path the delegate loads its pictures from.
QString picture(const char* relative) { return QTKProjectPath::getResourcePath(QString::fromLatin1(relative)); }

// A table of three rows of 32 pixels with the product's check boxes in column 0.
struct CheckTable
{
    // Rows are fixed at 32 pixels and both headers hidden, so row r's cell starts at y = 32 r in
    // the viewport and column c at x = 120 c; column 0 holds the check boxes.
    explicit CheckTable(int columns = 2)
        : model(3, columns)
    {
        // Pictures are given in the order unchecked, partly checked, checked.
        delegate.setCheckboxImage(picture("/image/common/btn_uncheck.png"), picture("/image/common/btn_partially.png"),
                                  picture("/image/common/btn_check.png"));
        delegate.setCheckInColumn(0);
        view.setItemDelegate(&delegate);
        view.setModel(&model);
        view.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        view.verticalHeader()->setDefaultSectionSize(32);
        view.verticalHeader()->hide();
        view.horizontalHeader()->hide();
        view.setShowGrid(false);
        view.resize(400, 200);
        for (int column = 0; column < columns; ++column)
            view.setColumnWidth(column, 120);
        view.show();
    }

    // The box rect below derives from this one: top + 8 because (32 - 16) / 2 = 8 centres a
    // 16-pixel box in a 32-pixel row, covering x 5..20 and y 8..23 of the cell.
    QRect cell(int row, int column = 0) const { return view.visualRect(model.index(row, column)); }
    // With the default position the box is 5 from the cell's left and centred.
    QRect box(int row) const { return QRect(cell(row).left() + 5, cell(row).top() + 8, 16, 16); }
    QImage shot() { return view.viewport()->grab().toImage(); }

    // Sends the event with the given cell's index; true means the delegate took it.
    bool send(QEvent::Type type, QPoint point, int row, int column = 0)
    {
        return sendMouse(view, type, point, model.index(row, column));
    }

    ChunkTableModel model;
    QTKBaseStyleDelegate delegate;
    // Declared last, so it is destroyed before the delegate and model it uses.
    QTableView view;
};

} // namespace

class TestStyleDelegate : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QTKFontSubstitution::install(); }
    void pressAsksForStateByCurrentState_data();
    void pressAsksForStateByCurrentState();
    void offsetsWidenTheClickArea_data();
    void offsetsWidenTheClickArea();
    void releaseInCheckCellIsConsumed();
    void pressOutsideBoxReachesControls();
    void rowWithCheckingDisabledNeverAsks();
    void drawsBoxAtDefaultPosition();
    void roundsOnlyOuterColumns();
    void projectStyle();
    void hoverRowOffRestoresCursor();
};

// The request depends only on the current state: anything not fully checked asks for 2, fully
// checked asks for 0.
void TestStyleDelegate::pressAsksForStateByCurrentState_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<int>("asked");
    QTest::newRow("unchecked asks for checked") << 0 << 2;
    QTest::newRow("partly checked asks for checked") << 1 << 2;
    QTest::newRow("checked asks for unchecked") << 2 << 0;
}

void TestStyleDelegate::pressAsksForStateByCurrentState()
{
    QFETCH(int, state);
    QFETCH(int, asked);
    CheckTable table;
    QVERIFY(QTest::qWaitForWindowExposed(&table.view));
    table.model.chunk(1)->SetCheck(state);
    QSignalSpy asks(&table.delegate, &QTKBaseStyleDelegate::emitCheckStateChange);

    // A full click at the centre of row 1's box, sent to the viewport as a user click would be.
    QTest::mouseClick(table.view.viewport(), Qt::LeftButton, {}, table.box(1).center());
    QCOMPARE(asks.count(), 1);
    QCOMPARE(asks.at(0).at(0).toModelIndex(), table.model.index(1, 0));
    QCOMPARE(asks.at(0).at(1).toInt(), asked);
    // The delegate only asks; the page changes the state.
    QCOMPARE(table.model.chunk(1)->GetCheck(), state);
}

// Offsets grow the hit area on every side of the box. Its right() is 20, so 3 to the right is x
// 23: outside with no offset, inside with offset 4 (up to 24); 6 to the right is x 26, outside
// even then.
void TestStyleDelegate::offsetsWidenTheClickArea_data()
{
    QTest::addColumn<int>("offset");
    QTest::addColumn<QPoint>("fromBox");
    QTest::addColumn<bool>("asks");
    QTest::newRow("3 right, no offsets") << 0 << QPoint(3, 0) << false;
    QTest::newRow("3 right, offsets 4") << 4 << QPoint(3, 0) << true;
    QTest::newRow("3 above, offsets 4") << 4 << QPoint(0, -3) << true;
    QTest::newRow("6 right, offsets 4") << 4 << QPoint(6, 0) << false;
}

void TestStyleDelegate::offsetsWidenTheClickArea()
{
    QFETCH(int, offset);
    QFETCH(QPoint, fromBox);
    QFETCH(bool, asks);
    CheckTable table;
    QVERIFY(QTest::qWaitForWindowExposed(&table.view));
    table.delegate.setCheckboxOffest(offset);
    QSignalSpy spy(&table.delegate, &QTKBaseStyleDelegate::emitCheckStateChange);

    const QRect box = table.box(0);
    // A positive x goes right of the box's right edge and a negative y above its top; a zero
    // leaves that coordinate at the box centre.
    const QPoint point(fromBox.x() > 0 ? box.right() + fromBox.x() : box.center().x(),
                       fromBox.y() < 0 ? box.top() + fromBox.y() : box.center().y());
    QTest::mouseClick(table.view.viewport(), Qt::LeftButton, {}, point);
    QCOMPARE(spy.count(), asks ? 1 : 0);
}

void TestStyleDelegate::releaseInCheckCellIsConsumed()
{
    CheckTable table;
    QSignalSpy asks(&table.delegate, &QTKBaseStyleDelegate::emitCheckStateChange);
    const QPoint farFromBox(table.cell(0).right() - 10, table.cell(0).center().y());
    // Releases anywhere in the check cell are taken, far from the box or on it, and neither asks
    // for a new state.
    QVERIFY(table.send(QEvent::MouseButtonRelease, farFromBox, 0));
    QVERIFY(table.send(QEvent::MouseButtonRelease, table.box(0).center(), 0));
    QCOMPARE(asks.count(), 0);
    // A move over the box is no press.
    table.send(QEvent::MouseMove, table.box(0).center(), 0);
    QCOMPARE(asks.count(), 0);
}

void TestStyleDelegate::pressOutsideBoxReachesControls()
{
    CheckTable table;
    // The button is drawn at the right end of column 0, clear of the box on the left.
    QScopedPointer<QTKStyleButton> button(stripButton({kAccent, kAccent, kAccent, kAccent}));
    QDelegateControl group(0);
    group.addButton(button.data());
    group.setHoverShow(false);
    group.setDrawAlignment(Qt::AlignRight);
    table.delegate.addButtonWidget(&group);

    const QRect cell = table.cell(0);
    const QPoint onButton(cell.right() - 4, cell.center().y());
    // A press 4 pixels inside the cell's right edge lands on the button, puts it in its pressed
    // state and leaves the delegate reporting the pointer inside a control.
    QVERIFY(table.send(QEvent::MouseButtonPress, onButton, 0));
    QCOMPARE(button->getBtnState(), int(QTKStyleButton::StatePressed));
    QVERIFY(table.delegate.mouseInCtrlRect());
}

void TestStyleDelegate::rowWithCheckingDisabledNeverAsks()
{
    CheckTable table;
    QVERIFY(QTest::qWaitForWindowExposed(&table.view));
    QScopedPointer<QTKStyleButton> button(stripButton({kAccent, kAccent, kAccent, kAccent}));
    QDelegateControl group(0);
    group.addButton(button.data());
    group.setHoverShow(false);
    // Left-aligned here, so the button lies under the check box.
    group.setDrawAlignment(Qt::AlignLeft);
    table.delegate.addButtonWidget(&group);
    QSignalSpy asks(&table.delegate, &QTKBaseStyleDelegate::emitCheckStateChange);

    // With checking off for row 0 the box no longer takes the click, and a press at x 5, the box's
    // left edge, reaches the button instead.
    table.model.chunk(0)->setCheckEnable(false);
    QTest::mouseClick(table.view.viewport(), Qt::LeftButton, {}, table.box(0).center());
    QCOMPARE(asks.count(), 0);
    // The box's events went to the button lying under it instead.
    QVERIFY(table.send(QEvent::MouseButtonPress, QPoint(table.cell(0).left() + 5, table.box(0).center().y()), 0));
    QCOMPARE(button->getBtnState(), int(QTKStyleButton::StatePressed));

    table.model.chunk(0)->setCheckEnable(true);
    // Row checking is back on but the delegate's own switch is off, so row 1's box ignores the
    // click as well.
    table.delegate.setCheckboxEnable(false);
    QTest::mouseClick(table.view.viewport(), Qt::LeftButton, {}, table.box(1).center());
    QCOMPARE(asks.count(), 0);
}

void TestStyleDelegate::drawsBoxAtDefaultPosition()
{
    CheckTable table;
    QVERIFY(QTest::qWaitForWindowExposed(&table.view));
    // (-1, -1) selects the default position, 5 from the left and centred.
    table.delegate.setCheckboxPos(QPoint(-1, -1));
    table.delegate.setDrawBottomLine(false);
    // Checked, so the box shows the picture expected to carry kAccent.
    table.model.chunk(0)->SetCheck(2);
    const QImage shot = table.shot();
    const QRect cell = table.cell(0);
    // The box covers x 5..20 and y 8..23 of the 32-pixel row.
    QCOMPARE(shot.pixelColor(cell.left() + 8, cell.top() + 20), kAccent);
    QCOMPARE(shot.pixelColor(cell.left() + 17, cell.top() + 20), kAccent);
    QCOMPARE(shot.pixelColor(cell.left() + 17, cell.top() + 10), kAccent);
    // Just outside each edge of the box: x 2 left of 5, y 5 above 8 and y 26 below 23 must not
    // show the accent colour.
    QVERIFY(shot.pixelColor(cell.left() + 2, cell.top() + 16) != kAccent);
    QVERIFY(shot.pixelColor(cell.left() + 12, cell.top() + 5) != kAccent);
    QVERIFY(shot.pixelColor(cell.left() + 12, cell.top() + 26) != kAccent);
}

void TestStyleDelegate::roundsOnlyOuterColumns()
{
    CheckTable table(3);
    QVERIFY(QTest::qWaitForWindowExposed(&table.view));
    // No check column, so no box is drawn near the left end of column 0.
    table.delegate.setCheckInColumn(-1);
    table.delegate.setDrawBottomLine(false);
    const QColor corner(255, 0, 255);
    QTKDrawViewRoundedInfo rounded;
    rounded.radius = 4;
    rounded.cornerColor = corner;
    table.delegate.setDrawRoundedInfo(rounded);

    const QImage shot = table.shot();
    // A dx of 0 or more counts from the cell's left edge; dx -1 is cell.right(), the last column
    // of pixels.
    auto at = [&](int column, int dx, int dy) {
        const QRect cell = table.cell(1, column);
        return shot.pixelColor((dx >= 0 ? cell.left() : cell.right() + 1) + dx, cell.top() + dy);
    };
    // Only the outer ends are rounded: column 0's left corners top and bottom and column 2's right
    // corner; 5 pixels in is past radius 4, and column 1 and the inner edges stay square.
    QCOMPARE(at(0, 0, 0), corner);
    QCOMPARE(at(0, 0, 31), corner);
    QVERIFY(at(0, 5, 0) != corner);
    QVERIFY(at(0, -1, 0) != corner);
    QVERIFY(at(1, 0, 0) != corner);
    QVERIFY(at(1, -1, 0) != corner);
    QCOMPARE(at(2, -1, 0), corner);
    QVERIFY(at(2, 0, 0) != corner);
}

void TestStyleDelegate::projectStyle()
{
    // A null delegate is passed through; nothing is checked beyond the call returning.
    QInitCtrlStyle::InitTkStyleDelegate(nullptr, true);

    QTKBaseStyleDelegate flat;
    // false gives the flat project style; the values below are its colours, box position, image
    // mode and picture size.
    QInitCtrlStyle::InitTkStyleDelegate(&flat, false);
    QCOMPARE(flat.getSelectedBackgroundColor(), QColor(229, 239, 255));
    QCOMPARE(flat.getSelectedTextColor(), QColor(57, 57, 57));
    QCOMPARE(flat.checkboxPos(), QPoint(10, -1));
    QCOMPARE(flat.getImageDrawType(), QTKViewDrawDelegate::DrawNaturalCentre);
    QVERIFY(flat.unCheckedImage() && flat.partiallyImage() && flat.checkedImage());
    QCOMPARE(QSize(flat.checkboxWidth(), flat.checkboxHeight()), QSize(16, 16));
    QCOMPARE(flat.getDrawRoundedInfo().radius, 0);

    QTKBaseStyleDelegate rounded;
    QInitCtrlStyle::InitTkStyleDelegate(&rounded, true);
    // true adds rounded ends with radius 5 and white corners drawn from an image.
    QCOMPARE(rounded.getDrawRoundedInfo().radius, 5);
    QCOMPARE(rounded.getDrawRoundedInfo().cornerColor, QColor(255, 255, 255));
    QVERIFY(rounded.getDrawRoundedInfo().cornerByImage);

    // A missing checked picture leaves a box of no size.
    rounded.setCheckboxImage(QString(), QString(), picture("/image/common/no_such_box.png"));
    QVERIFY(!rounded.checkedImage());
    QCOMPARE(rounded.checkboxWidth(), 0);
}

void TestStyleDelegate::hoverRowOffRestoresCursor()
{
    QTKBaseStyleDelegate delegate;
    // One override cursor is pushed before the hover row changes.
    QGuiApplication::setOverrideCursor(Qt::PointingHandCursor);
    delegate.setHoverRow(2);
    QVERIFY(QGuiApplication::overrideCursor());
    // Setting the hover row to -1 removes the override, so none is left afterwards, and the stored
    // hover row reads -1.
    delegate.setHoverRow(-1);
    QVERIFY(!QGuiApplication::overrideCursor());
    QCOMPARE(delegate.hoverRow(), -1);
}

QTEST_MAIN(TestStyleDelegate)
#include "tst_styledelegate.moc"
