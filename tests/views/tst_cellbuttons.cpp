// Buttons painted inside cells: the state strip, the count tag, the layout of
// a column's group, and the clicks the table delegates deliver.

#include "DelegateFixtures.h"
#include "QChunkControl.h"
#include "QDelegateControl.h"
#include "QTKControlStyleDelegate.h"
#include "QTKFontSubstitution.h"
#include "QTKStyleButton.h"
#include "QTKStyleProgress.h"

#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalSpy>
#include <QStyleOptionButton>
#include <QTableView>
#include <QtTest>

namespace {

// These are the four strip cell colours, the blank canvas and the colour the tests expect the
// count tag to be drawn in. They differ pairwise, so each pixel check names exactly one state.
const QColor kNormal(30, 90, 200);
const QColor kHover(30, 160, 90);
const QColor kPressed(20, 40, 120);
const QColor kDisabled(150, 150, 150);
const QColor kCanvas(255, 255, 255);
const QColor kTag(255, 0, 0);

// Pixels 0-39 normal, 40-79 hover, 80-119 pressed, 120-159 disabled.
QTKStyleButton* stateButton() { return stripButton({kNormal, kHover, kPressed, kDisabled}); }

// The button drawn by its own style into (20, 20) on a 60 x 60 canvas.
QImage drawnButton(QTKStyleButton& button, QStyle::State state)
{
    // The canvas is filled first, so any pixel the button does not paint reads kCanvas.
    QImage canvas(60, 60, QImage::Format_ARGB32);
    canvas.fill(kCanvas);
    // Selection is turned off before every drawing, so each call starts from the same button
    // state.
    button.SetBgSelected(false);
    QStyleOptionButton option;
    // The button is 20 x 30, so it covers x 20 to 39 and y 20 to 49 of the canvas.
    option.rect = QRect(QPoint(20, 20), button.size());
    option.state = state;
    QPainter painter(&canvas);
    button.style()->drawControl(QStyle::CE_PushButton, &option, &painter, &button);
    return canvas;
}

bool uniform(const QImage& image, const QRect& area, const QColor& color)
{
    // The bounds are inclusive, because QRect right() and bottom() are the last pixels. For
    // example, QRect(20, 20, 20, 30) checks x 20 to 39 and y 20 to 49.
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (image.pixelColor(x, y) != color)
                return false;
    return true;
}

// Only exact matches count, so blended edge pixels are left out.
int pixelsOf(const QImage& image, const QColor& color)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += image.pixelColor(x, y) == color;
    return count;
}

// Three rows of 40 pixels, buttons in column 1 (120 wide).
template<class Delegate>
struct ButtonTable
{
    ButtonTable()
        : model(3, 2)
        , group(1)
    {
        view.setItemDelegate(&delegate);
        view.setModel(&model);
        // Rows are a fixed 40 pixels, with no headers and no grid. So row r starts at y = 40*r,
        // and column 1 spans x 100 to 219; the 260 x 160 view fits all three rows.
        view.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        view.verticalHeader()->setDefaultSectionSize(40);
        view.verticalHeader()->hide();
        view.horizontalHeader()->hide();
        view.setShowGrid(false);
        view.setColumnWidth(0, 100);
        view.setColumnWidth(1, 120);
        view.resize(260, 160);
        // The bottom line is turned off so its pixels cannot land in the colour checks.
        delegate.setDrawBottomLine(false);
        // Hover-only showing is off, so buttons show on every row. hoverOnlyGroupOnHoverRow turns
        // it back on.
        group.setHoverShow(false);
        delegate.addButtonWidget(&group);
        // The texts are cleared so no glyphs overlap the sampled button pixels.
        for (int row = 0; row < 3; ++row)
            model.row(row).text.clear();
    }

    QTKStyleButton* add()
    {
        // Every button reuses the same four-colour strip, and the table keeps ownership through
        // buttons.
        buttons.emplace_back(stateButton());
        group.addButton(buttons.back().get());
        return buttons.back().get();
    }

    // For example, row 1's cell is QRect(100, 40, 120, 40).
    QRect cell(int row) const { return view.visualRect(model.index(row, 1)); }
    // With the default centred layout a lone 20-pixel button sits at 50..69, 5..34.
    QPoint buttonCentre(int row) const { return cell(row).topLeft() + QPoint(60, 20); }

    bool send(QEvent::Type type, QPoint point, int row)
    {
        return sendMouse(view, type, point, model.index(row, 1));
    }

    // The viewport is grabbed fresh on each call, so the picture is painted now and reflects the
    // last event.
    QColor shownAt(QPoint point) { return view.viewport()->grab().toImage().pixelColor(point); }

    // Members are destroyed in reverse order. The view goes first, before the delegate, group,
    // buttons and model it refers to.
    ChunkTableModel model;
    Delegate delegate;
    QDelegateControl group;
    std::vector<std::unique_ptr<QTKStyleButton>> buttons;
    QTableView view;
};

} // namespace

class TestCellButtons : public QObject
{
    Q_OBJECT

private slots:
    // This is installed once for the whole run, before any widget draws text.
    void initTestCase() { QTKFontSubstitution::install(); }
    void buttonIsOneCellOfItsStrip();
    void stripCellByState_data();
    void stripCellByState();
    void countTags();
    void mouseStatesShowInCell();
    void disabledRowDrawsDisabledAndNeverClicks();
    void hoverOnlyGroupOnHoverRow();
    void layoutKeepsRoomOfHiddenButtons();
    void rowRecordsGovernControls();
};

void TestCellButtons::buttonIsOneCellOfItsStrip()
{
    // The 160 x 60 strip gives a 20 x 30 button: a quarter of the width and half the height.
    QScopedPointer<QTKStyleButton> button(stateButton());
    QCOMPARE(button->size(), QSize(20, 30));
    // Neither an unreadable path nor an empty image is accepted, and a failed call keeps the
    // earlier size.
    QVERIFY(!button->setButtonImage(QStringLiteral("/no/such/strip.png"), QString(), false));
    QImage none;
    QVERIFY(!button->setButtonImage(none, none, false));
    QCOMPARE(button->size(), QSize(20, 30));
}

void TestCellButtons::stripCellByState_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<QColor>("expected");
    // The fourth row has no State_Enabled, yet it expects the hover cell. With no flag at all, the
    // disabled cell is expected.
    QTest::newRow("enabled: normal cell") << int(QStyle::State_Enabled) << kNormal;
    QTest::newRow("mouse over: pixels 40-79") << int(QStyle::State_Enabled | QStyle::State_MouseOver) << kHover;
    QTest::newRow("sunken: pressed cell") << int(QStyle::State_Enabled | QStyle::State_Sunken) << kPressed;
    QTest::newRow("over and sunken: hover wins") << int(QStyle::State_MouseOver | QStyle::State_Sunken) << kHover;
    QTest::newRow("not enabled: disabled cell") << int(QStyle::State_None) << kDisabled;
}

void TestCellButtons::stripCellByState()
{
    QFETCH(int, state);
    QFETCH(QColor, expected);
    QScopedPointer<QTKStyleButton> button(stateButton());
    const QImage canvas = drawnButton(*button, QStyle::State(state));
    // The whole 20 x 30 area must be one colour, so the cell is scaled by exactly half with no
    // bleed from its neighbours. The pixels just left and right of it stay canvas.
    QVERIFY(uniform(canvas, QRect(20, 20, 20, 30), expected));
    QCOMPARE(canvas.pixelColor(19, 35), kCanvas);
    QCOMPARE(canvas.pixelColor(40, 35), kCanvas);
}

void TestCellButtons::countTags()
{
    QScopedPointer<QTKStyleButton> button(stateButton());
    auto withTag = [&](int count) {
        button->setDigitaTag(count);
        return drawnButton(*button, QStyle::State_Enabled);
    };
    // A zero count draws no tag pixels, and a negative count draws the same picture as zero.
    const QImage untagged = withTag(0);
    QCOMPARE(pixelsOf(untagged, kTag), 0);
    QCOMPARE(withTag(-3), untagged);

    const QImage seven = withTag(7);
    // More than 40 tag pixels means a filled shape rather than a stray pixel, and the count 8 must
    // draw differently from 7.
    QVERIFY(pixelsOf(seven, kTag) > 40);
    QVERIFY(pixelsOf(seven, Qt::white) > 0);
    QVERIFY(withTag(8) != seven);
    // The tag sits on the button's top-right corner, over the button.
    QCOMPARE(seven.pixelColor(33, 22), kTag);

    // Counts of 100 and above all draw one overflow picture, while 99 still draws a picture of its
    // own.
    const QImage overflow = withTag(100);
    QCOMPARE(withTag(250), overflow);
    QVERIFY(withTag(99) != overflow);
    // "99+" needs a wider circle than "7".
    QVERIFY(pixelsOf(overflow, kTag) > pixelsOf(seven, kTag));
}

void TestCellButtons::mouseStatesShowInCell()
{
    // The real view is shown and exposed, so grabs paint the delegate as it appears on screen.
    ButtonTable<QTKBaseStyleDelegate> table;
    QTKStyleButton* button = table.add();
    table.view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&table.view));
    const QPoint centre = table.buttonCentre(0);

    QCOMPARE(table.shownAt(centre), kNormal);
    // Moving onto the button shows the hover cell and pressing shows the pressed cell. The
    // delegate answers true to both.
    QVERIFY(table.send(QEvent::MouseMove, centre, 0));
    QCOMPARE(table.shownAt(centre), kHover);
    QVERIFY(table.send(QEvent::MouseButtonPress, centre, 0));
    QCOMPARE(table.shownAt(centre), kPressed);
    // Leaving the button asks for a repaint once.
    const QPoint beside(table.cell(0).left() + 10, centre.y());
    QVERIFY(table.send(QEvent::MouseMove, beside, 0));
    QVERIFY(!table.send(QEvent::MouseMove, beside, 0));
    QCOMPARE(table.shownAt(centre), kNormal);
    // After the mouse leaves, the button's own state is back to normal even though it was pressed.
    QCOMPARE(button->getBtnState(), int(QTKStyleButton::StateNormal));

    QSignalSpy clicked(button, &QTKStyleButton::emitClickIndex);
    QSignalSpy delegateClicked(&table.delegate, &QTKBaseStyleDelegate::clickWidgt);
    // The release lands back on the button and still counts as one click. It carries the cell's
    // index (row 0, column 1), and the delegate emits one click as well.
    QVERIFY(table.send(QEvent::MouseButtonRelease, centre, 0));
    QCOMPARE(clicked.count(), 1);
    QCOMPARE(clicked.at(0).at(0).toModelIndex(), table.model.index(0, 1));
    QCOMPARE(delegateClicked.count(), 1);
}

void TestCellButtons::disabledRowDrawsDisabledAndNeverClicks()
{
    ButtonTable<QTKBaseStyleDelegate> table;
    QTKStyleButton* button = table.add();
    // Only row 1's record is disabled, so rows 0 and 2 keep enabled buttons.
    table.model.row(1).enabled = false;
    table.view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&table.view));
    QSignalSpy clicked(button, &QTKStyleButton::emitClickIndex);
    QSignalSpy delegateClicked(&table.delegate, &QTKBaseStyleDelegate::clickWidgt);

    const QPoint centre = table.buttonCentre(1);
    // Return values are ignored here, because only the drawing and the signals are checked.
    table.send(QEvent::MouseMove, centre, 1);
    QCOMPARE(table.shownAt(centre), kDisabled);
    table.send(QEvent::MouseButtonPress, centre, 1);
    QCOMPARE(table.shownAt(centre), kDisabled);
    table.send(QEvent::MouseButtonRelease, centre, 1);
    QCOMPARE(clicked.count(), 0);
    // The delegate still reports the release; pages act on the button's signal.
    QCOMPARE(delegateClicked.count(), 1);
}

void TestCellButtons::hoverOnlyGroupOnHoverRow()
{
    ButtonTable<QTKBaseStyleDelegate> table;
    table.add();
    table.group.setHoverShow(true);
    table.view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&table.view));

    // With hover-show on and no hover row set, row 1 shows no normal cell at the button's place.
    QVERIFY(table.shownAt(table.buttonCentre(1)) != kNormal);
    // setHoverRow shows the group on that row only, and -1 hides it again.
    table.delegate.setHoverRow(1);
    QCOMPARE(table.shownAt(table.buttonCentre(1)), kNormal);
    QVERIFY(table.shownAt(table.buttonCentre(0)) != kNormal);
    table.delegate.setHoverRow(-1);
    QVERIFY(table.shownAt(table.buttonCentre(1)) != kNormal);
}

void TestCellButtons::layoutKeepsRoomOfHiddenButtons()
{
    ButtonTable<QTKBaseStyleDelegate> table;
    QTKStyleButton* first = table.add();
    QTKStyleButton* second = table.add();
    // Two 20-wide buttons with 4 pixels between them make a pair 44 wide. Centred, it starts at
    // (120 - 44) / 2 = 38; right-aligned, it starts at 120 - 44 = 76.
    table.group.setDrawSpacing(4);
    QSignalSpy firstClicked(first, &QTKStyleButton::emitClickIndex);
    QSignalSpy secondClicked(second, &QTKStyleButton::emitClickIndex);
    const QRect cell = table.cell(0);
    auto clickAt = [&](int x) {
        table.send(QEvent::MouseButtonRelease, QPoint(cell.left() + x, cell.top() + 20), 0);
    };

    struct Case
    {
        Qt::Alignment alignment;
        int firstX; // the pair is 44 wide in a 120-wide cell
    };
    // AlignVCenter | AlignLeft is expected at 38, the same as AlignHCenter, while plain AlignLeft
    // starts at 0.
    for (const Case& c : {Case{Qt::AlignHCenter, 38}, Case{Qt::AlignVCenter | Qt::AlignLeft, 38},
                          Case{Qt::AlignRight, 76}, Case{Qt::AlignLeft, 0}}) {
        table.group.setDrawAlignment(c.alignment);
        firstClicked.clear();
        secondClicked.clear();
        // Each click is 10 pixels into a button, since the second button starts 24 pixels after
        // the first.
        clickAt(c.firstX + 10);
        clickAt(c.firstX + 34);
        QCOMPARE(firstClicked.count(), 1);
        QCOMPARE(secondClicked.count(), 1);
    }

    // A hidden button keeps its room: the second stays where it was.
    first->setShow(false);
    secondClicked.clear();
    firstClicked.clear();
    // The alignment is still AlignLeft from the loop. x 10 is the hidden first's room and x 34 is
    // the second's.
    clickAt(10);
    clickAt(34);
    QCOMPARE(firstClicked.count(), 0);
    QCOMPARE(secondClicked.count(), 1);

    // A button may be moved from its place.
    second->setTableViewPosEnable(true);
    // The two clicks are 50 pixels apart, the same as the offset, and exactly one of them must hit
    // the moved button.
    second->setPos(QPoint(50, 0));
    secondClicked.clear();
    clickAt(34);
    clickAt(84);
    QCOMPARE(secondClicked.count(), 1);
}

void TestCellButtons::rowRecordsGovernControls()
{
    // This delegate reads the per-row control records kept in each row's chunk.
    ButtonTable<QTKControlStyleDelegate> table;
    QTKStyleButton* first = table.add();
    QTKStyleButton* second = table.add();
    QTKStyleProgress progress;
    progress.resize(40, 12);
    progress.setRange(0, 100);
    table.group.addProgress(&progress);
    table.group.setDrawAlignment(Qt::AlignLeft);
    // Every row's chunk records both buttons, but only row 1 gets a record for the progress bar.
    for (int row = 0; row < 3; ++row) {
        QChunkControl* controls = table.model.chunk(row)->getChunkControl();
        controls->addControl(first, ControlButton);
        controls->addControl(second, ControlButton);
    }
    // Row 0: the first button hidden, so the second takes its place.
    table.model.chunk(0)->getChunkControl()->getControlAttribute(first)->hidden = true;
    // Row 1: the second button disabled and counting 5; a progress bar at 40 %.
    ControlAttribute* disabled = table.model.chunk(1)->getChunkControl()->getControlAttribute(second);
    disabled->enabled = false;
    disabled->digitalTag = 5;
    table.model.chunk(1)->getChunkControl()->addControl(&progress, ControlProgress);
    table.model.chunk(1)->getChunkControl()->getControlAttribute(&progress)->value = 40;
    table.view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&table.view));

    const QImage shot = table.view.viewport()->grab().toImage();
    const QRect row0 = table.cell(0);
    const QRect row1 = table.cell(1);
    // A hidden record frees its slot, unlike setShow(false) in layoutKeepsRoomOfHiddenButtons. On
    // row 0 the second button sits in the first slot at x 10, and x 30 stays canvas.
    QCOMPARE(shot.pixelColor(row0.left() + 10, row0.top() + 20), kNormal);
    QCOMPARE(shot.pixelColor(row0.left() + 30, row0.top() + 20), kCanvas);
    // Row 1 has the first button at x 10 and the disabled second at x 30. Its count tag is
    // expected at (40, 4), and the progress bar is drawn at x 60.
    QCOMPARE(shot.pixelColor(row1.left() + 10, row1.top() + 20), kNormal);
    QCOMPARE(shot.pixelColor(row1.left() + 30, row1.top() + 25), kDisabled);
    QCOMPARE(shot.pixelColor(row1.left() + 40, row1.top() + 4), kTag);
    QVERIFY(shot.pixelColor(row1.left() + 60, row1.top() + 20) != kCanvas);
    // A control without a record on its row takes no room and is not drawn.
    QCOMPARE(shot.pixelColor(row0.left() + 60, row0.top() + 20), kCanvas);

    // Row 2: the first button only on the hovered row; elsewhere the second takes its place.
    table.model.chunk(2)->getChunkControl()->getControlAttribute(first)->hoverOnly = true;
    const QRect row2 = table.cell(2);
    // x 30 lies in the second slot. It is empty while the second button fills the first slot, and
    // shows normal once the hovered first button pushes it back.
    QCOMPARE(table.shownAt(row2.topLeft() + QPoint(30, 20)), kCanvas);
    table.delegate.setHoverRow(2);
    QCOMPARE(table.shownAt(row2.topLeft() + QPoint(30, 20)), kNormal);
    table.delegate.setHoverRow(-1);

    QSignalSpy firstClicked(first, &QTKStyleButton::emitClickIndex);
    QSignalSpy secondClicked(second, &QTKStyleButton::emitClickIndex);
    QSignalSpy delegateClicked(&table.delegate, &QTKBaseStyleDelegate::clickWidgt);
    // On row 0, x 10 hits the second button, which holds the first slot there. The disabled second
    // on row 1 emits nothing, yet the delegate reports both releases.
    table.send(QEvent::MouseButtonRelease, QPoint(row0.left() + 10, row0.top() + 20), 0);
    QCOMPARE(secondClicked.count(), 1);
    QCOMPARE(firstClicked.count(), 0);
    table.send(QEvent::MouseButtonRelease, QPoint(row1.left() + 30, row1.top() + 20), 1);
    QCOMPARE(secondClicked.count(), 1);
    QCOMPARE(delegateClicked.count(), 2);
}

// This creates the application object that widgets need, then runs every private slot.
QTEST_MAIN(TestCellButtons)
#include "tst_cellbuttons.moc"
