/*
 * Exercises the frameless dialog, widget and main window with synthetic mouse events and pictures
 * read back from grab(). Dragging the top band moves the window, edge bands set a resize cursor
 * and state and resize on drag, a double-click maximises and restores, and a button release keeps
 * part of the window on screen. The painting tests set a background picture, nine-grid margins, a
 * logo or a title on a fixed widget and check single pixels. The last two tests start a closing
 * animation and wait for the window to hide. Stored pictures are 2x, so 120 picture pixels become
 * 60 logical pixels.
 */
#include "EventWait.h"
#include "QDialogColseAnimation.h"
#include "QTKDialog.h"
#include "QTKFontSubstitution.h"
#include "QTKMainWindow.h"
#include "QTKWidget.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QtTest>

namespace {

// Sends one mouse event to the window as the pointer at a global position would.
void sendMouse(QWidget& window, QEvent::Type type, const QPoint& global, Qt::MouseButton button = Qt::NoButton)
{
    // The local point is the global one less the window's screen origin, so both coordinates name
    // the same spot, as they would for a real pointer.
    const QPoint local = global - window.mapToGlobal(QPoint(0, 0));
    // Qt reports the buttons held after the event, so a release carries none while a press or move
    // carries the given button.
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    QMouseEvent event(type, local, global, button, buttons, Qt::NoModifier);
    QApplication::sendEvent(&window, &event);
}

// Moves first with no button so the window's hover handling can pick the edge or band under the
// pointer before the press. It then presses, moves by the offset and releases at the new spot.
void drag(QWidget& window, const QPoint& fromLocal, const QPoint& by)
{
    const QPoint start = window.mapToGlobal(fromLocal);
    sendMouse(window, QEvent::MouseMove, start);
    sendMouse(window, QEvent::MouseButtonPress, start, Qt::LeftButton);
    sendMouse(window, QEvent::MouseMove, start + by, Qt::LeftButton);
    sendMouse(window, QEvent::MouseButtonRelease, start + by, Qt::LeftButton);
}

QRect available() { return QGuiApplication::primaryScreen()->availableGeometry(); }

// A frameless dialog of the given kind, shown at (100, 100), 300 by 200.
struct ShownDialog
{
    // The flags are set before show so the window is created frameless. The wait for exposure lets
    // the position settle before any event is mapped through mapToGlobal.
    explicit ShownDialog(QBaseDrawWidget::dlgType kind)
        : dialog(nullptr, kind)
    {
        dialog.setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
        dialog.setGeometry(100, 100, 300, 200);
        dialog.show();
        exposed = QTest::qWaitForWindowExposed(&dialog);
    }
    QTKDialog dialog;
    bool exposed = false;
};

// A 2x picture, 120 by 120 pixels, with a 20-pixel red frame and a white middle.
QImage framedPicture()
{
    // At 2x, 120 stored pixels give a 60-pixel logical picture whose red frame is 10 logical
    // pixels wide.
    QImage image(120, 120, QImage::Format_ARGB32);
    image.fill(Qt::red);
    QPainter painter(&image);
    painter.fillRect(20, 20, 80, 80, Qt::white);
    return image;
}

} // namespace

class TestFramelessWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QTKFontSubstitution::install(); }

    // Only the resizable kind turns hover on. Every kind tracks the mouse, so moves arrive even
    // with no button held.
    void kindsSetTheirAttributes()
    {
        QTKDialog resizable(nullptr, QBaseDrawWidget::DrawResizable);
        QTKWidget fixed(nullptr, QBaseDrawWidget::DrawFixed);
        QTKMainWindow main;
        QVERIFY(resizable.testAttribute(Qt::WA_Hover));
        QVERIFY(!fixed.testAttribute(Qt::WA_Hover));
        for (QWidget* w : {static_cast<QWidget*>(&resizable), static_cast<QWidget*>(&fixed), static_cast<QWidget*>(&main)})
            QVERIFY(w->testAttribute(Qt::WA_MouseTracking));

        // Hover tracking follows the policy on a resizable frame only.
        resizable.setStretchPolicy(QBaseDrawWidget::StretchNone);
        QVERIFY(!resizable.testAttribute(Qt::WA_Hover));
        resizable.setStretchPolicy(QBaseDrawWidget::StretchHorizontal);
        QVERIFY(resizable.testAttribute(Qt::WA_Hover));
    }

    void fixedKindNeitherMovesNorMaximises()
    {
        ShownDialog shown(QBaseDrawWidget::DrawFixed);
        QTKDialog& dialog = shown.dialog;
        // A drag from inside the top band by (60, 40) would move a movable window, but the fixed
        // kind stays at (100, 100).
        drag(dialog, QPoint(150, 10), QPoint(60, 40));
        QCOMPARE(dialog.pos(), QPoint(100, 100));

        QMouseEvent doubleClick(QEvent::MouseButtonDblClick, QPoint(150, 10), dialog.mapToGlobal(QPoint(150, 10)),
                                Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&dialog, &doubleClick);
        // A double-click in the band neither maximises the fixed kind nor changes its geometry.
        QVERIFY(!dialog.isMaxSize());
        QCOMPARE(dialog.geometry(), QRect(100, 100, 300, 200));
    }

    void topBandMovesTheWindow_data()
    {
        QTest::addColumn<int>("pressY");
        QTest::addColumn<bool>("moves");
        // Pressing at y 39 moves the window and pressing at y 40 does not, so the band covers
        // local rows 0 to 39.
        QTest::newRow("inside the band") << 39 << true;
        QTest::newRow("at the band's end") << 40 << false;
        QTest::newRow("far below") << 120 << false;
    }

    void topBandMovesTheWindow()
    {
        QFETCH(int, pressY);
        QFETCH(bool, moves);
        ShownDialog shown(QBaseDrawWidget::DrawResizable);
        QTKDialog& dialog = shown.dialog;
        drag(dialog, QPoint(150, pressY), QPoint(60, 30));
        // A moving drag adds the offset (60, 30) to the start (100, 100), giving (160, 130).
        QCOMPARE(dialog.pos(), moves ? QPoint(160, 130) : QPoint(100, 100));
    }

    void edgesShowResizeCursors_data()
    {
        QTest::addColumn<QPoint>("local");
        QTest::addColumn<int>("state");
        QTest::addColumn<int>("shape");
        // The state numbers run 1 to 8 clockwise from the left edge, and 0 means none. On this 300
        // by 200 window the edge points sit at most three pixels from the border (x 1, x 297, y
        // 197), while x 4 already reads as none.
        QTest::newRow("left") << QPoint(1, 100) << 1 << int(Qt::SizeHorCursor);
        QTest::newRow("top-left") << QPoint(1, 1) << 2 << int(Qt::SizeFDiagCursor);
        QTest::newRow("top") << QPoint(150, 2) << 3 << int(Qt::SizeVerCursor);
        QTest::newRow("top-right") << QPoint(298, 1) << 4 << int(Qt::SizeBDiagCursor);
        QTest::newRow("right") << QPoint(297, 100) << 5 << int(Qt::SizeHorCursor);
        QTest::newRow("bottom-right") << QPoint(299, 199) << 6 << int(Qt::SizeFDiagCursor);
        QTest::newRow("bottom") << QPoint(150, 197) << 7 << int(Qt::SizeVerCursor);
        QTest::newRow("bottom-left") << QPoint(0, 198) << 8 << int(Qt::SizeBDiagCursor);
        QTest::newRow("middle") << QPoint(150, 100) << 0 << int(Qt::ArrowCursor);
        QTest::newRow("just inside the band") << QPoint(4, 100) << 0 << int(Qt::ArrowCursor);
    }

    void edgesShowResizeCursors()
    {
        QFETCH(QPoint, local);
        QFETCH(int, state);
        QFETCH(int, shape);
        ShownDialog shown(QBaseDrawWidget::DrawResizable);
        // Only a move is sent, with no button, so the state and cursor come from hover alone.
        sendMouse(shown.dialog, QEvent::MouseMove, shown.dialog.mapToGlobal(local));
        QCOMPARE(int(shown.dialog.cursorAndState()), state);
        QCOMPARE(int(shown.dialog.cursor().shape()), shape);
    }

    void edgeBandsFollowMarginsAndPolicy()
    {
        ShownDialog shown(QBaseDrawWidget::DrawResizable);
        QTKDialog& dialog = shown.dialog;
        // An 8-pixel transparent margin moves the band inward. x 1 lies in the margin and reads
        // none, while x 9, just past it, reads left.
        dialog.setTransparentW(8);
        sendMouse(dialog, QEvent::MouseMove, dialog.mapToGlobal(QPoint(1, 100)));
        QCOMPARE(dialog.cursorAndState(), QBaseDrawWidget::CursorNone);
        sendMouse(dialog, QEvent::MouseMove, dialog.mapToGlobal(QPoint(9, 100)));
        QCOMPARE(dialog.cursorAndState(), QBaseDrawWidget::CursorLeft);

        // Left and right only: the top edge and the corners do nothing.
        dialog.setStretchPolicy(QBaseDrawWidget::StretchHorizontal);
        sendMouse(dialog, QEvent::MouseMove, dialog.mapToGlobal(QPoint(150, 9)));
        QCOMPARE(dialog.cursorAndState(), QBaseDrawWidget::CursorNone);
        sendMouse(dialog, QEvent::MouseMove, dialog.mapToGlobal(QPoint(9, 9)));
        QCOMPARE(dialog.cursorAndState(), QBaseDrawWidget::CursorNone);

        // A child over the edge keeps its own cursor.
        dialog.setStretchPolicy(QBaseDrawWidget::StretchAll);
        // The label starts at x 8, so it covers the left band at (9, 60). The move over it
        // replaces the forced resize shape on the dialog with the arrow.
        QLabel child(&dialog);
        child.setGeometry(8, 50, 40, 40);
        child.show();
        dialog.setCursor(Qt::SizeHorCursor);
        sendMouse(dialog, QEvent::MouseMove, dialog.mapToGlobal(QPoint(9, 60)));
        QCOMPARE(dialog.cursor().shape(), Qt::ArrowCursor);
    }

    void draggingEdgesResizes()
    {
        ShownDialog shown(QBaseDrawWidget::DrawResizable);
        QTKDialog& dialog = shown.dialog;
        dialog.setMinimumSize(100, 80);

        // Dragging the left edge 50 pixels left moves x from 100 to 50 and grows the width from
        // 300 to 350, with the right edge fixed at 400.
        drag(dialog, QPoint(1, 100), QPoint(-50, 0));
        QCOMPARE(dialog.geometry(), QRect(50, 100, 350, 200));

        // At width 350, local (349, 199) is the bottom-right corner. Dragging it by (20, 10) grows
        // the window to 370 by 210 and keeps the origin.
        drag(dialog, QPoint(349, 199), QPoint(20, 10));
        QCOMPARE(dialog.geometry(), QRect(50, 100, 370, 210));

        // Dragging the top edge down 30 moves y to 130 and shrinks the height from 210 to 180,
        // with the bottom fixed at 310.
        drag(dialog, QPoint(150, 1), QPoint(0, 30));
        QCOMPARE(dialog.geometry(), QRect(50, 130, 370, 180));
    }

    void resizingStopsAtTheMinimumWidth()
    {
        ShownDialog shown(QBaseDrawWidget::DrawResizable);
        QTKDialog& dialog = shown.dialog;
        dialog.setMinimumSize(100, 80);
        // Width 102 still exceeds the minimum by more than a pixel; 101 does not.
        drag(dialog, QPoint(1, 100), QPoint(198, 0));
        // 300 - 198 leaves width 102 at x 100 + 198 = 298. The next one-pixel drag would leave
        // 101, so it is refused whole and the geometry stays as it was.
        QCOMPARE(dialog.geometry(), QRect(298, 100, 102, 200));
        drag(dialog, QPoint(1, 100), QPoint(1, 0));
        QCOMPARE(dialog.geometry(), QRect(298, 100, 102, 200));
    }

    void droppedWindowKeepsItsTopBandOnScreen()
    {
        ShownDialog shown(QBaseDrawWidget::DrawResizable);
        QTKDialog& dialog = shown.dialog;
        const int bottom = available().bottom();
        // The window is placed 10 pixels above the bottom of the work area. A release with no drag
        // pulls it up until 40 pixels show, the same depth as the top band.
        dialog.move(100, bottom - 10);
        sendMouse(dialog, QEvent::MouseButtonRelease, dialog.mapToGlobal(QPoint(10, 10)), Qt::LeftButton);
        QCOMPARE(dialog.pos(), QPoint(100, bottom - 40));

        // setMoveChangeCorrect(15) changes the depth kept on screen: from 5 pixels above the
        // bottom the window is pulled up to 15.
        dialog.setMoveChangeCorrect(15);
        dialog.move(100, bottom - 5);
        sendMouse(dialog, QEvent::MouseButtonRelease, dialog.mapToGlobal(QPoint(10, 10)), Qt::LeftButton);
        QCOMPARE(dialog.pos(), QPoint(100, bottom - 15));
    }

    void maximiseAndRestore()
    {
        ShownDialog shown(QBaseDrawWidget::DrawResizable);
        QTKDialog& dialog = shown.dialog;
        dialog.setTransparentW(8);
        const QRect normal = dialog.geometry();

        QMouseEvent doubleClick(QEvent::MouseButtonDblClick, QPoint(150, 10), dialog.mapToGlobal(QPoint(150, 10)),
                                Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&dialog, &doubleClick);
        QVERIFY(dialog.isMaxSize());
        // The maximised geometry is the work area grown by the 8-pixel transparent margin on every
        // side, so the drawn part fills the work area.
        QCOMPARE(dialog.geometry(), available().adjusted(-8, -8, 8, 8));

        // A maximised window neither moves nor tracks its edges.
        drag(dialog, QPoint(150, 10), QPoint(30, 30));
        QCOMPARE(dialog.geometry(), available().adjusted(-8, -8, 8, 8));

        // A second double-click restores the geometry saved before maximising.
        QApplication::sendEvent(&dialog, &doubleClick);
        QVERIFY(!dialog.isMaxSize());
        QCOMPARE(dialog.geometry(), normal);
    }

    void backgroundPictureSizesTheWindowAndDrawsAsNineGrid()
    {
        QTKWidget widget(nullptr, QBaseDrawWidget::DrawFixed);
        // With true, the window takes the picture's logical size as both its size and its minimum:
        // 120 stored pixels become 60 by 60.
        widget.setBackgroundImage(framedPicture(), true);
        QCOMPARE(widget.size(), QSize(60, 60));
        QCOMPARE(widget.minimumSize(), QSize(60, 60));

        widget.setGridViewInfo({10, 10}, {10, 10}, {10, 10}, {10, 10});
        widget.resize(200, 100);
        const QImage shot = widget.grab().toImage();
        // The 10-pixel frame keeps its width at every side; the middle is stretched.
        QCOMPARE(shot.pixelColor(5, 50), QColor(Qt::red));
        // Points 5 and 194 lie in the frame at the left and right of the 200-wide shot, and 4 and
        // 95 lie in it at the top and bottom of the 100-high one. x 14 is already past the left
        // frame.
        QCOMPARE(shot.pixelColor(194, 50), QColor(Qt::red));
        QCOMPARE(shot.pixelColor(100, 4), QColor(Qt::red));
        QCOMPARE(shot.pixelColor(100, 95), QColor(Qt::red));
        QCOMPARE(shot.pixelColor(14, 50), QColor(Qt::white));
        QCOMPARE(shot.pixelColor(100, 50), QColor(Qt::white));
    }

    void cornersLargerThanHalfTheWindowStillDraw()
    {
        QTKWidget widget(nullptr, QBaseDrawWidget::DrawFixed);
        widget.setBackgroundImage(framedPicture(), false);
        // Two 40-pixel pieces per axis would need 80 pixels in a 60-pixel window. The checks only
        // require red corners and a white centre.
        widget.setGridViewInfo({40, 40}, {40, 40}, {40, 40}, {40, 40});
        widget.resize(60, 60);
        const QImage shot = widget.grab().toImage();
        QCOMPARE(shot.pixelColor(2, 2), QColor(Qt::red));
        QCOMPARE(shot.pixelColor(57, 57), QColor(Qt::red));
        QCOMPARE(shot.pixelColor(30, 30), QColor(Qt::white));
    }

    void missingBackgroundFileChangesNothing()
    {
        QTKWidget widget(nullptr, QBaseDrawWidget::DrawFixed);
        widget.resize(50, 40);
        widget.setBackgrounColor(Qt::green);
        // A path that does not load leaves the size at 50 by 40 and keeps the green fill.
        widget.setBackgroundImage(QStringLiteral("/no/such/picture.png"), true);
        QCOMPARE(widget.size(), QSize(50, 40));
        QCOMPARE(widget.grab().toImage().pixelColor(25, 20), QColor(Qt::green));
    }

    void logoIsCentredAtHalfItsSize()
    {
        QTKWidget widget(nullptr, QBaseDrawWidget::DrawFixed);
        widget.resize(100, 100);
        widget.setBackgrounColor(Qt::white);
        QImage logo(40, 40, QImage::Format_ARGB32);
        logo.fill(Qt::blue);
        widget.setLogoImage(logo);
        // With this logo rect, the 40-pixel logo is drawn 20 by 20 in the middle of the 100-pixel
        // window, covering 40 to 59 each way. So 41 lies inside it, and 38 and 61 lie outside.
        widget.setLogoRect(QRect(-1, -1, 0, 0));
        const QImage shot = widget.grab().toImage();
        QCOMPARE(shot.pixelColor(50, 50), QColor(Qt::blue));
        QCOMPARE(shot.pixelColor(41, 41), QColor(Qt::blue));
        QCOMPARE(shot.pixelColor(38, 50), QColor(Qt::white));
        QCOMPARE(shot.pixelColor(61, 50), QColor(Qt::white));
    }

    void titleIsDrawnInTheTopBand()
    {
        QTKWidget widget(nullptr, QBaseDrawWidget::DrawFixed);
        widget.resize(200, 100);
        widget.setBackgrounColor(Qt::white);
        QPalette palette = widget.palette();
        palette.setColor(QPalette::WindowText, Qt::black);
        widget.setPalette(palette);
        // The 10-pixel margin puts the title in the strip from y 10 to 29 and x 10 to 189. The
        // long title must stay inside it, leaving no dark pixel from row 31 down or from column
        // 191 right.
        widget.setTransparentW(10);
        widget.setDlgTitle(QStringLiteral("A title far too long to fit into the frame of this small window"));
        const QImage shot = widget.grab().toImage();

        // Counts the pixels whose grey level is below 128, with the area's bounds included.
        auto darkPixels = [&](const QRect& area) {
            int count = 0;
            for (int y = area.top(); y <= area.bottom(); ++y)
                for (int x = area.left(); x <= area.right(); ++x)
                    count += qGray(shot.pixel(x, y)) < 128;
            return count;
        };
        QVERIFY(darkPixels(QRect(10, 10, 180, 20)) > 0);
        QCOMPARE(darkPixels(QRect(0, 31, 200, 69)), 0);
        QCOMPARE(darkPixels(QRect(191, 0, 9, 100)), 0);
    }

    void centresADialogOverItsHost()
    {
        ShownDialog shown(QBaseDrawWidget::DrawResizable);
        QDialog box;
        box.resize(100, 60);
        // The host is at (100, 100), 300 by 200, and the box is 100 by 60. (300 - 100) / 2 = 100
        // and (200 - 60) / 2 = 70 are added to the host's position.
        shown.dialog.CenterDlg(box);
        QCOMPARE(box.pos(), QPoint(100 + 100, 100 + 70));
    }

    void foldingAnimationClosesTheWindow()
    {
        ShownDialog shown(QBaseDrawWidget::DrawResizable);
        QTKDialog& dialog = shown.dialog;
        dialog.setMinimumSize(200, 150);
        // Starting the animation clears the minimum size so the window can shrink. It folds to
        // height 0 about its vertical centre, 100 + 200 / 2 = 200, keeping its x and width.
        QDialogColseAnimation::startCloseGeometryAnimation(dialog);
        QCOMPARE(dialog.minimumSize(), QSize(0, 0));
        WAIT_FOR(!dialog.isVisible());
        QCOMPARE(dialog.geometry(), QRect(100, 200, 300, 0));
    }

    void fadingAnimationClosesTheWindow()
    {
        ShownDialog shown(QBaseDrawWidget::DrawResizable);
        QTKDialog& dialog = shown.dialog;
        // The opacity is faded to zero before the window hides.
        QDialogColseAnimation::ColseTransparentAnimation(dialog);
        WAIT_FOR(!dialog.isVisible());
        QCOMPARE(dialog.windowOpacity(), 0.0);
    }
};

QTEST_MAIN(TestFramelessWindow)
#include "tst_framelesswindow.moc"
