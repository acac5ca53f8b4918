/*
 * Tests QTKBaseButton drawn from a horizontal strip of four state cells: normal, hover, pressed
 * and disabled. Each cell is one solid colour, so the colour of a grabbed centre pixel shows which
 * cell is drawn. Events are sent straight to the widget, so each state change has happened by the
 * time sendEvent returns, with no window-system crossings in between. Later tests cover a static
 * state, the checked look, the Space key, the count tag, icon placement and flicker.
 */
#include "EventWait.h"
#include "QTKBaseButton.h"
#include "QTKFontSubstitution.h"

#include <QPainter>
#include <QSignalSpy>
#include <QtTest>

// Makes QMouseEvent* a known metatype. initTestCase registers it so that signal spies can record
// arguments of that type.
Q_DECLARE_METATYPE(QMouseEvent*)

namespace {

// Indexed by button state 0 to 3, the same numbers setBtnState takes in eachStateDrawsItsCell.
const QColor kCellColors[4] = {QColor(200, 0, 0), QColor(0, 200, 0), QColor(0, 0, 200), QColor(120, 120, 120)};

// A 400 by 80 strip of four solid cells: normal, hover, pressed, disabled.
QImage fourCellStrip()
{
    QImage strip(400, 80, QImage::Format_ARGB32);
    QPainter painter(&strip);
    // Format_ARGB32 starts uninitialised, but four 100-wide fills cover all 400 columns and all 80
    // rows.
    for (int i = 0; i < 4; ++i)
        painter.fillRect(i * 100, 0, 100, 80, kCellColors[i]);
    return strip;
}

QColor middleColor(QTKBaseButton& button)
{
    // The centre pixel falls inside whatever cell is drawn, whatever size the button has.
    const QImage shot = button.grab().toImage();
    return shot.pixelColor(shot.width() / 2, shot.height() / 2);
}

void sendPlain(QWidget& widget, QEvent::Type type)
{
    QEvent event(type);
    QApplication::sendEvent(&widget, &event);
}

// Mouse events sent straight to the button, without the pointer crossings a
// window system would add.
void sendMouse(QWidget& widget, QEvent::Type type, Qt::MouseButton button, const QPoint& pos = QPoint(5, 5))
{
    // A release reports no buttons still held, while a press reports the one pressed, as a real
    // mouse event would.
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    // The global position is mapped from the widget, so a handler reading either coordinate sees
    // the same point.
    QMouseEvent event(type, QPointF(pos), QPointF(widget.mapToGlobal(pos)), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(&widget, &event);
}

struct StripButton
{
    StripButton()
    {
        QImage strip = fourCellStrip();
        button.setButtonImage(strip, false);
        button.show();
        // Presses, hover and focus need a shown window. exposed records whether the window system
        // showed the button in time.
        exposed = QTest::qWaitForWindowExposed(&button);
    }
    QTKBaseButton button;
    bool exposed = false;
};

} // namespace

class TestBaseButton : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Set up before any button exists, because countTag compares text drawn by the button with
        // text drawn by the test.
        QTKFontSubstitution::install();
        qRegisterMetaType<QMouseEvent*>();
    }

    void stripSizesTheButton()
    {
        QTKBaseButton button;
        QVERIFY(!button.isCustomDraw());
        QImage strip = fourCellStrip();
        // With true the button takes the size of one cell, halved: a 100 by 80 cell gives 50 by
        // 40. The text rect then covers the whole button.
        QVERIFY(button.setButtonImage(strip, true));
        QCOMPARE(button.size(), QSize(50, 40));
        QVERIFY(button.isCustomDraw());
        QCOMPARE(button.textRect(), QRect(0, 0, 50, 40));

        QImage nothing;
        // A null image passed by pointer is refused and turns custom drawing back off. A path to
        // no file is refused as well.
        QVERIFY(!button.setButtonImage(&nothing, true, true));
        QVERIFY(!button.isCustomDraw());
        QVERIFY(!button.setButtonImage(QStringLiteral("/no/such/strip.png"), true));
    }

    void eachStateDrawsItsCell()
    {
        StripButton fixture;
        QTKBaseButton& button = fixture.button;
        // State n draws cell n of the strip, so the centre colour must be kCellColors[n].
        for (int state = 0; state < 4; ++state) {
            button.setBtnState(state);
            QCOMPARE(middleColor(button), kCellColors[state]);
        }
    }

    void pressReleaseEnterLeave()
    {
        StripButton fixture;
        QTKBaseButton& button = fixture.button;
        QSignalSpy down(&button, &QTKBaseButton::mouseDown);
        QSignalSpy released(&button, &QTKBaseButton::mouseRelease);
        QSignalSpy clicked(&button, &QTKBaseButton::clicked);

        // sendEvent delivers synchronously, so the hover cell is already drawn when the next line
        // grabs the button.
        sendPlain(button, QEvent::Enter);
        QCOMPARE(button.getBtnState(), int(QTKBaseButtonDraw::StateHover));
        QCOMPARE(middleColor(button), kCellColors[1]);

        sendMouse(button, QEvent::MouseButtonPress, Qt::LeftButton, QPoint(12, 7));
        QCOMPARE(button.getBtnState(), int(QTKBaseButtonDraw::StatePressed));
        QCOMPARE(down.count(), 1);
        // Argument 1 of mouseDown carries 12, the press x. The press y of 7 is kept and read back
        // through getPressMapValueY.
        QCOMPARE(down.first().at(1).toInt(), 12);
        QCOMPARE(button.getPressMapValueY(), 7);

        // Leaving while pressed keeps the pressed look.
        sendPlain(button, QEvent::Leave);
        // Leaving while pressed keeps the pressed state, so a later release can still click.
        QCOMPARE(button.getBtnState(), int(QTKBaseButtonDraw::StatePressed));

        // The release at (12, 7) lies inside the button, so it counts as one click. The state
        // returns to normal, not hover, because the pointer has left.
        sendMouse(button, QEvent::MouseButtonRelease, Qt::LeftButton, QPoint(12, 7));
        QCOMPARE(button.getBtnState(), int(QTKBaseButtonDraw::StateNormal));
        QCOMPARE(released.count(), 1);
        QCOMPARE(clicked.count(), 1);

        // After the click, entering and leaving again switch between hover and normal as before.
        sendPlain(button, QEvent::Enter);
        QCOMPARE(button.getBtnState(), int(QTKBaseButtonDraw::StateHover));
        sendPlain(button, QEvent::Leave);
        QCOMPARE(button.getBtnState(), int(QTKBaseButtonDraw::StateNormal));
    }

    void rightPressChangesNothing()
    {
        StripButton fixture;
        QSignalSpy down(&fixture.button, &QTKBaseButton::mouseDown);
        // Only the left button presses. A right press neither changes the state nor emits
        // mouseDown.
        sendMouse(fixture.button, QEvent::MouseButtonPress, Qt::RightButton);
        QCOMPARE(fixture.button.getBtnState(), int(QTKBaseButtonDraw::StateNormal));
        QCOMPARE(down.count(), 0);
    }

    void disablingShowsTheDisabledCell()
    {
        StripButton fixture;
        QTKBaseButton& button = fixture.button;
        // Disabling overrides the other states: the disabled cell shows, Enter does not switch to
        // hover, and enabling again lands on normal.
        button.setEnabled(false);
        QCOMPARE(button.getBtnState(), int(QTKBaseButtonDraw::StateDisabled));
        QCOMPARE(middleColor(button), kCellColors[3]);
        sendPlain(button, QEvent::Enter);
        QCOMPARE(button.getBtnState(), int(QTKBaseButtonDraw::StateDisabled));
        button.setEnabled(true);
        QCOMPARE(button.getBtnState(), int(QTKBaseButtonDraw::StateNormal));
    }

    void staticStateIsLeftToTheOwner()
    {
        StripButton fixture;
        QTKBaseButton& button = fixture.button;
        // With a static state, Enter is ignored, yet a left press still shows pressed. Release,
        // Leave and disabling all leave it pressed, and only the owner's setBtnState moves it on.
        button.setStaticState(true);
        sendPlain(button, QEvent::Enter);
        QCOMPARE(button.getBtnState(), int(QTKBaseButtonDraw::StateNormal));

        sendMouse(button, QEvent::MouseButtonPress, Qt::LeftButton);
        QCOMPARE(button.getBtnState(), int(QTKBaseButtonDraw::StatePressed));
        sendMouse(button, QEvent::MouseButtonRelease, Qt::LeftButton);
        QCOMPARE(button.getBtnState(), int(QTKBaseButtonDraw::StatePressed));
        sendPlain(button, QEvent::Leave);
        button.setEnabled(false);
        QCOMPARE(button.getBtnState(), int(QTKBaseButtonDraw::StatePressed));

        button.setBtnState(QTKBaseButtonDraw::StateNormal);
        QCOMPARE(button.getBtnState(), int(QTKBaseButtonDraw::StateNormal));
    }

    void checkedButtonShowsThePressedCell()
    {
        StripButton fixture;
        QTKBaseButton& button = fixture.button;
        // A checked button shows the pressed cell whether or not the pointer is over it. Its text
        // colour is the third one given to setTextColor, here yellow.
        button.setCheckable(true);
        button.setChecked(true);
        button.setTextColor(Qt::black, Qt::black, Qt::yellow, Qt::black);
        sendPlain(button, QEvent::Enter);
        QCOMPARE(middleColor(button), kCellColors[2]);
        QCOMPARE(button.currentDrawColor(), QColor(Qt::yellow));
        sendPlain(button, QEvent::Leave);
        QCOMPARE(middleColor(button), kCellColors[2]);
    }

    void spaceReleaseDoesNotClick()
    {
        StripButton fixture;
        QTKBaseButton& button = fixture.button;
        QSignalSpy clicked(&button, &QTKBaseButton::clicked);
        button.setFocus();
        // Space must neither click nor leave the button held down. Return and seedClick still
        // click, so at least one click is counted.
        QTest::keyClick(&button, Qt::Key_Space);
        QCOMPARE(clicked.count(), 0);
        QVERIFY(!button.isDown());
        // Other keys and the program still click.
        QTest::keyClick(&button, Qt::Key_Return);
        button.seedClick();
        QVERIFY(clicked.count() >= 1);
    }

    void countTag_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("pixelSize");
        // Counts up to 99 are drawn in 11-pixel text. From 100 on, the tag reads "99+" in smaller
        // 9-pixel text.
        QTest::newRow("one") << 1 << "1" << 11;
        QTest::newRow("ninety-nine") << 99 << "99" << 11;
        QTest::newRow("a hundred") << 100 << "99+" << 9;
        QTest::newRow("more") << 250 << "99+" << 9;
    }

    void countTag()
    {
        QFETCH(int, count);
        QFETCH(QString, text);
        QFETCH(int, pixelSize);
        StripButton fixture;
        QTKBaseButton& button = fixture.button;
        button.resize(80, 40);
        // The untagged look, kept to build the expected picture and to compare against after
        // resetCount.
        const QImage plain = button.grab().toImage();

        // Each addItemCount call raises the count by one, so count calls make itmeCount() equal
        // count.
        for (int i = 0; i < count; ++i)
            button.addItemCount();
        QCOMPARE(button.itmeCount(), count);
        const QImage tagged = button.grab().toImage();

        // What the tag should look like: a 20 by 20 disc at the top-right
        // corner with the count centred in it.
        QImage expected = plain;
        // The expected tag is painted over a copy of the plain grab, following the button's own
        // drawing steps so the two can match pixel for pixel.
        QPainter painter(&expected);
        painter.setFont(button.font());
        painter.setRenderHint(QPainter::Antialiasing, true);
        // On the 80-wide button, the 20 by 20 tag spans columns 60 to 79 and rows 0 to 19.
        const QRect tag(60, 0, 20, 20);
        painter.setBrush(QColor(255, 120, 0));
        painter.setPen(QPen(QColor(255, 120, 0), 1));
        // Inset by half a pixel so that the 1-pixel pen stays inside the 20 by 20 square.
        painter.drawEllipse(QRectF(tag).adjusted(0.5, 0.5, -0.5, -0.5));
        QFont font = button.font();
        // The tag text is expected in Tahoma at pixelSize, whatever family the button's own font
        // has.
        font.setFamily(QStringLiteral("Tahoma"));
        font.setPixelSize(pixelSize);
        painter.setFont(font);
        painter.setPen(Qt::white);
        painter.drawText(tag, Qt::AlignCenter, text);
        painter.end();
        // An exact image comparison, so antialiasing, colours, font and centring must all match
        // the button's drawing.
        QCOMPARE(tagged, expected);
        // The disc is whole: its edges at the button's top and right edges match the opposite ones.
        const auto alike = [](const QColor& a, const QColor& b) {
            return qAbs(a.red() - b.red()) + qAbs(a.green() - b.green()) + qAbs(a.blue() - b.blue()) < 12;
        };
        // Column 79 and column 60 are the disc's right and left edges on its middle row 10. Rows 0
        // and 19 are its top and bottom at column 70. A disc clipped at the button's edge would
        // make these pairs differ by more than the tolerance of 12.
        QVERIFY(alike(tagged.pixelColor(79, 10), tagged.pixelColor(60, 10)));
        QVERIFY(alike(tagged.pixelColor(70, 0), tagged.pixelColor(70, 19)));

        // Resetting the count removes the tag entirely, giving back the plain image.
        button.resetCount();
        QCOMPARE(button.grab().toImage(), plain);
    }

    void iconIsCentredOnceAndKeepsItsPlace()
    {
        StripButton fixture;
        QTKBaseButton& button = fixture.button;
        QImage icon(20, 20, QImage::Format_ARGB32);
        icon.fill(Qt::white);
        button.setBtnIcon(icon);
        // A zero-size rect at (-1, -1) leaves the placement to the button. The white pixel at (25,
        // 20), with strip colour at (19, 20) and (25, 14), shows the icon sits in the middle of
        // the 50 by 40 button and is drawn smaller than its 20 by 20 source.
        button.setIconRect(QRect(-1, -1, 0, 0));
        const QImage shot = button.grab().toImage();
        QCOMPARE(shot.pixelColor(25, 20), QColor(Qt::white));
        QCOMPARE(shot.pixelColor(19, 20), kCellColors[0]);
        QCOMPARE(shot.pixelColor(25, 14), kCellColors[0]);

        // Widening to 100 leaves the icon around (25, 20) rather than moving it to 50, so the
        // centre is worked out only once.
        button.resize(100, 40);
        const QImage wider = button.grab().toImage();
        QCOMPARE(wider.pixelColor(25, 20), QColor(Qt::white));
        QCOMPARE(wider.pixelColor(50, 20), kCellColors[0]);
    }

    void flickerAlternatesCells()
    {
        StripButton fixture;
        QTKBaseButton& button = fixture.button;
        // A running flicker shows the hover and pressed cells in turn. WAIT_FOR_COMPARE polls
        // until each one appears, and stopping brings the normal cell back at once.
        button.startFlicker(20);
        WAIT_FOR_COMPARE(middleColor(button), kCellColors[1]);
        WAIT_FOR_COMPARE(middleColor(button), kCellColors[2]);
        button.stopFlicker();
        QCOMPARE(middleColor(button), kCellColors[0]);
    }
};

QTEST_MAIN(TestBaseButton)
#include "tst_basebutton.moc"
