/*
 * Tests the QInitCtrlStyle helpers that give plain Qt and QTK controls the product look: fonts,
 * palettes, labels with elision, word wrapping, dialog frames, buttons, check boxes and switches,
 * line edits, menus, scroll bars and progress indicators, plus the style registry that
 * InitProjectStyle fills. Many checks read properties back. Where only painting shows the effect,
 * the widget is grabbed into an image and single pixels, or the darkest pixel, are compared with
 * the colour constants at the top. The verifier helpers share those constants, so one expectation
 * about family, size or disabled grey applies to every control checked with them.
 */
#include "EventWait.h"
#include "QInitCtrlStyle.h"
#include "QProgressIndicator.h"
#include "QTKBaseButton.h"
#include "QTKCheckBox.h"
#include "QTKDialog.h"
#include "QTKFontSubstitution.h"
#include "QTKInitStyleManager.h"
#include "QTKLineEdit.h"
#include "QTKMenu.h"
#include "QTKProjectPath.h"
#include "QTKSDComboBox.h"
#include "QTKScrollBar.h"
#include "QTKStandardDialog.h"

#include <QLabel>
#include <QStyle>
#include <QtTest>

#include <functional>

namespace {

// Product colours compared exactly. disabledGrey is the disabled text colour that verifyWindowText
// and the palette tests require.
const QColor textGrey(57, 57, 57);
const QColor accentBlue(39, 130, 225);
const QColor white(255, 255, 255);
const QColor disabledGrey(176, 176, 176);

// Checks styleName as well as bold(), so a font that is bold by only one of the two fails.
void verifyFont(const QWidget& widget, int pixelSize, bool bold)
{
    QCOMPARE(widget.font().family(), QStringLiteral("helvetica neue"));
    QCOMPARE(widget.font().pixelSize(), pixelSize);
    QCOMPARE(widget.font().styleName(), bold ? QStringLiteral("Bold") : QString());
    QCOMPARE(widget.font().bold(), bold);
}

// Active and Inactive must carry the given colour. Disabled must always be disabledGrey, whatever
// colour is passed.
void verifyWindowText(const QWidget& widget, const QColor& color)
{
    const QPalette palette = widget.palette();
    QCOMPARE(palette.color(QPalette::Active, QPalette::WindowText), color);
    QCOMPARE(palette.color(QPalette::Inactive, QPalette::WindowText), color);
    QCOMPARE(palette.color(QPalette::Disabled, QPalette::WindowText), disabledGrey);
}

// Loads the picture from the project resource path. A missing file gives a null image and so a 0 x
// 0 size.
QSize pictureSize(const char* relative)
{
    return QImage(QTKProjectPath::getResourcePath(QString::fromLatin1(relative))).size();
}

// The colour the button draws its text in after a paint in its present state.
QColor drawnTextColor(QTKBaseButton& button)
{
    // grab() forces a paint, so currentDrawColor reflects the button's present state.
    button.grab();
    return button.currentDrawColor();
}

// The darkest pixel of a widget's picture: its text, on the light grounds of the product.
QColor darkestPixel(QWidget& widget, const QRect& area)
{
    const QImage shot = widget.grab(area).toImage();
    QColor darkest = Qt::white;
    for (int y = 0; y < shot.height(); ++y) {
        for (int x = 0; x < shot.width(); ++x) {
            const QColor pixel = shot.pixelColor(x, y);
            if (pixel.alpha() == 255 && pixel.lightness() < darkest.lightness())
                darkest = pixel;
        }
    }
    return darkest;
}

} // namespace

class TestControlStyle : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QTKFontSubstitution::install(); }

    // Every helper is called with nullptr. There are no comparisons: the test passes as long as
    // none of the calls crashes.
    void nullControlIsIgnored()
    {
        const QVector<std::function<void()>> calls = {
            [] { QInitCtrlStyle::InitFont(nullptr, 13, true); },
            [] { QInitCtrlStyle::InitPalette(nullptr, Qt::red, QPalette::Text); },
            [] { QInitCtrlStyle::InitLabel(nullptr, 13, false); },
            [] { QInitCtrlStyle::setLabMaxWidthText(nullptr, QStringLiteral("x"), 10, Qt::ElideRight); },
            [] { QInitCtrlStyle::InitDlg(nullptr); },
            [] { QInitCtrlStyle::InitBg(nullptr); },
            [] { QInitCtrlStyle::InitBg2(nullptr); },
            [] { QInitCtrlStyle::InitDarkButton(nullptr); },
            [] { QInitCtrlStyle::InitLightButton(nullptr); },
            [] { QInitCtrlStyle::InitButtonWidth(nullptr, QStringLiteral("x"), 10, 2); },
            [] { QInitCtrlStyle::InitCheckBox(nullptr); },
            [] { QInitCtrlStyle::InitCheckBox2(nullptr); },
            [] { QInitCtrlStyle::InitLineEdit(nullptr); },
            [] { QInitCtrlStyle::InitSDTKCombox(nullptr, 200, 36); },
            [] { QInitCtrlStyle::InitTkMenu(nullptr); },
            [] { QInitCtrlStyle::InitTkScrollBar(nullptr, 10); },
            [] { QInitCtrlStyle::InitTKIndicator(nullptr); },
            [] { QInitCtrlStyle::InitTKIndicator2(nullptr); },
        };
        for (const auto& call : calls)
            call();
    }

    void projectStyleFillsTheRegistry()
    {
        // InitProjectStyle writes the palette and the per-control style functions into the
        // registry singleton.
        QInitCtrlStyle::InitProjectStyle();
        QTKInitStyleManager* registry = QTKInitStyleManager::getInstance();
        const QTKProjectPalette palette = registry->projectPalette();
        QCOMPARE(palette.textColor, textGrey);
        QCOMPARE(palette.backColor, white);
        QCOMPARE(palette.normalColor, textGrey);
        QCOMPARE(palette.accentColor, accentBlue);
        QCOMPARE(palette.warningColor, QColor(255, 82, 9));
        QCOMPARE(palette.titleColor, textGrey);
        QCOMPARE(palette.hintColor, QColor(153, 153, 153));
        // Each lookup by control kind, and for dialogs also by name, must return exactly the
        // listed init function.
        QVERIFY(registry->getControlStyleFun(TK_UI::TKStyleDialog, QStringLiteral("TKABOUT_DLG"))
                == &QInitCtrlStyle::InitBg);
        QVERIFY(registry->getControlStyleFun(TK_UI::TKStyleButton) == &QInitCtrlStyle::InitDarkButton);
        QVERIFY(registry->getControlStyleFun(TK_UI::TKStyleLineEdit) == &QInitCtrlStyle::InitLineEdit);

        // The standard dialog's bottom buttons take the default button look from it.
        QTKStandardDialog dialog(nullptr);
        dialog.setButtonPolicy(QTKStandardDialog::bottomBtnPolicy(3));
        QTKBaseButton* affirmative = dialog.getPolicyBtn(QTKStandardDialog::bottomBtnPolicy(2));
        QVERIFY(affirmative);
        QVERIFY(affirmative->isCustomDraw());
        // The affirmative button draws white text, as a dark button does.
        QCOMPARE(drawnTextColor(*affirmative), white);
        // The singleton fetched above is released here, before the test returns.
        QTKInitStyleManager::releaseInstance();
    }

    void fontSetsFamilySizeAndStyleName()
    {
        QLabel label;
        // The second call must also clear bold and the style name, not just change the size.
        QInitCtrlStyle::InitFont(&label, 18, true);
        verifyFont(label, 18, true);
        QInitCtrlStyle::InitFont(&label, 12, false);
        verifyFont(label, 12, false);
    }

    void boldCaptionsAreBoldInEveryScript_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::newRow("English") << "Transfer";
        QTest::newRow("Japanese") << "転送元データ";
        QTest::newRow("Chinese") << "开始备份";
    }

    // Chinese and Japanese come from a fall-back face with no bold of its own.
    void boldCaptionsAreBoldInEveryScript()
    {
        QFETCH(QString, caption);
        // Renders the caption black on white at 18 px and sums 255 − gray over every pixel, which
        // gives the total amount of ink. The sum is kept in a qint64.
        const auto ink = [&caption](bool bold) {
            QLabel label(caption);
            QInitCtrlStyle::InitFont(&label, 18, bold);
            label.setStyleSheet(QStringLiteral("QLabel{background:white;color:black;}"));
            label.adjustSize();
            const QImage shot = label.grab().toImage();
            qint64 sum = 0;
            for (int y = 0; y < shot.height(); ++y)
                for (int x = 0; x < shot.width(); ++x)
                    sum += 255 - qGray(shot.pixel(x, y));
            return sum;
        };
        // Bold must carry over 20% more ink: a plain sum of 10000 needs more than 12000 in bold.
        // The message prints both sums, recomputed, on failure.
        QVERIFY2(ink(true) > ink(false) * 6 / 5, qPrintable(QStringLiteral("%1 / %2").arg(ink(true)).arg(ink(false))));
    }

    void paletteSetsTheRoleEverywhereAndGreyDisabledText()
    {
        QLabel label;
        // Asking for the Text role sets it in all three groups. The Disabled WindowText is also
        // expected to become disabledGrey, although that role was not requested.
        QInitCtrlStyle::InitPalette(&label, accentBlue, QPalette::Text);
        for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
            QCOMPARE(label.palette().color(group, QPalette::Text), accentBlue);
        QCOMPARE(label.palette().color(QPalette::Disabled, QPalette::WindowText), disabledGrey);
    }

    void labelGetsFontColourAndIsShown()
    {
        QWidget page;
        auto* label = new QLabel(&page);
        // The label is hidden first, so the check proves that InitLabel shows it. isVisibleTo is
        // used because the page itself is never shown.
        label->hide();
        QInitCtrlStyle::InitLabel(label, 14, true);
        verifyFont(*label, 14, true);
        verifyWindowText(*label, textGrey);
        QVERIFY(label->isVisibleTo(&page));
    }

    void labelTextIsElidedBeyondTheWidth_data()
    {
        QTest::addColumn<int>("extra");
        QTest::addColumn<bool>("elided");
        // extra is added to the text's own advance: 0 is an exact fit, 30 leaves room, and −1
        // leaves the text one pixel too wide, which forces elision.
        QTest::newRow("exactly the width") << 0 << false;
        QTest::newRow("room to spare") << 30 << false;
        QTest::newRow("one pixel short") << -1 << true;
    }

    void labelTextIsElidedBeyondTheWidth()
    {
        QFETCH(int, extra);
        QFETCH(bool, elided);
        QLabel label;
        QInitCtrlStyle::InitFont(&label, 13, false);
        const QString text = QStringLiteral("WhatsApp Business backup of iPhone");
        // The width is measured with the label's metrics after InitFont, so it matches what the
        // helper measures.
        const int width = label.fontMetrics().horizontalAdvance(text) + extra;

        QInitCtrlStyle::setLabMaxWidthText(&label, text, width, Qt::ElideRight);
        if (elided) {
            // The elided text ends in the ellipsis character, the tooltip keeps the full text, and
            // the shortened text fits the width.
            QVERIFY(label.text().endsWith(QChar(0x2026)));
            QCOMPARE(label.toolTip(), text);
            QVERIFY(label.fontMetrics().horizontalAdvance(label.text()) <= width);
        } else {
            QCOMPARE(label.text(), text);
            QVERIFY(label.toolTip().isEmpty());
        }
        // In both cases the label is resized to its size hint.
        QCOMPARE(label.size(), label.sizeHint());
    }

    void warpTextBreaksAtBlanks_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("widest");
        QTest::addColumn<QString>("expected");
        // The width is that of the text in "widest".
        QTest::newRow("empty") << QString() << "abc" << QString();
        // Lines fill greedily up to the width. A word longer than the width stays whole on its own
        // line instead of being split, double blanks survive, and empty text returns empty.
        QTest::newRow("fits") << "one two" << "one two" << "one two";
        QTest::newRow("greedy") << "one two three four" << "one two" << "one two\nthree\nfour";
        QTest::newRow("long word stays whole") << "abcdefghijklmnop" << "abc" << "abcdefghijklmnop";
        QTest::newRow("long word on its own line") << "ab abcdefghijkl cd" << "ab cd" << "ab\nabcdefghijkl\ncd";
        QTest::newRow("double blank kept") << "ab  cd" << "ab  cd" << "ab  cd";
    }

    void warpTextBreaksAtBlanks()
    {
        QFETCH(QString, text);
        QFETCH(QString, widest);
        QFETCH(QString, expected);
        QFont font(QStringLiteral("helvetica neue"));
        font.setPixelSize(13);
        const QFontMetrics metrics(font);
        // getWarpText receives the width of widest in pixels, measured with the same 13 px font as
        // the text.
        QCOMPARE(QInitCtrlStyle::getWarpText(text, metrics.horizontalAdvance(widest), metrics), expected);
    }

    void dialogGetsTheFramelessProjectLook()
    {
        QTKDialog dialog;
        QInitCtrlStyle::InitDlg(&dialog);
        QVERIFY(dialog.testAttribute(Qt::WA_TranslucentBackground));
        // Only the two flags are compared, so other flags that the helper sets do not matter.
        QCOMPARE(dialog.windowFlags() & (Qt::Dialog | Qt::FramelessWindowHint),
                 Qt::WindowFlags(Qt::Dialog | Qt::FramelessWindowHint));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Corvane Parlowe"));
        // InitDlg also centres the alignment and gives the dialog the standard text colour and the
        // 13 px regular font.
        QCOMPARE(dialog.alignment(), Qt::Alignment(Qt::AlignHCenter | Qt::AlignVCenter));
        verifyWindowText(dialog, textGrey);
        verifyFont(dialog, 13, false);
    }

    void dialogBackgroundsTakeTheirPictureSize_data()
    {
        QTest::addColumn<QString>("which");
        QTest::addColumn<QString>("picture");
        QTest::newRow("common") << "InitBg" << "/image/common/bg_common.png";
        QTest::newRow("second") << "InitBg2" << "/image/common/bg_2.png";
    }

    void dialogBackgroundsTakeTheirPictureSize()
    {
        QFETCH(QString, which);
        QFETCH(QString, picture);
        QTKDialog dialog;
        // which selects the helper by name, and picture is the background that helper is expected
        // to use.
        if (which == QLatin1String("InitBg"))
            QInitCtrlStyle::InitBg(&dialog);
        else
            QInitCtrlStyle::InitBg2(&dialog);
        // The dialog is half the picture in each dimension: an 800 x 600 picture gives a 400 x 300
        // dialog.
        QCOMPARE(dialog.size(), pictureSize(picture.toLatin1().constData()) / 2);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Corvane Parlowe"));
        // The painted frame is white in the middle.
        const QImage shot = dialog.grab().toImage();
        // The centre pixel of the painted frame must be white.
        QCOMPARE(shot.pixelColor(shot.width() / 2, shot.height() / 2), white);
    }

    void disabledTextStaysReadable_data()
    {
        QTest::addColumn<QString>("control");
        QTest::newRow("label") << "label";
        QTest::newRow("check box") << "check box";
        QTest::newRow("line edit") << "line edit";
        QTest::newRow("combo box") << "combo box";
    }

    void disabledTextStaysReadable()
    {
        QFETCH(QString, control);
        QWidget page;
        // An opaque white ground gives darkestPixel fully opaque pixels to compare.
        page.setAutoFillBackground(true);
        QInitCtrlStyle::InitPalette(&page, white, QPalette::Window);
        QWidget* widget = nullptr;
        const QString text = QStringLiteral("WhatsApp Business");
        if (control == QLatin1String("label")) {
            auto* label = new QLabel(text, &page);
            QInitCtrlStyle::InitLabel(label, 15, false);
            widget = label;
        } else if (control == QLatin1String("check box")) {
            // The switch look: the plain one stretches its picture over the whole box.
            auto* box = new QTKCheckBox(&page);
            QInitCtrlStyle::InitCheckBox2(box);
            box->setText(text);
            widget = box;
        } else if (control == QLatin1String("line edit")) {
            auto* edit = new QTKLineEdit(&page);
            QInitCtrlStyle::InitLineEdit(edit);
            edit->setText(text);
            widget = edit;
        } else {
            auto* combo = new QTKSDComboBox(&page);
            QInitCtrlStyle::InitSDTKCombox(combo, 200, 36);
            combo->addItem(text);
            widget = combo;
        }
        widget->setGeometry(10, 10, 200, 36);
        widget->setEnabled(false);
        page.resize(220, 56);
        // Text drawn lighter than the enabled grey, but far from the white ground;
        // a check box's text begins after its box.
        const int textLeft = control == QLatin1String("check box") ? 44 : 0;
        // The grab area is the widget's rectangle in page coordinates. For the check box, the left
        // 44 pixels are trimmed off.
        const QColor darkest = darkestPixel(page, widget->geometry().adjusted(textLeft, 0, 0, 0));
        // Below lightness 200 means the text is still readable on white. Above textGrey means it
        // is visibly lighter than enabled text.
        QVERIFY2(darkest.lightness() < 200, qPrintable(darkest.name()));
        QVERIFY2(darkest.lightness() > textGrey.lightness(), qPrintable(darkest.name()));
    }

    void darkButtonIsFilledWithWhiteText()
    {
        QTKBaseButton button;
        QInitCtrlStyle::InitDarkButton(&button);
        QVERIFY(button.isCustomDraw());
        // The button is an eighth of the picture's width and half its height: an 800 x 80 picture
        // gives a 100 x 40 button.
        QCOMPARE(button.size(), QSize(pictureSize("/image/common/btn_common.png").width() / 8,
                                      pictureSize("/image/common/btn_common.png").height() / 2));
        verifyFont(button, 14, false);
        QCOMPARE(drawnTextColor(button), white);
        button.setEnabled(false);
        // The text stays white when the button is disabled.
        QCOMPARE(drawnTextColor(button), white);
        // The filled cell is the accent blue.
        button.setEnabled(true);
        // The pixel at half the width and y 3 lies on the fill, not on the text.
        QCOMPARE(button.grab().toImage().pixelColor(button.width() / 2, 3), accentBlue);
    }

    void lightButtonHasBlueTextUntilHovered()
    {
        QTKBaseButton button;
        QInitCtrlStyle::InitLightButton(&button);
        QVERIFY(button.isCustomDraw());
        verifyFont(button, 14, false);
        QCOMPARE(drawnTextColor(button), accentBlue);
        QEvent enter(QEvent::Enter);
        // Enter and Leave are sent directly, without a real mouse. Hover turns the text white, and
        // leaving restores the blue.
        QApplication::sendEvent(&button, &enter);
        QCOMPARE(drawnTextColor(button), white);
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(&button, &leave);
        QCOMPARE(drawnTextColor(button), accentBlue);
    }

    void buttonWidthFollowsTheText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("minWidth");
        QTest::addColumn<int>("extra");   // -1: the width is the minimum
        // 24 is twice the padding of 12 passed below. A zero or negative minimum is ignored, a
        // minimum wider than text plus padding wins, a narrower one loses, and a size fixed
        // earlier still grows to fit a longer caption.
        QTest::newRow("no minimum") << "Back up now" << 0 << 24;
        QTest::newRow("negative minimum") << "Back up now" << -5 << 24;
        QTest::newRow("minimum wins over a short text") << "OK" << 120 << -1;
        QTest::newRow("minimum below the text") << "Back up now" << 10 << 24;
        // A page may have fixed its button's size: a longer caption still gets its room.
        QTest::newRow("fixed size, longer text") << "Sicherung starten, bitte warten" << 60 << 24;
    }

    void buttonWidthFollowsTheText()
    {
        QFETCH(QString, text);
        QFETCH(int, minWidth);
        QFETCH(int, extra);
        QTKBaseButton button;
        QInitCtrlStyle::InitDarkButton(&button);
        // Only the row whose tag starts with "fixed size" pins the button first, using minWidth as
        // the width.
        if (QByteArray(QTest::currentDataTag()).startsWith("fixed size"))
            button.setFixedSize(minWidth, 44);
        // The height is read before the call because InitButtonWidth must keep it.
        const int height = button.height();
        // The text is measured with the font InitDarkButton set, which is the same font the helper
        // measures with.
        const int textWidth = button.fontMetrics().horizontalAdvance(text);

        QInitCtrlStyle::InitButtonWidth(&button, text, minWidth, 12);
        QCOMPARE(button.text(), text);
        QCOMPARE(button.size(), QSize(extra < 0 ? minWidth : textWidth + extra, height));
    }

    void checkBoxGetsThePicturesAndFillsItself()
    {
        QTKCheckBox box;
        QInitCtrlStyle::InitCheckBox(&box);
        QVERIFY(box.isCustomDraw());
        // The check indicator is 16 x 16, but painting fills the whole box, as the pixel checks
        // below show.
        QCOMPARE(box.checkRect().size(), QSize(16, 16));
        verifyFont(box, 13, false);
        verifyWindowText(box, textGrey);

        // The picture is stretched over the whole box, not drawn as a 16 x 16 square.
        box.resize(30, 30);
        box.setChecked(true);
        // (15, 27) lies near the bottom centre of the 30 x 30 box. It is accent blue when checked
        // and when partially checked, and the centre is white when unchecked.
        QCOMPARE(box.grab().toImage().pixelColor(15, 27), accentBlue);
        box.setTristate(true);
        box.setCheckState(Qt::PartiallyChecked);
        QCOMPARE(box.grab().toImage().pixelColor(15, 27), accentBlue);
        box.setCheckState(Qt::Unchecked);
        QCOMPARE(box.grab().toImage().pixelColor(15, 15), white);
    }

    void switchLooksDisabledWhileDisabled()
    {
        QTKCheckBox box;
        QInitCtrlStyle::InitCheckBox2(&box);
        QVERIFY(box.isCustomDraw());
        // The switch's check rect is 36 x 20.
        QCOMPARE(box.checkRect().size(), QSize(36, 20));
        verifyFont(box, 13, false);
        verifyWindowText(box, textGrey);

        box.resize(200, 20);
        box.setChecked(true);
        // (5, 10) lies on the track's left end. Disabling must make the track lighter than accent
        // blue and different from it.
        const QPoint track(5, 10);
        QCOMPARE(box.grab().toImage().pixelColor(track), accentBlue);
        box.setEnabled(false);
        const QColor disabled = box.grab().toImage().pixelColor(track);
        QVERIFY(disabled != accentBlue);
        QVERIFY(disabled.lightness() > accentBlue.lightness());
    }

    void lineEditGetsTheFieldLook()
    {
        QTKLineEdit edit;
        QInitCtrlStyle::InitLineEdit(&edit);
        QVERIFY(edit.isCustomDraw());
        // InitLineEdit turns on custom drawing and button mode and sets 8-pixel margins left and
        // right.
        QVERIFY(edit.isBtnMode());
        QCOMPARE(edit.textMargins(), QMargins(8, 0, 8, 0));
        verifyFont(edit, 13, false);
        QCOMPARE(edit.palette().color(QPalette::Active, QPalette::Text), textGrey);
        QCOMPARE(edit.palette().color(QPalette::Disabled, QPalette::Text), disabledGrey);

        // The error picture is loaded: the error look changes the border.
        edit.resize(120, 32);
        // The top border pixel at x 60 is sampled before and after the error state is turned on,
        // and it must change.
        const QColor border = edit.grab().toImage().pixelColor(60, 0);
        edit.setErrorState(true);
        QVERIFY(edit.grab().toImage().pixelColor(60, 0) != border);

        // A coloured placeholder gives back the styled text colour once the field has focus.
        edit.setPlaceholderTextColor(Qt::red, true);
        QCOMPARE(edit.palette().color(QPalette::Active, QPalette::Text), QColor(Qt::red));
        edit.show();
        edit.activateWindow();
        edit.setFocus();
        WAIT_FOR(edit.hasFocus());
        QCOMPARE(edit.palette().color(QPalette::Active, QPalette::Text), textGrey);
    }

    void menuGetsTheProductColours()
    {
        QTKMenu menu;
        QInitCtrlStyle::InitTkMenu(&menu);
        // The menu keeps the style attribute, and only a pointer to it is read here.
        const QTKMenuStyleAttribute* look = menu.styleAttribute();
        QCOMPARE(look->itemColor, white);
        QCOMPARE(look->itemSelectColor, accentBlue);
        QCOMPARE(look->itemTextColor, textGrey);
        QCOMPARE(look->itemTextSelectColor, white);
        QCOMPARE(look->itemTextEabledColor, disabledGrey);
        QCOMPARE(look->frameColor, QColor(240, 240, 240));
        QCOMPARE(look->areaColor, white);
        QCOMPARE(look->separatorColor, QColor(220, 220, 220));
        QCOMPARE(look->frameWidth, 1);
        QCOMPARE(look->frameRadius, 10);
        QCOMPARE(look->itemRadius, 5);
        // The horizontal menu margin of 4 is read through the menu's own style.
        QCOMPARE(menu.style()->pixelMetric(QStyle::PM_MenuHMargin, nullptr, &menu), 4);
        verifyFont(menu, 13, false);
    }

    void scrollBarIsAGreyHandleOnWhite()
    {
        QTKScrollBar bar(Qt::Vertical);
        // The extent 2 passed here is read back unchanged.
        QInitCtrlStyle::InitTkScrollBar(&bar, 2);
        const QTKScrollBarStyleAttribute look = bar.styleAttribute();
        QCOMPARE(look.extent, 2);
        QCOMPARE(look.grooveColor, white);
        QCOMPARE(look.lineButtonColor, white);
        QCOMPARE(look.handleColor, QColor(203, 203, 214));
        QCOMPARE(look.handleHoverColor, QColor(203, 203, 214));
        QCOMPARE(bar.contextMenuPolicy(), Qt::NoContextMenu);

        bar.resize(10, 200);
        bar.setRange(0, 100);
        // With range 0–100 and a page step of 100, the test expects the handle to cover y 40 and
        // the bare white groove to show at y 190.
        bar.setPageStep(100);
        const QImage shot = bar.grab().toImage();
        QCOMPARE(shot.pixelColor(5, 40), QColor(203, 203, 214));
        QCOMPARE(shot.pixelColor(5, 190), white);
    }

    void indicatorsAreBlueArcs_data()
    {
        QTest::addColumn<bool>("lightBlueRing");
        QTest::addColumn<int>("delay");
        QTest::newRow("light blue ring") << true << 100;
        // The white-ring row expects the delay of a fresh indicator, so InitTKIndicator2 must
        // leave the class default in place. The light-blue ring expects 100.
        QTest::newRow("white ring") << false << QProgressIndicator().animationDelay();
    }

    void indicatorsAreBlueArcs()
    {
        QFETCH(bool, lightBlueRing);
        QFETCH(int, delay);
        QProgressIndicator indicator;
        if (lightBlueRing)
            QInitCtrlStyle::InitTKIndicator(&indicator);
        else
            QInitCtrlStyle::InitTKIndicator2(&indicator);
        // Both helpers set a 40 x 40 size and an accent-blue colour.
        QCOMPARE(indicator.size(), QSize(40, 40));
        QCOMPARE(indicator.color(), accentBlue);
        QCOMPARE(indicator.animationDelay(), delay);

        // Stopped but shown: the ring in its colour, the arc from the top in blue.
        indicator.setDisplayedWhenStopped(true);
        const QImage shot = indicator.grab().toImage();
        // (20, 3) is on the top of the ring, where the blue arc starts. (20, 36) is on its bottom,
        // which shows the ring colour.
        QCOMPARE(shot.pixelColor(20, 3), accentBlue);
        QCOMPARE(shot.pixelColor(20, 36), lightBlueRing ? QColor(214, 228, 252) : white);
    }
};

// QTEST_MAIN creates the QApplication that widget tests need.
QTEST_MAIN(TestControlStyle)
#include "tst_controlstyle.moc"
