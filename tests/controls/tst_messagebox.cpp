/*
 * Tests QTKMessageBox and its extended form QTKMessageBoxEx: which buttons a style flag set
 * creates and what each returns, and how buttons, icon, message and check box are placed. It also
 * covers how the box sizes and wraps its text. init() rebuilds the project config and clears the
 * option callback before each case, because boxes take their option from these shared settings
 * when they are built. Static ShowMessage and exec() calls block. Those cases set up a
 * QModalDialogAnswer first, naming the button to press and sometimes an inspector that records the
 * shown dialog's state into captured locals. The assertions run after the call returns.
 */
#include "QInitCtrlStyle.h"
#include "QModalDialogAnswer.h"
#include "QProjectConfig.h"
#include "QTKBaseButton.h"
#include "QTKCheckBox.h"
#include "QTKFontSubstitution.h"
#include "QTKMessageBox.h"
#include "QTKMessageBoxEx.h"
#include "QTKProjectPath.h"

#include <QMessageBox>
#include <QtTest>

namespace {

using Box = QTKMessageBox;

// Lists the objectName of each button in getBtnList order, which is left to right in the layout
// tests.
QStringList buttonNames(const QTKMessageBox& box)
{
    QStringList names;
    for (const QTKBaseButton* button : box.getBtnList())
        names << button->objectName();
    return names;
}

// Each button's done sign, which is the value the box returns when that button is pressed.
QList<int> buttonResults(const QTKMessageBox& box)
{
    QList<int> results;
    for (const QTKBaseButton* button : box.getBtnList())
        results << button->getDoneSign();
    return results;
}

// Shows a box without running it, as exec() would before its loop starts.
void showNow(QTKMessageBox& box)
{
    // QVERIFY inside a helper returns only from the helper. A failed expose is still recorded, so
    // the calling test is marked failed.
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
}

// Cycles through the lowercase letters, so longWord(28) is "abc…zab". The word has no spaces,
// which forces breaks inside it.
QString longWord(int length)
{
    QString word;
    for (int i = 0; i < length; ++i)
        word += QChar(QLatin1Char('a' + i % 26));
    return word;
}

} // namespace

// Sizes and positions in these cases depend on the 13-pixel font set in init().
class TestMessageBox : public QObject
{
    Q_OBJECT

private slots:
    // Installed once for the run, before any box is built.
    void initTestCase() { QTKFontSubstitution::install(); }

    void init()
    {
        // Releasing and re-getting the config gives each case a fresh one. A setting changed in
        // one case, such as setTransparentMargins, does not leak into the next.
        QProjectConfig::releaseProjectConfig();
        QProjectConfig* config = QProjectConfig::getProjectConfig();
        config->setProjectName(QStringLiteral("Corvane Parlowe"));
        QFont font(QStringLiteral("helvetica neue"));
        font.setPixelSize(13);
        config->setFont(font);
        // Cleared here as well, so a failing callback case cannot restyle the boxes of later
        // cases.
        QTKMessageBox::setOptionCallback(nullptr);
    }

    void styleGivesItsButtons_data()
    {
        QTest::addColumn<int>("style");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QList<int>>("results");
        const QStringList none;
        QTest::newRow("OK") << 1 << QStringList{"btnOk"} << QList<int>{QMessageBox::Ok};
        // The default flag (8) changes the OK button's done sign. On Cancel, flag 16 changes
        // nothing, and with No/Yes both flags keep the same order and signs.
        QTest::newRow("OK, default") << (1 | 8) << QStringList{"btnOk"} << QList<int>{0x400};
        QTest::newRow("Cancel") << 2 << QStringList{"btnCancel"} << QList<int>{0x400000};
        QTest::newRow("Cancel, default") << (2 | 16) << QStringList{"btnCancel"} << QList<int>{0x400000};
        QTest::newRow("No then Yes") << 4 << QStringList{"btnNo", "btnYes"} << QList<int>{0x10000, 0x4000};
        QTest::newRow("No then Yes, both flags") << (4 | 8 | 16) << QStringList{"btnNo", "btnYes"}
                                                 << QList<int>{0x10000, 0x4000};
        // The flags 1 and 2 together, 0, or a default flag alone create no buttons at all.
        QTest::newRow("OK and Cancel together is no style") << 3 << none << QList<int>{};
        QTest::newRow("nothing") << 0 << none << QList<int>{};
        QTest::newRow("only a default flag") << 8 << none << QList<int>{};
    }

    // setButtonStyle rebuilds the button list each time rather than appending to it.
    void styleGivesItsButtons()
    {
        QFETCH(int, style);
        QFETCH(QStringList, names);
        QFETCH(QList<int>, results);
        QTKMessageBox box;
        box.setButtonStyle(Box::ButtonStyles(style));
        QCOMPARE(buttonNames(box), names);
        QCOMPARE(buttonResults(box), results);
        // A new style replaces the buttons.
        box.setButtonStyle(Box::StyleOk);
        QCOMPARE(buttonNames(box), QStringList{"btnOk"});
    }

    void pressedButtonIsTheResult_data()
    {
        QTest::addColumn<int>("style");
        QTest::addColumn<QString>("press");
        QTest::addColumn<int>("result");
        QTest::newRow("OK") << (1 | 8) << "btnOk" << 0x400;
        QTest::newRow("Cancel") << 2 << "btnCancel" << 0x400000;
        QTest::newRow("Yes") << 4 << "btnYes" << 0x4000;
        QTest::newRow("No") << 4 << "btnNo" << 0x10000;
        // The close button has its own result, also in a box with no buttons.
        QTest::newRow("close") << 4 << "btnClose" << 0x200000;
        QTest::newRow("close of a box without buttons") << 3 << "btnClose" << 0x200000;
    }

    void pressedButtonIsTheResult()
    {
        QFETCH(int, style);
        QFETCH(QString, press);
        QFETCH(int, result);
        // Set up before the blocking ShowMessage. answered() afterwards shows whether the named
        // button was actually pressed, and failure() explains why not.
        QModalDialogAnswer answer(press, QStringLiteral("QTKMessageBox"));
        const int returned = QTKMessageBox::ShowMessage(nullptr, QStringLiteral("Delete the backup?"),
                                                        QString(), Box::Help, Box::ButtonStyles(style),
                                                        Box::MsgLayouts(5));
        QVERIFY2(answer.answered(), qPrintable(answer.failure()));
        QCOMPARE(returned, result);
    }

    // Style 3 creates no buttons, yet the close button stays visible.
    void boxWithoutButtonsHasOnlyItsCloseButton()
    {
        QTKMessageBox box;
        // Layout 5 puts the button row on the right.
        box.setButtonStyle(Box::ButtonStyles(3));
        box.setMessage(QStringLiteral("Working"));
        showNow(box);
        QVERIFY(box.getBtnList().isEmpty());
        QVERIFY(box.closeButton()->isVisible());
    }

    void yesIsRightmostInARightAlignedRow()
    {
        QTKMessageBox box;
        box.setMessageLayout(Box::MsgLayouts(5));
        box.setButtonStyle(Box::StyleNoYes);
        box.setMessage(QStringLiteral("Replace the chats on the iPhone?"));
        showNow(box);
        const QList<QTKBaseButton*> buttons = box.getBtnList();
        QTKBaseButton* no = buttons.at(0);
        QTKBaseButton* yes = buttons.at(1);
        const QTKMessageBoxOption option = box.getMessageBoxOption();
        // Yes ends exactly at the right margin minus rowInset, and No ends buttonSpacing pixels
        // before Yes starts.
        QCOMPARE(yes->geometry().right() + 1, box.width() - option.margins.right() - option.rowInset);
        QCOMPARE(no->geometry().right() + 1 + option.buttonSpacing, yes->x());
        // Centred in the button band.
        const QRect band = box.getBtnRect();
        QCOMPARE(yes->y(), band.y() + (band.height() - yes->height()) / 2);
    }

    void buttonAddedLeftGoesToTheLeftSide()
    {
        QTKMessageBox box;
        box.setMessageLayout(Box::MsgLayouts(5));
        box.setButtonStyle(Box::StyleOk);
        // The help button starts at the left margin plus rowInset, and the OK button stays to its
        // right.
        QTKBaseButton* help = box.addButtonLeft(QStringLiteral("Help"), 7, false);
        showNow(box);
        const QTKMessageBoxOption option = box.getMessageBoxOption();
        QCOMPARE(help->x(), option.margins.left() + option.rowInset);
        QVERIFY(box.getBtnList().first()->x() > help->x());
    }

    void centredRowIsCentred()
    {
        QTKMessageBox box;
        box.setMessageLayout(Box::MsgLayouts(10));
        box.setButtonStyle(Box::StyleNoYes);
        showNow(box);
        const QList<QTKBaseButton*> buttons = box.getBtnList();
        const int left = buttons.first()->x();
        const int right = buttons.last()->geometry().right() + 1;
        // Layout 10 centres the row: the gaps on the left and right differ by at most one pixel of
        // rounding.
        QVERIFY(qAbs((box.width() - right) - left) <= 1);
    }

    void buttonPlacementInTheBand_data()
    {
        QTest::addColumn<int>("placement");
        QTest::newRow("top") << 1;
        QTest::newRow("bottom") << 2;
    }

    void buttonPlacementInTheBand()
    {
        QFETCH(int, placement);
        QTKMessageBox box;
        QTKMessageBoxOption option = box.getMessageBoxOption();
        option.buttonPlacement = placement;
        box.setMessageBoxOption(option);
        box.setButtonStyle(Box::StyleOk);
        showNow(box);
        const QTKBaseButton* ok = box.getBtnList().first();
        const QRect band = box.getBtnRect();
        // Placement 1 aligns the button's top with the band's top, and 2 aligns its bottom with
        // the band's bottom.
        if (placement == 1)
            QCOMPARE(ok->y(), band.top());
        else
            QCOMPARE(ok->geometry().bottom(), band.bottom());
    }

    void buttonIsAsWideAsItsTextNeeds()
    {
        QTKMessageBox box;
        QTKBaseButton* narrow = box.addButton(QStringLiteral("OK"), 1, false);
        // Short text still gets an 80-pixel button. Longer text gets its measured width plus 20,
        // at the same height.
        QCOMPARE(narrow->width(), 80);
        const QString text = QStringLiteral("Open the export folder now");
        QTKBaseButton* wide = box.addButton(text, 2, false);
        const int textWidth = QFontMetrics(box.getMessageBoxOption().buttonFont)
                                  .boundingRect(QRect(), Qt::TextSingleLine, text)
                                  .width();
        QCOMPARE(wide->width(), textWidth + 20);
        QCOMPARE(wide->height(), narrow->height());
    }

    void defaultButtonTakesItsOwnPictureAndColours()
    {
        QTKMessageBox box;
        QTKMessageBoxOption option = box.getMessageBoxOption();
        // The four colours given to QTKStateColors; the first one is the colour the No button is
        // drawn with.
        option.buttonTextColors = QTKStateColors{QColor(39, 130, 225), Qt::white, Qt::white, Qt::white};
        option.defaultButtonTextColors = QTKStateColors{Qt::white, Qt::white, Qt::white, Qt::white};
        option.defaultButtonImage = QTKProjectPath::getResourcePath(QStringLiteral("/image/common/btn_common.png"));
        box.setMessageBoxOption(option);
        // No then Yes with the default flag. Yes is the default and takes defaultButtonTextColors
        // and defaultButtonImage.
        box.setButtonStyle(Box::ButtonStyles(4 | 8));
        QTKBaseButton* no = box.getBtnList().at(0);
        QTKBaseButton* yes = box.getBtnList().at(1);
        // Grabbing paints the button, which sets currentDrawColor before it is read.
        no->grab();
        yes->grab();
        QCOMPARE(no->currentDrawColor(), QColor(39, 130, 225));
        QCOMPARE(yes->currentDrawColor(), QColor(Qt::white));
        // Pixel 3 rows down in the middle of Yes comes from the default image, not from the white
        // text.
        QCOMPARE(yes->grab().toImage().pixelColor(yes->width() / 2, 3), QColor(39, 130, 225));
    }

    void shortMessageKeepsTheInitialSize_data()
    {
        QTest::addColumn<int>("margin");
        QTest::newRow("no shadow border") << 0;
        QTest::newRow("8-pixel shadow border") << 8;
    }

    void shortMessageKeepsTheInitialSize()
    {
        QFETCH(int, margin);
        // The transparent margin is counted twice in the height, once above and once below the
        // content.
        QProjectConfig::getProjectConfig()->setTransparentMargins(margin);
        QTKMessageBox box;
        box.setMessage(QStringLiteral("Done."));
        box.setButtonStyle(Box::StyleOk);
        // 22 + 50 + 82 is 154 with no margin, giving 249 by 154 (154×1.618 = 249.17, truncated).
        // With 8-pixel margins: 170 high and 275 wide.
        const int height = margin + 22 + 50 + margin + 82;
        QCOMPARE(box.size(), QSize(int(height * 1.618), height));
        showNow(box);
        // Showing must not resize a box whose message already fits.
        QCOMPARE(box.size(), QSize(int(height * 1.618), height));
    }

    void fixedSizeIsTheLeastTheBoxTakes()
    {
        QTKMessageBox box;
        QTKMessageBoxOption option = box.getMessageBoxOption();
        // The fixed size is the minimum the box takes, not a cap on it.
        option.fixedWidth = 316;
        option.fixedHeight = 240;
        box.setMessageBoxOption(option);
        box.setMessage(QStringLiteral("Short"));
        showNow(box);
        QCOMPARE(box.size(), QSize(316, 240));

        // A longer message widens the box rather than running over its edge.
        box.setMessage(QStringLiteral("Replace the WhatsApp Business chats on the destination iPhone now?"));
        // Hiding and showing again makes the box lay itself out for the new message.
        box.hide();
        showNow(box);
        QVERIFY(box.width() > 316);
        // The text must end inside the right margin.
        QVERIFY(box.getTextRect().right() < box.width() - option.margins.right());
    }

    void longWordIsBrokenByCharacters()
    {
        QTKMessageBox box;
        // Any line that splitStringline produces must be at most 120 pixels wide in the message
        // font.
        box.setDrawTextMaxWidth(120);
        const QString word = longWord(60);
        const QStringList lines = box.splitStringline(word).split(QLatin1Char('\n'));
        QVERIFY(lines.size() > 2);
        // Joining the lines gives back the word, so breaking only inserts newlines and drops no
        // characters.
        QCOMPARE(lines.join(QString()), word);
        const QFontMetrics metrics(box.messageFont());
        // Each line but the last is greedy: adding the next line's first character pushes it over
        // 120 pixels.
        for (int i = 0; i < lines.size(); ++i) {
            const int width = metrics.boundingRect(QRect(), Qt::TextSingleLine, lines[i]).width();
            QVERIFY(width <= 120);
            // Each line is as long as fits.
            if (i + 1 < lines.size()) {
                const QString longer = lines[i] + lines[i + 1].left(1);
                QVERIFY(metrics.boundingRect(QRect(), Qt::TextSingleLine, longer).width() > 120);
            }
        }
    }

    // The 50-letter word inside the sentence has to be broken too. The text stays within 200
    // pixels and ends above the button band.
    void wrappedMessageStaysInsideTheBox()
    {
        QTKMessageBox box;
        box.setDrawTextMaxWidth(200);
        box.setMessage(QStringLiteral("The backup of %1 could not be read. Connect the device again and retry.")
                           .arg(longWord(50)));
        box.setButtonStyle(Box::StyleOk);
        showNow(box);
        QVERIFY(box.getTextRect().width() <= 200);
        QVERIFY(box.getTextRect().right() < box.width());
        QVERIFY(box.getTextRect().bottom() < box.getBtnRect().top());
    }

    // Double blanks are kept. The empty middle line still takes height, so three lines are over
    // twice as tall as one but no wider.
    void blanksSurviveWrapping()
    {
        QTKMessageBox box;
        QCOMPARE(box.splitStringline(QStringLiteral("two  blanks")), QStringLiteral("two  blanks"));
        const QSize one = box.calcTextSize(QStringLiteral("line"));
        const QSize three = box.calcTextSize(QStringLiteral("line\n\nline"));
        QCOMPARE(three.width(), one.width());
        QVERIFY(three.height() > 2 * one.height());
    }

    // Layout 10 puts a warning icon above centred text.
    void iconAboveTheCentredMessage()
    {
        QTKMessageBox box;
        box.setMessageLayout(Box::MsgLayouts(10));
        box.setMessageIcon(Box::Warning);
        box.setMessage(QStringLiteral("The device is locked."));
        showNow(box);
        const QMargins m = box.getMessageBoxOption().margins;
        // A 40-pixel icon with 40 pixels around it, under the title band.
        const QRect icon = box.getIconRect();
        // The icon rect is centred between the side margins, starts below the 22-pixel title band,
        // and the text starts right after it.
        QCOMPARE(icon.size(), QSize(80, 80));
        QCOMPARE(icon.top(), m.top() + 22);
        QCOMPARE(icon.left(), m.left() + (box.width() - m.left() - m.right() - 80) / 2);
        QCOMPARE(box.getTextRect().top(), icon.bottom() + 1);
    }

    // Information has no picture here, so the icon rect is empty. The text starts 20 pixels lower
    // than the title band alone would put it.
    void iconWithoutPictureLeavesAGap()
    {
        QTKMessageBox box;
        box.setMessageLayout(Box::MsgLayouts(10));
        box.setMessageIcon(Box::Information);
        box.setMessage(QStringLiteral("Nothing to show."));
        showNow(box);
        QCOMPARE(box.getIconRect().size(), QSize(0, 0));
        QCOMPARE(box.getTextRect().top(), box.getMessageBoxOption().margins.top() + 22 + 20);
    }

    void optionCallbackRestylesEveryNewBox()
    {
        // The callback edits the option of each box built while it is set. It changes the OK text,
        // the palette and the close button's state.
        QTKMessageBox::setOptionCallback([](QTKMessageBoxOption* option) {
            option->okText = QStringLiteral("Okay");
            option->palette.setColor(QPalette::Text, QColor(57, 57, 57));
            option->closeEnabled = false;
        });
        QTKMessageBox box;
        box.setButtonStyle(Box::StyleOk);
        QCOMPARE(box.getBtnList().first()->text(), QStringLiteral("Okay"));
        QCOMPARE(box.palette().color(QPalette::Text), QColor(57, 57, 57));
        showNow(box);
        QVERIFY(!box.closeButton()->isEnabled());
        // Boxes built after clearing use the default "OK" text again.
        QTKMessageBox::setOptionCallback(nullptr);
        QTKMessageBox plain;
        plain.setButtonStyle(Box::StyleOk);
        QCOMPARE(plain.getBtnList().first()->text(), QStringLiteral("OK"));
    }

    // The box's frame centre must be within 2 pixels (Manhattan distance) of the owner's centre.
    void boxIsCentredOnItsParent()
    {
        QWidget owner;
        owner.setGeometry(100, 80, 600, 400);
        owner.show();
        QVERIFY(QTest::qWaitForWindowExposed(&owner));
        QTKMessageBox box(&owner);
        showNow(box);
        const QPoint ownerCentre = owner.mapToGlobal(QPoint(owner.width() / 2, owner.height() / 2));
        QVERIFY((box.frameGeometry().center() - ownerCentre).manhattanLength() <= 2);
    }

    // Checks the extended box's drawing of a lone OK button.
    void extendedBoxWithOneOkButtonDrawsItWide()
    {
        int buttons = 0;
        QSize okSize;
        int okFontSize = 0;
        QColor okTextColor;
        QTKMessageBox::MsgLayouts layout;
        bool closeVisible = true;
        QModalDialogAnswer answer(QStringLiteral("btnOk"), QStringLiteral("QTKMessageBoxEx"));
        // The inspector copies the shown dialog's state into the locals, which are checked after
        // ShowMessage returns.
        answer.setInspector([&](QWidget* dialog) {
            auto* box = static_cast<QTKMessageBoxEx*>(dialog);
            buttons = box->getBtnList().size();
            QTKBaseButton* ok = box->getBtnList().value(0);
            okSize = ok->size();
            okFontSize = ok->font().pixelSize();
            ok->grab();
            okTextColor = ok->currentDrawColor();
            layout = box->messageLayout();
            closeVisible = box->closeButton()->isVisible();
        });
        const int result = QTKMessageBoxEx::ShowMessage(nullptr, QStringLiteral("Export finished."), QString(),
                                                        Box::Success, Box::StyleOk, Box::MsgLayouts(5));
        QVERIFY2(answer.answered(), qPrintable(answer.failure()));
        // A lone OK button returns the same done sign as a default OK in the plain box.
        QCOMPARE(result, 0x400);
        QCOMPARE(buttons, 1);
        // The lone OK button is 200 pixels wide, with a 14-pixel font and white text, and the box
        // has no visible close button.
        QCOMPARE(okSize.width(), 200);
        QCOMPARE(okFontSize, 14);
        QCOMPARE(okTextColor, QColor(Qt::white));
        QVERIFY(!closeVisible);
        // Layout 5 is drawn centred.
        QCOMPARE(int(layout), 10);
    }

    void extendedBoxKeepsOtherLayouts()
    {
        QTKMessageBox::MsgLayouts layout;
        QModalDialogAnswer answer(QStringLiteral("btnNo"));
        // No class name is given here, unlike the other answers.
        answer.setInspector([&](QWidget* dialog) { layout = static_cast<QTKMessageBoxEx*>(dialog)->messageLayout(); });
        const int result = QTKMessageBoxEx::ShowMessage(nullptr, QStringLiteral("Stop?"), QString(), Box::Help,
                                                        Box::StyleNoYes, Box::MsgLayouts(1 | 8));
        QCOMPARE(result, 0x10000);
        // Layouts other than 5 pass through unchanged, so 1|8 stays 9.
        QCOMPARE(int(layout), 9);
    }

    void extendedBoxWithOkAndCancel()
    {
        QTKMessageBoxEx box;
        box.setMessageIcon(Box::Help);
        box.setMessage(QStringLiteral("The program is running. Are you sure you want to exit?"));
        // Cancel is placed before OK, with the same done signs as in the plain box.
        box.showOKAndCancelButton();
        box.getButtonOK()->setText(QStringLiteral("Exit"));
        QCOMPARE(buttonNames(box), (QStringList{"btnCancel", "btnOk"}));
        QCOMPARE(box.getButtonOK()->getDoneSign(), 0x400);
        QCOMPARE(box.getButtonCancel()->getDoneSign(), 0x400000);
        // The button is found by its changed text, so setText must happen before exec().
        QModalDialogAnswer answer(QStringLiteral("Exit"));
        // Both buttons are at least 100 pixels wide while the box is shown.
        answer.setInspector([](QWidget* dialog) {
            for (const QTKBaseButton* button : static_cast<QTKMessageBoxEx*>(dialog)->getBtnList())
                QVERIFY(button->width() >= 100);
        });
        QCOMPARE(box.exec(), 0x400);
    }

    void extendedBoxWrapsTheMessageNarrowly()
    {
        QTKMessageBoxEx box;
        // The extended box wraps at 256 pixels by default. This message needs more than 150 of
        // them.
        QCOMPARE(box.getDrawTextMaxWidth(), 256);
        box.setMessage(QStringLiteral("Please log into WhatsApp on the destination device, otherwise the restored "
                                      "data will be invisible."));
        box.setButtonStyle(Box::StyleOk);
        showNow(box);
        QVERIFY(box.getTextRect().width() <= 256);
        QVERIFY(box.getTextRect().width() > 150);
    }

    void extendedBoxCheckBoxSitsAboveTheButtons()
    {
        QTKMessageBoxEx box;
        QVERIFY(!box.getChecked());
        // Text set before any check box exists is dropped; the check box set afterwards does not
        // show it.
        box.setCheckBoxText(QStringLiteral("ignored while no check box is set"));
        auto* check = new QTKCheckBox;
        QInitCtrlStyle::InitCheckBox(check);
        check->setBgFillMode(false);
        // setCheckBox reparents the check box to the box, which then owns it.
        box.setCheckBox(check);
        box.setCheckBoxText(QStringLiteral("Do not show this message again when a backup finishes"));
        QCOMPARE(check->parentWidget(), &box);
        // The text is wrapped to 20 pixels less than the 256-pixel message width, beside a
        // 16-pixel picture and a 5-pixel gap. That bounds the check box at 257 pixels.
        QVERIFY(check->text().contains(QLatin1Char('\n')));
        // Text wrapped to 20 pixels less than the message, beside the 16-pixel picture.
        QVERIFY(check->width() <= 16 + 5 + 256 - 20);

        box.setMessage(QStringLiteral("Backup finished."));
        box.setButtonStyle(Box::StyleOk);
        // A plain box with no message and no buttons serves as the baseline height.
        const int heightWithout = QTKMessageBox().height();
        showNow(box);
        // The check box adds its height plus at least 12 pixels, and it ends 20 pixels above the
        // button band.
        QVERIFY(box.height() >= heightWithout + check->height() + 12);
        QCOMPARE(check->geometry().bottom() + 1 + 20, box.getBtnRect().top());

        // A click at (4, 4) lands on the check box's picture and checks it, which getChecked()
        // reports.
        QTest::mouseClick(check, Qt::LeftButton, Qt::NoModifier, QPoint(4, 4));
        QVERIFY(box.getChecked());
        // setChecked on the box passes the state on to the check box.
        box.setChecked(false);
        QVERIFY(!check->isChecked());
    }
};

QTEST_MAIN(TestMessageBox)
#include "tst_messagebox.moc"
