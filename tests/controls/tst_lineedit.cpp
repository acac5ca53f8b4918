/*
 * Tests the line edit: number-only input, its wheel policy inside a scroll area, a drawn
 * background from a four-state picture strip in button mode, placeholder text and colour changing
 * with focus, a custom placeholder, an error picture, the fallback when the background fails to
 * load, and the left icon. Strip pictures are written into a temporary directory held by the test
 * object. Colours are read back from grab() at a point clear of the text. Focus moves go through a
 * second field in the same window, and the checks wait until the focus has changed.
 */
#include "EventWait.h"
#include "QTKLineEdit.h"
#include "QTKProjectPath.h"

#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QValidator>
#include <QtTest>

namespace {

const QColor kNormalCell(200, 0, 0);
const QColor kHoverCell(0, 200, 0);
const QColor kPressedCell(0, 0, 200);
const QColor kDisabledCell(100, 100, 100);

// A four-state strip of plain colours, 2x, each cell 60 x 30 logical pixels.
QString writeStateStrip(const QTemporaryDir& dir)
{
    // The cells sit side by side in the order normal, hover, pressed and disabled, matching
    // drawState 0 to 3. Each is 120 by 60 stored pixels, which is 60 by 30 logical.
    QImage strip(4 * 120, 60, QImage::Format_ARGB32);
    QPainter painter(&strip);
    const QColor cells[] = {kNormalCell, kHoverCell, kPressedCell, kDisabledCell};
    for (int i = 0; i < 4; ++i)
        painter.fillRect(i * 120, 0, 120, 60, cells[i]);
    painter.end();
    // The file is saved in m_dir, which lives as long as the test object, so it outlives this
    // call.
    const QString path = dir.filePath("strip.png");
    strip.save(path);
    return path;
}

void showActive(QWidget& window)
{
    window.show();
    window.activateWindow();
    // Waiting for the window to become active lets setFocus and key clicks reach the widget.
    QVERIFY(QTest::qWaitForWindowActive(&window));
}

QColor pixelAt(QWidget& widget, QPoint point)
{
    return widget.grab().toImage().pixelColor(point);
}

// Passes the wheel up the parents until one takes it, as Qt does with the
// wheel of a real mouse.
void turnWheelOver(QWidget* widget, QPoint position)
{
    // Each receiver gets its own event, with the position in its own coordinates, and -120 is one
    // notch down. Climbing stops at the first receiver that accepts, so whether the field accepts
    // decides whether the scroll area sees the wheel.
    for (QWidget* receiver = widget; receiver; receiver = receiver->parentWidget()) {
        QWheelEvent wheel(position, receiver->mapToGlobal(position), QPoint(), QPoint(0, -120),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(receiver, &wheel);
        if (wheel.isAccepted())
            return;
        position = receiver->mapToParent(position);
    }
}

// A window with the field under test and another one to take the focus.
struct TwoFields
{
    TwoFields()
    {
        window.resize(300, 100);
        edit.setGeometry(10, 10, 200, 30);
        other.setGeometry(10, 50, 200, 30);
    }
    QWidget window;
    QTKLineEdit edit{&window};
    // The second field is there only to take the focus from the first.
    QTKLineEdit other{&window};
};

bool showsColor(QWidget& widget, const QColor& color)
{
    // Returns true at the first pixel that exactly equals the colour.
    const QImage image = widget.grab().toImage();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) == color)
                return true;
    return false;
}

} // namespace

class TestLineEdit : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;

private slots:
    void numberFieldTakesOnlyNumbersAboveZero_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("acceptable");
        // onlyInputNumber accepts digit strings whose value is above zero. So 007 passes while 0
        // and 00 fail, and empty text, letters and a sign fail too.
        QTest::newRow("zero") << "0" << false;
        QTest::newRow("zeros") << "00" << false;
        QTest::newRow("ten") << "10" << true;
        QTest::newRow("leading zeros") << "007" << true;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("letters") << "1a" << false;
        QTest::newRow("negative") << "-3" << false;
    }

    void numberFieldTakesOnlyNumbersAboveZero()
    {
        QFETCH(QString, text);
        QFETCH(bool, acceptable);
        QTKLineEdit edit;
        edit.onlyInputNumber();
        edit.setText(text);
        QCOMPARE(edit.hasAcceptableInput(), acceptable);
    }

    void numberFieldIgnoresTypedLetters()
    {
        QTKLineEdit edit;
        edit.onlyInputNumber();
        showActive(edit);
        // The letters and the minus are refused key by key. 1 and 2 pass, and the trailing 0 makes
        // 120, which is above zero.
        QTest::keyClicks(&edit, "a1b2-0");
        QCOMPARE(edit.text(), QStringLiteral("120"));
    }

    void wheelPolicyDecidesWhetherTheListScrolls_data()
    {
        QTest::addColumn<int>("policy");
        QTest::addColumn<bool>("focused");
        QTest::addColumn<bool>("listScrolls");
        // By these rows, policy 0 lets the list scroll, policy 1 stops it, and policy 2 lets it
        // scroll only while the field has focus.
        QTest::newRow("to base, unfocused") << 0 << false << true;
        QTest::newRow("consumed, focused") << 1 << true << false;
        QTest::newRow("when focused, unfocused") << 2 << false << false;
        QTest::newRow("when focused, focused") << 2 << true << true;
    }

    void wheelPolicyDecidesWhetherTheListScrolls()
    {
        QFETCH(int, policy);
        QFETCH(bool, focused);
        QFETCH(bool, listScrolls);

        QScrollArea list;
        list.resize(200, 100);
        auto* content = new QWidget;
        // The content is 1000 pixels tall in a 100-pixel area, so the vertical bar has range. Its
        // value rises above 0 only if the wheel reaches the list.
        content->setMinimumSize(180, 1000);
        auto* edit = new QTKLineEdit(content);
        edit->setGeometry(10, 10, 150, 30);
        auto* other = new QTKLineEdit(content);
        other->setGeometry(10, 50, 150, 30);
        list.setWidget(content);
        edit->setWheelEnablePolicy(QTKBaseRectImageDraw::WheelPolicy(policy));
        showActive(list);
        (focused ? edit : other)->setFocus();
        WAIT_FOR_COMPARE(edit->hasFocus(), focused);

        turnWheelOver(edit, QPoint(20, 15));
        QCOMPARE(list.verticalScrollBar()->value() > 0, listScrolls);
    }

    void buttonModeShowsThePressedLookWhileFocused()
    {
        TwoFields fields;
        QTKLineEdit& edit = fields.edit;
        QTKLineEdit& other = fields.other;
        QVERIFY(edit.setBackgroundImage(writeStateStrip(m_dir)));
        edit.setBtnMode(true);
        edit.setTextColor(Qt::black, Qt::darkGreen, Qt::blue, Qt::gray);
        showActive(fields.window);

        other.setFocus();
        WAIT_FOR(other.hasFocus());
        // (190, 15) is at the right of the 200 by 30 field, away from the text, where only the
        // background cell shows.
        QCOMPARE(pixelAt(edit, QPoint(190, 15)), kNormalCell);
        QCOMPARE(edit.drawTextColor(), QColor(Qt::black));

        edit.setFocus();
        WAIT_FOR(edit.hasFocus());
        // With focus, drawState stays 0, yet the pressed cell and the third of the four text
        // colours are drawn.
        QCOMPARE(edit.drawState(), 0);
        QCOMPARE(pixelAt(edit, QPoint(190, 15)), kPressedCell);
        QCOMPARE(edit.drawTextColor(), QColor(Qt::blue));

        edit.setEnabled(false);
        // Disabling the field sets state 3 and draws the disabled cell.
        QCOMPARE(edit.drawState(), 3);
        QCOMPARE(pixelAt(edit, QPoint(190, 15)), kDisabledCell);
    }

    void pressAndHoverFollowTheMouse()
    {
        QTKLineEdit edit;
        edit.resize(200, 30);
        QVERIFY(edit.setBackgroundImage(writeStateStrip(m_dir)));
        edit.setBtnMode(true);
        // NoFocus stops focus from forcing the pressed look, so the states below come from the
        // mouse alone.
        edit.setFocusPolicy(Qt::NoFocus);

        QEvent enter(QEvent::Enter);
        QApplication::sendEvent(&edit, &enter);
        QCOMPARE(edit.drawState(), 1);
        QCOMPARE(pixelAt(edit, QPoint(190, 15)), kHoverCell);
        QTest::mousePress(&edit, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
        QCOMPARE(edit.drawState(), 2);
        QTest::mouseRelease(&edit, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
        // After the release the state returns to 0, not to hover, although no Leave was sent.
        QCOMPARE(edit.drawState(), 0);
        QCOMPARE(pixelAt(edit, QPoint(190, 15)), kNormalCell);
    }

    void placeholderShowsInItsColourOnlyWhileUnfocused()
    {
        TwoFields fields;
        QTKLineEdit& edit = fields.edit;
        QTKLineEdit& other = fields.other;
        const QColor normal = edit.palette().color(QPalette::Text);
        const QColor grey(153, 153, 153);
        edit.setPlaceholderText("Search");
        // With true, the Text role turns grey while the placeholder is shown.
        edit.setPlaceholderTextColor(grey, true);
        QCOMPARE(edit.palette().color(QPalette::Text), grey);
        QCOMPARE(edit.placeholderText(), QStringLiteral("Search"));

        showActive(fields.window);
        edit.setFocus();
        WAIT_FOR(edit.hasFocus());
        // Focus empties the placeholder and restores the normal Text colour. Losing focus brings
        // the text back, with grey in the PlaceholderText role.
        QVERIFY(edit.placeholderText().isEmpty());
        QCOMPARE(edit.palette().color(QPalette::Text), normal);

        other.setFocus();
        WAIT_FOR(!edit.hasFocus());
        QCOMPARE(edit.placeholderText(), QStringLiteral("Search"));
        QCOMPARE(edit.palette().color(QPalette::PlaceholderText), grey);

        edit.setFocus();
        QTest::keyClicks(&edit, "x");
        other.setFocus();
        WAIT_FOR(!edit.hasFocus());
        // Once the field holds text, leaving it does not bring the placeholder back.
        QVERIFY(edit.placeholderText().isEmpty());
    }

    void textSetWhileThePlaceholderShowsHasTheTextColour()
    {
        QTKLineEdit edit;
        const QColor normal = edit.palette().color(QPalette::Text);
        const QColor grey(153, 153, 153);
        edit.setPlaceholderText("Search");
        edit.setPlaceholderTextColor(grey, true);
        // Setting text while the placeholder shows restores the normal Text colour, and clearing
        // the field brings grey back.
        edit.setText("WhatsApp");
        QCOMPARE(edit.palette().color(QPalette::Text), normal);
        edit.clear();
        QCOMPARE(edit.palette().color(QPalette::Text), grey);
    }

    void customPlaceholderDisappearsWithFocus()
    {
        TwoFields fields;
        QTKLineEdit& edit = fields.edit;
        QTKLineEdit& other = fields.other;
        QFont big = edit.font();
        // The 20-pixel font makes the glyph strokes of MMMM thick enough to hold pixels of the
        // exact marker colour.
        big.setPixelSize(20);
        edit.setFont(big);
        const QColor marker(255, 0, 255);
        edit.setCustomPlaceholderText("MMMM");
        edit.setCustomPlaceholderColor(marker);
        showActive(fields.window);

        other.setFocus();
        WAIT_FOR(other.hasFocus());
        QVERIFY(showsColor(edit, marker));
        edit.setFocus();
        WAIT_FOR(edit.hasFocus());
        QVERIFY(!showsColor(edit, marker));
    }

    void errorLookUsesTheErrorPicture()
    {
        QTKLineEdit edit;
        edit.resize(200, 32);
        QVERIFY(edit.setBackgroundImage(QTKProjectPath::getResourcePath("/image/common/edit_bg.png")));
        edit.setBtnMode(true);
        QCOMPARE(pixelAt(edit, QPoint(180, 16)), QColor(Qt::white));

        edit.setErrorState(true);
        // Without an error picture, the error state leaves the background white.
        QCOMPARE(pixelAt(edit, QPoint(180, 16)), QColor(Qt::white));

        edit.setErrorStateImage(QTKProjectPath::getResourcePath("/image/common/edit_error.png"));
        edit.update();
        const QColor error = pixelAt(edit, QPoint(180, 16));
        // The pixel only has to be reddish and not white. The message prints the colour actually
        // found.
        QVERIFY2(error.red() > error.blue() && error != QColor(Qt::white), qPrintable(error.name()));

        edit.setErrorState(false);
        QCOMPARE(pixelAt(edit, QPoint(180, 16)), QColor(Qt::white));
    }

    void missingBackgroundKeepsQtsOwnField()
    {
        QTKLineEdit edit;
        QVERIFY(!edit.setBackgroundImage(m_dir.filePath("missing.png")));
        QVERIFY(!edit.isCustomDraw());
        QVERIFY(edit.styleSheet().isEmpty());
        // A picture that fails to load returns false and leaves the field as Qt draws it: no
        // custom drawing, no style sheet and no text margins.
        QCOMPARE(edit.textMargins(), QMargins());
    }

    void iconSitsAtTheLeftVerticallyCentred()
    {
        QTKLineEdit edit;
        edit.resize(200, 40);
        QVERIFY(edit.setBackgroundImage(writeStateStrip(m_dir)));
        QImage icon(40, 40, QImage::Format_ARGB32);
        icon.fill(Qt::yellow);
        QVERIFY(edit.setRectIcon(icon));
        QCOMPARE(pixelAt(edit, QPoint(10, 20)), QColor(Qt::yellow));
        // The 40-pixel icon is 20 logical pixels. In a 40-high field it sits at x 0, y (40 - 20) /
        // 2 = 10.
        QCOMPARE(edit.iconRect(), QRect(0, 10, 20, 20));

        edit.resize(200, 80);
        QCOMPARE(pixelAt(edit, QPoint(10, 20)), QColor(Qt::yellow));
        // After the resize to 80 high, the rect is still (0, 10, 20, 20).
        QCOMPARE(edit.iconRect(), QRect(0, 10, 20, 20));
        // An empty image returns false, and the icon is no longer drawn.
        QVERIFY(!edit.setRectIcon(QImage()));
        QVERIFY(pixelAt(edit, QPoint(10, 20)) != QColor(Qt::yellow));
    }
};

QTEST_MAIN(TestLineEdit)
#include "tst_lineedit.moc"
