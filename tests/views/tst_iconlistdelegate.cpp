// The thumbnail-grid delegate in a real icon list: paint notifications, the
// text band, the check box and the click rule of its buttons.

#include "DelegateFixtures.h"
#include "QBaseIconListDelegate.h"
#include "QDelegateControl.h"
#include "QTKFontSubstitution.h"
#include "QTKProjectPath.h"
#include "QTKStyleButton.h"
#include "QTKViewImageRegistry.h"

#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QProxyStyle>
#include <QSignalSpy>
#include <QtTest>

namespace {

// kNormal and kDisabled are compared pixel for pixel with grabs of the buttons, and kWhite is both
// the view background handed to the delegate and the colour expected where hidden controls would
// have been drawn.
const QColor kNormal(30, 90, 200);
const QColor kDisabled(150, 150, 150);
const QColor kWhite(255, 255, 255);

// The fourth entry is the only one that differs; disabledRowDrawsDisabledAndNeverClicks expects it
// painted for the buttons of a disabled row and kNormal for an enabled one.
const StripColors kButton{kNormal, kNormal, kNormal, kDisabled};

// Four 100 x 100 items in a row, white, without text; two buttons at the
// bottom right of every item.
struct IconList
{
    // Each IconList builds its own model, delegate, button group and view, so every test function
    // starts from four fresh items; the buttons are placed at (50, 65) and (75, 65), and onLeft
    // and onRight aim 10 pixels right and 15 below those points.
    IconList()
        : model(4)
        , group(0)
        , left(stripButton(kButton, QPoint(50, 65)))
        , right(stripButton(kButton, QPoint(75, 65)))
    {
        // Every row gets the same 100 x 100 size and no text, so with spacing 0 the four items sit
        // side by side in one row: 4 x 100 = 400 fits the 440-pixel width.
        for (int row = 0; row < 4; ++row) {
            model.row(row).text.clear();
            model.row(row).size = QSize(100, 100);
        }
        group.addButton(left.data());
        group.addButton(right.data());
        group.setHoverShow(false);
        // The group reaches the delegate before the view is shown, so the very first paint already
        // includes both buttons.
        delegate.addButtonWidget(&group);
        delegate.setViewBgColor(kWhite);
        view.setViewMode(QListView::IconMode);
        view.setFlow(QListView::LeftToRight);
        view.setSpacing(0);
        view.setItemDelegate(&delegate);
        view.setModel(&model);
        view.resize(440, 140);
        view.show();
    }

    // Geometry comes from the view itself, and onLeft and onRight are offsets from the item's top
    // left corner, so the points follow the item wherever the view lays it out.
    QRect item(int row) const { return view.visualRect(model.index(row, 0)); }
    QPoint onLeft(int row) const { return item(row).topLeft() + QPoint(60, 80); }
    QPoint onRight(int row) const { return item(row).topLeft() + QPoint(85, 80); }
    // Grabbing the viewport makes it paint, which is what announces the items and applies any
    // delegate setting changed since the previous grab.
    QImage shot() { return view.viewport()->grab().toImage(); }

    // Returns what sendMouse reports for the event sent with the given row's index; the tests read
    // true as the delegate taking the event and false as it passing through.
    bool send(QEvent::Type type, QPoint point, int row)
    {
        return sendMouse(view, type, point, model.index(row, 0));
    }

    ChunkTableModel model;
    QBaseIconListDelegate delegate;
    QDelegateControl group;
    QScopedPointer<QTKStyleButton> left;
    QScopedPointer<QTKStyleButton> right;
    // Declared last, the view is destroyed first, so it never outlives the delegate, group or
    // model it points at.
    QListView view;
};

// Counts the items the style is asked to draw.
class ItemCountingStyle : public QProxyStyle
{
public:
    // Counts only CE_ItemViewItem and still forwards every element to the base style, so drawing
    // is unchanged apart from the count.
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override
    {
        if (element == CE_ItemViewItem)
            ++items;
        QProxyStyle::drawControl(element, option, painter, widget);
    }

    // Mutable because drawControl is const; it starts at 0 and is only read after a grab.
    mutable int items = 0;
};

} // namespace

class TestIconListDelegate : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before the first test function of this class.
    void initTestCase() { QTKFontSubstitution::install(); }
    void announcesEveryItemOncePerPaint();
    void cellsNeverAskTheStyleToDrawThem();
    void shadowBandUnderText();
    void clickNeedsPressAndReleaseOnSameButton_data();
    void clickNeedsPressAndReleaseOnSameButton();
    void disabledRowDrawsDisabledAndNeverClicks();
    void hiddenControls();
    void checkPressAsksReleaseFallsThrough();
};

// Two grabs in a row must each announce every item exactly once: after the first 4 signals with
// one per row, after the second 8 with two per row, so a repeated paint neither skips nor doubles
// an item.
void TestIconListDelegate::announcesEveryItemOncePerPaint()
{
    IconList list;
    QVERIFY(QTest::qWaitForWindowExposed(&list.view));
    // An item whose picture is already in memory is announced all the same.
    QTKViewImageRegistry registry;
    QImage loaded(40, 40, QImage::Format_ARGB32);
    loaded.fill(Qt::darkCyan);
    list.delegate.setImageRegistry(&registry);
    // Row 2's decoration refers to the registry's copy of a 40 x 40 image, the case where the
    // picture is already held in memory.
    list.model.row(2).decoration = QTKViewImageRegistry::sourceText(registry.addImage(loaded));

    // The spy starts after the window is exposed, so only the two grabs below are counted.
    QSignalSpy announced(&list.delegate, &QBaseIconListDelegate::emitPaintIndex);
    for (int paint = 1; paint <= 2; ++paint) {
        list.shot();
        QCOMPARE(announced.count(), 4 * paint);
        for (int row = 0; row < 4; ++row) {
            // Counts announcements whose first argument is this row's index; together with the
            // exact total this rules out one row being announced in place of another.
            const auto hits = std::count_if(announced.cbegin(), announced.cend(), [&](const QList<QVariant>& args) {
                return args.at(0).toModelIndex() == list.model.index(row, 0);
            });
            QCOMPARE(int(hits), paint);
        }
    }
}

void TestIconListDelegate::cellsNeverAskTheStyleToDrawThem()
{
    // The delegate draws each cell whole; the style's own item drawing, text
    // layout and all, would be painted over, so it is never asked for.
    IconList list;
    ItemCountingStyle style;
    list.view.setStyle(&style);
    // Each row gets text, so the style would have text to lay out if it were asked to draw the
    // item.
    for (int row = 0; row < 4; ++row)
        list.model.row(row).text = QStringLiteral("picture %1.jpg").arg(row);
    QVERIFY(QTest::qWaitForWindowExposed(&list.view));
    QSignalSpy announced(&list.delegate, &QBaseIconListDelegate::emitPaintIndex);
    list.shot();
    QCOMPARE(announced.count(), 4);
    QCOMPARE(style.items, 0);
}

void TestIconListDelegate::shadowBandUnderText()
{
    IconList list;
    QVERIFY(QTest::qWaitForWindowExposed(&list.view));
    // The left button is placed at x 50 from y 65, in the column sampled below, so controls are
    // hidden to keep them out of the readings.
    list.delegate.setHideCtrl(true);
    const QRect item = list.item(1);
    // Reads the red channel at x 50 of item 1 in a fresh grab; over the white background a grey or
    // black shade has equal channels, so red stands for the grey level.
    auto greyAt = [&](int dy) { return list.shot().pixelColor(item.left() + 50, item.top() + dy).red(); };
    QCOMPARE(greyAt(95), 255);

    // Band from y 80 to 99 of each item, traced top to bottom: 255 at y 70 outside it, above 235
    // at its top, between 100 and 160 halfway at y 90 where half the way to black over white gives
    // about 128, and below 20 on the last row.
    list.delegate.setTextShadowRect(QRect(0, 80, 100, 20));
    QCOMPARE(greyAt(70), 255);
    QVERIFY(greyAt(80) > 235);
    QVERIFY(greyAt(90) > 100 && greyAt(90) < 160);
    QVERIFY(greyAt(99) < 20);

    // Across instead: dark at the right end of the band.
    list.delegate.setShadowGradualColor(QColor(0, 0, 0, 0), QColor(0, 0, 0, 255), false);
    const QImage across = list.shot();
    QVERIFY(across.pixelColor(item.left() + 1, item.top() + 90).red() > 235);
    QVERIFY(across.pixelColor(item.left() + 99, item.top() + 90).red() < 20);
}

void TestIconListDelegate::clickNeedsPressAndReleaseOnSameButton_data()
{
    // A pressRow of -1 means no press is sent before the release.
    QTest::addColumn<int>("pressRow");
    QTest::addColumn<bool>("pressLeft");
    QTest::addColumn<int>("releaseRow");
    QTest::addColumn<bool>("releaseLeft");
    QTest::addColumn<bool>("clicks");
    QTest::newRow("same item, same button") << 1 << true << 1 << true << true;
    QTest::newRow("same button of another item") << 1 << true << 2 << true << false;
    QTest::newRow("other button of the same item") << 1 << true << 1 << false << false;
    QTest::newRow("release without a press") << -1 << true << 1 << true << false;
}

void TestIconListDelegate::clickNeedsPressAndReleaseOnSameButton()
{
    QFETCH(int, pressRow);
    QFETCH(bool, pressLeft);
    QFETCH(int, releaseRow);
    QFETCH(bool, releaseLeft);
    QFETCH(bool, clicks);
    IconList list;
    // Both buttons are spied on, so the sum below allows at most one click on either of them.
    QSignalSpy leftClicked(list.left.data(), &QTKStyleButton::emitClickIndex);
    QSignalSpy rightClicked(list.right.data(), &QTKStyleButton::emitClickIndex);
    QSignalSpy delegateClicked(&list.delegate, &QBaseIconListDelegate::clickWidgt);

    if (pressRow >= 0)
        QVERIFY(list.send(QEvent::MouseButtonPress, pressLeft ? list.onLeft(pressRow) : list.onRight(pressRow), pressRow));
    QVERIFY(list.send(QEvent::MouseButtonRelease,
                      releaseLeft ? list.onLeft(releaseRow) : list.onRight(releaseRow), releaseRow));
    QCOMPARE(leftClicked.count() + rightClicked.count(), clicks ? 1 : 0);
    QCOMPARE(delegateClicked.count(), clicks ? 1 : 0);
    // When it clicks, the delegate's signal carries the index of the item released over, which in
    // the clicking row is also the pressed one.
    if (clicks)
        QCOMPARE(delegateClicked.at(0).at(0).toModelIndex(), list.model.index(releaseRow, 0));

    // A second release (as after a double click) is no second click.
    list.send(QEvent::MouseButtonRelease, releaseLeft ? list.onLeft(releaseRow) : list.onRight(releaseRow), releaseRow);
    QCOMPARE(delegateClicked.count(), clicks ? 1 : 0);
}

void TestIconListDelegate::disabledRowDrawsDisabledAndNeverClicks()
{
    IconList list;
    QVERIFY(QTest::qWaitForWindowExposed(&list.view));
    // Disabled after exposure; the next grab repaints, so row 0 shows kDisabled while row 1 keeps
    // kNormal at the same offset.
    list.model.row(0).enabled = false;
    const QImage shot = list.shot();
    QCOMPARE(shot.pixelColor(list.onLeft(0)), kDisabled);
    QCOMPARE(shot.pixelColor(list.onLeft(1)), kNormal);

    QSignalSpy delegateClicked(&list.delegate, &QBaseIconListDelegate::clickWidgt);
    QSignalSpy leftClicked(list.left.data(), &QTKStyleButton::emitClickIndex);
    // Press and release on the same button of the disabled row, the sequence that clicks on an
    // enabled row, give no signal from the delegate or the button.
    list.send(QEvent::MouseButtonPress, list.onLeft(0), 0);
    list.send(QEvent::MouseButtonRelease, list.onLeft(0), 0);
    QCOMPARE(delegateClicked.count(), 0);
    QCOMPARE(leftClicked.count(), 0);
}

void TestIconListDelegate::hiddenControls()
{
    IconList list;
    QVERIFY(QTest::qWaitForWindowExposed(&list.view));
    // Item 3's right button shows kNormal before hiding, so the white read after setHideCtrl comes
    // from hiding and not from a button that was never drawn.
    QCOMPARE(list.shot().pixelColor(list.onRight(3)), kNormal);
    list.delegate.setHideCtrl(true);
    QCOMPARE(list.shot().pixelColor(list.onRight(3)), kWhite);

    QSignalSpy delegateClicked(&list.delegate, &QBaseIconListDelegate::clickWidgt);
    // Move, press and release over a hidden button all return false, none of them clicks, and the
    // pointer is not counted as inside a control.
    for (QEvent::Type type : {QEvent::MouseMove, QEvent::MouseButtonPress, QEvent::MouseButtonRelease})
        QVERIFY(!list.send(type, list.onRight(3), 3));
    QCOMPARE(delegateClicked.count(), 0);
    QVERIFY(!list.delegate.mouseInCtrlRect());

    // A row that hides its controls behaves the same.
    list.delegate.setHideCtrl(false);
    // Controls are hidden only for row 2 through its chunk while the delegate-wide switch is back
    // on; that row draws white and does not take a press.
    list.model.chunk(2)->setControlShow(false);
    QCOMPARE(list.shot().pixelColor(list.onRight(2)), kWhite);
    QVERIFY(!list.send(QEvent::MouseButtonPress, list.onRight(2), 2));
}

void TestIconListDelegate::checkPressAsksReleaseFallsThrough()
{
    IconList list;
    // Pictures are given in the order unchecked, partly checked, checked.
    list.delegate.setCheckboxImage(QTKProjectPath::getResourcePath("/image/common/btn_uncheck.png"),
                                   QTKProjectPath::getResourcePath("/image/common/btn_partially.png"),
                                   QTKProjectPath::getResourcePath("/image/common/btn_check.png"));
    list.delegate.setCheckboxPos(QPoint(6, 6));
    // Row 1 starts checked (2), so a press on its box asks for 0.
    list.model.chunk(1)->SetCheck(2);
    QSignalSpy asks(&list.delegate, &QBaseIconListDelegate::emitCheckStateChange);
    // Position (6, 6) puts the box's top left 6 pixels into the item, so (12, 12) lies inside any
    // box at least 7 pixels wide.
    const QPoint onBox = list.item(1).topLeft() + QPoint(12, 12);

    // The press is taken and only asks, with one emitCheckStateChange whose second argument is 0;
    // the release over the box is not taken and falls through to the view.
    QVERIFY(list.send(QEvent::MouseButtonPress, onBox, 1));
    QCOMPARE(asks.count(), 1);
    QCOMPARE(asks.at(0).at(1).toInt(), 0);
    QVERIFY(!list.send(QEvent::MouseButtonRelease, onBox, 1));

    // With checking disabled for the row, a press on the box is not taken and no new request is
    // sent.
    list.model.chunk(1)->setCheckEnable(false);
    QVERIFY(!list.send(QEvent::MouseButtonPress, onBox, 1));
    QCOMPARE(asks.count(), 1);
}

QTEST_MAIN(TestIconListDelegate)
#include "tst_iconlistdelegate.moc"
