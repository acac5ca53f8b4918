/*
 * Tests QTKSDComboBox once InitSDTKCombox has styled it: its size, fonts and arrow placement, the
 * cap on item count, where and how wide the popup opens, text elision, keyboard and wheel
 * handling, the delegate's row and separator painting, and the colours QTKComboBoxModel reports.
 * Tests that need focus or a popup build the box through StyledCombo, which shows it in an active
 * window. Paint tests call the item delegate directly on an offscreen QImage and compare single
 * pixels with the colour constants declared at the top.
 */
#include "EventWait.h"
#include "QComboBoxItemDelegate.h"
#include "QInitCtrlStyle.h"
#include "QTKBaseButton.h"
#include "QTKComboBoxModel.h"
#include "QTKFontSubstitution.h"
#include "QTKProjectPath.h"
#include "QTKSDComboBox.h"

#include <QAbstractItemView>
#include <QPainter>
#include <QStandardItemModel>
#include <QtTest>

namespace {

const QColor textGrey(57, 57, 57);
// Expected pixel colours for delegate painting. The tests compare them exactly, so a palette
// change in the product must be copied here.
const QColor accentBlue(39, 130, 225);
const QColor hoverTint(237, 244, 255);
const QColor white(255, 255, 255);

// Five names, always added in this order, so the tests can rely on indices: row 1 is the second
// name and row 3 is the fourth.
QStringList apps()
{
    return {QStringLiteral("WhatsApp"), QStringLiteral("WhatsApp Business"), QStringLiteral("LINE"),
            QStringLiteral("Viber"), QStringLiteral("Kik")};
}

// A combo box in the product look, in a window that can take focus.
struct StyledCombo
{
    QWidget window;
    // The combo is parented to window, which deletes it, so the raw pointer stays valid for as
    // long as the struct lives.
    QTKSDComboBox* combo = new QTKSDComboBox(&window);

    explicit StyledCombo(int width = 200) { show(width); }

    // The window is 40 pixels wider than the box, which leaves a 20-pixel margin on each side of
    // the box placed at (20, 20).
    void show(int width)
    {
        window.resize(width + 40, 300);
        QInitCtrlStyle::InitSDTKCombox(combo, width, 36);
        combo->move(20, 20);
        combo->addItems(apps());
        window.show();
        window.activateWindow();
        // QVERIFY in a void helper returns only from show(). A failure is recorded, but the
        // calling test keeps running.
        QVERIFY(QTest::qWaitForWindowActive(&window));
    }

    // The popup is the top-level window that holds the view, so its visibility and geometry stand
    // for the open drop-down.
    QWidget* popup() const { return combo->view()->window(); }
};

// The background colour the delegate paints for a row, in a given state.
QColor rowColour(QTKSDComboBox& combo, int row, bool underMouse)
{
    // Paints one row into a transparent 200 x 36 image and samples (100, 6), near the top centre,
    // so the sample is expected to hit ground rather than glyphs. Hover is expressed as
    // State_Selected in the option.
    QStyleOptionViewItem option;
    option.rect = QRect(0, 0, 200, 36);
    option.state = QStyle::State_Enabled | (underMouse ? QStyle::State_Selected : QStyle::State_None);
    QImage image(option.rect.size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    combo.comboBoxItemDelegate()->paint(&painter, option, combo.model()->index(row, 0));
    painter.end();
    return image.pixelColor(100, 6);
}

} // namespace

class TestComboBox : public QObject
{
    Q_OBJECT

private slots:
    // Font substitution is installed once, before any widget is built, so every font check sees
    // the substituted family.
    void initTestCase() { QTKFontSubstitution::install(); }

    void productLookShowsTheCurrentItem()
    {
        StyledCombo styled;
        QTKSDComboBox& combo = *styled.combo;
        // InitSDTKCombox(combo, 200, 36) fixes the box at exactly that size.
        QCOMPARE(combo.size(), QSize(200, 36));
        QVERIFY(combo.isCustomDraw());
        QCOMPARE(combo.maxVisibleItems(), 10);
        QCOMPARE(combo.font().pixelSize(), 15);
        QCOMPARE(combo.comboBoxItemDelegate()->itemHeight(), 36);
        QCOMPARE(combo.comboBoxItemDelegate()->getFont().pixelSize(), 13);

        // The arrow sits 25 pixels from the right edge, centred.
        QTKBaseButton* arrow = combo.dropButton();
        QVERIFY(arrow);
        // The box is 200 wide, so 200 − 25 gives x = 175.
        QCOMPARE(arrow->x(), 175);
        QCOMPARE(arrow->y(), (36 - arrow->height()) / 2);

        // Both the painted text and the tooltip follow the current item.
        combo.setCurrentIndex(1);
        QCOMPARE(combo.drawText(), QStringLiteral("WhatsApp Business"));
        QCOMPARE(combo.toolTip(), QStringLiteral("WhatsApp Business"));
        // The text stays clear of the arrow.
        QVERIFY(combo.drawTextMargins().right() >= 200 - arrow->x());
    }

    // The rows fall below, at and above the cap of 20, so an off-by-one in the cap shows up.
    void itemsStopAtTwenty_data()
    {
        QTest::addColumn<int>("added");
        QTest::addColumn<int>("kept");
        QTest::newRow("fewer") << 5 << 5;
        QTest::newRow("exactly twenty") << 20 << 20;
        QTest::newRow("more") << 25 << 20;
    }

    void itemsStopAtTwenty()
    {
        QFETCH(int, added);
        QFETCH(int, kept);
        // This box is never shown, so the cap holds without a window.
        QTKSDComboBox combo;
        QInitCtrlStyle::InitSDTKCombox(&combo, 200, 36);
        for (int i = 0; i < added; ++i)
            combo.addItem(QStringLiteral("Backup %1").arg(i));
        QCOMPARE(combo.count(), kept);
    }

    void popupOpensBelowAsWideAsItsItems_data()
    {
        QTest::addColumn<QString>("extra");
        QTest::addColumn<int>("maxWidth");
        QTest::addColumn<int>("expected");   // -1: the box's own width
        // expected encodes three checks: −1 means the popup is as wide as the box, 0 means at
        // least the long text's advance plus 16, and any other value is an exact width. The limit
        // of 300 is expected to give exactly 302.
        QTest::newRow("short items") << QString() << -1 << -1;
        QTest::newRow("long item, no limit") << QStringLiteral("iPhone 15 Pro Max of Mara Lindqvist, 12 March") << -1 << 0;
        QTest::newRow("long item, limit 300") << QStringLiteral("iPhone 15 Pro Max of Mara Lindqvist, 12 March") << 300
                                             << 302;
    }

    void popupOpensBelowAsWideAsItsItems()
    {
        QFETCH(QString, extra);
        QFETCH(int, maxWidth);
        QFETCH(int, expected);
        StyledCombo styled(160);
        QTKSDComboBox& combo = *styled.combo;
        if (!extra.isEmpty())
            combo.addItem(extra);
        combo.setItemMaxWidth(maxWidth);

        // The spy counts emitClicked, and exactly one emission is expected for the one click that
        // opens the popup.
        QSignalSpy shown(&combo, &QTKSDComboBox::emitClicked);
        // The click at (40, 18) lands in the text area at half the box height, well left of the
        // arrow.
        QTest::mouseClick(&combo, Qt::LeftButton, Qt::NoModifier, QPoint(40, 18));
        // The popup appears asynchronously, so the test waits for it.
        WAIT_FOR(styled.popup()->isVisible());
        QCOMPARE(shown.count(), 1);
        const QRect popup = styled.popup()->geometry();
        // The popup's top must be at or below the box's last pixel row in global coordinates, so
        // it opens below the box and not over it.
        QVERIFY(popup.top() >= combo.mapToGlobal(QPoint(0, combo.height() - 1)).y());
        if (expected == -1) {
            QCOMPARE(popup.width(), 160);
        } else if (expected == 0) {
            const QFontMetrics metrics(combo.comboBoxItemDelegate()->getFont());
            // The check measures with the delegate's 13 px font, not the box's 15 px font, because
            // the rows are drawn with the delegate's font.
            QVERIFY(popup.width() >= metrics.horizontalAdvance(extra) + 16);
        } else {
            QCOMPARE(popup.width(), expected);
        }
        QCOMPARE(combo.view()->visualRect(combo.model()->index(0, 0)).height(), 36);
        // The popup is closed before the window is destroyed.
        combo.hidePopup();
    }

    void longItemTextIsElided()
    {
        StyledCombo styled(160);
        QTKSDComboBox& combo = *styled.combo;
        // The item width matches the 160-wide rect painted below.
        combo.setItemWidth(160);
        const QString longName = QStringLiteral("WhatsApp Business backup of Jonas' iPhone from last spring");
        combo.addItem(longName);
        combo.setCurrentIndex(combo.count() - 1);
        // The tooltip carries the full text even though the painted text cannot fit.
        QCOMPARE(combo.toolTip(), longName);

        // The row is drawn on a white ground right up to its inset edge, so the text stopped before it.
        QStyleOptionViewItem option;
        option.rect = QRect(0, 0, 160, 36);
        QImage image(option.rect.size(), QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        // The select colour is turned off because the painted last row is current and would
        // otherwise get the accent ground.
        combo.comboBoxItemDelegate()->setShowItemSelectColor(false);
        combo.comboBoxItemDelegate()->paint(&painter, option, combo.model()->index(combo.count() - 1, 0));
        painter.end();
        // The column x = 151 (160 − 3 − 8 + 2) is scanned from y 4 to 31. Any glyph that reaches
        // it makes a pixel differ from white.
        for (int y = 4; y < 32; ++y)
            QCOMPARE(image.pixelColor(160 - 3 - 8 + 2, y), white);
    }

    void keyboardChangesAndPicksItems()
    {
        StyledCombo styled;
        QTKSDComboBox& combo = *styled.combo;
        // A closed box takes key events only with focus.
        combo.setFocus();
        WAIT_FOR(combo.hasFocus());
        // Down on a closed box moves the current index from 0 to 1 without opening the popup.
        QTest::keyClick(&combo, Qt::Key_Down);
        QCOMPARE(combo.currentIndex(), 1);

        combo.showPopup();
        WAIT_FOR(styled.popup()->isVisible());
        // While the popup is open, keys go to the view. Two Downs move the highlight from 1 to 3,
        // and Return commits it.
        QTest::keyClick(combo.view(), Qt::Key_Down);
        QTest::keyClick(combo.view(), Qt::Key_Down);
        QTest::keyClick(combo.view(), Qt::Key_Return);
        WAIT_FOR(!styled.popup()->isVisible());
        QCOMPARE(combo.currentIndex(), 3);
        QCOMPARE(combo.drawText(), QStringLiteral("Viber"));

        combo.showPopup();
        WAIT_FOR(styled.popup()->isVisible());
        // Up moves the highlight to 2, but Escape discards it, so the current index stays 3.
        QTest::keyClick(combo.view(), Qt::Key_Up);
        QTest::keyClick(combo.view(), Qt::Key_Escape);
        WAIT_FOR(!styled.popup()->isVisible());
        QCOMPARE(combo.currentIndex(), 3);
    }

    void wheelFollowsThePolicy_data()
    {
        QTest::addColumn<int>("policy");
        QTest::addColumn<bool>("focused");
        QTest::addColumn<int>("expected");
        // WheelToBase acts without focus, WheelConsumed swallows the wheel even with focus, and
        // WheelWhenFocused acts only with focus. expected is the index after one notch, starting
        // from 0.
        QTest::newRow("to the box") << int(QTKBaseRectImageDraw::WheelToBase) << false << 1;
        QTest::newRow("consumed") << int(QTKBaseRectImageDraw::WheelConsumed) << true << 0;
        QTest::newRow("focused only, with focus") << int(QTKBaseRectImageDraw::WheelWhenFocused) << true << 1;
        QTest::newRow("focused only, without") << int(QTKBaseRectImageDraw::WheelWhenFocused) << false << 0;
    }

    void wheelFollowsThePolicy()
    {
        QFETCH(int, policy);
        QFETCH(bool, focused);
        QFETCH(int, expected);
        StyledCombo styled;
        QTKSDComboBox& combo = *styled.combo;
        combo.setWheelEnablePolicy(QTKBaseRectImageDraw::WheelPolicy(policy));
        if (focused) {
            combo.setFocus();
            WAIT_FOR(combo.hasFocus());
        } else {
            combo.clearFocus();
        }
        const QPoint at(40, 18);
        // An angle delta of −120 is one notch down, which moves a combo box to its next item:
        // index 0 becomes 1 when the wheel reaches the box.
        QWheelEvent down(at, combo.mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                         Qt::NoScrollPhase, false);
        // sendEvent delivers the event synchronously, so the index can be checked immediately.
        QApplication::sendEvent(&combo, &down);
        QCOMPARE(combo.currentIndex(), expected);
    }

    void rowsShowCurrentAndHoverColours_data()
    {
        QTest::addColumn<bool>("showSelect");
        QTest::addColumn<int>("row");
        QTest::addColumn<bool>("underMouse");
        QTest::addColumn<QColor>("expected");
        // Row 0 is current after addItems. With the select colour, the current row is accent blue,
        // a hovered row is tinted and other rows are white. Without it, the current row loses its
        // accent and a hovered row turns accent blue instead of tinted.
        QTest::newRow("current row") << true << 0 << false << accentBlue;
        QTest::newRow("hovered row") << true << 2 << true << hoverTint;
        QTest::newRow("plain row") << true << 2 << false << white;
        QTest::newRow("without: current row plain") << false << 0 << false << white;
        QTest::newRow("without: hovered row selected") << false << 2 << true << accentBlue;
    }

    void rowsShowCurrentAndHoverColours()
    {
        QFETCH(bool, showSelect);
        QFETCH(int, row);
        QFETCH(bool, underMouse);
        QFETCH(QColor, expected);
        // No window is needed, because painting goes straight through the delegate.
        QTKSDComboBox combo;
        QInitCtrlStyle::InitSDTKCombox(&combo, 200, 36);
        combo.addItems(apps());
        combo.comboBoxItemDelegate()->setShowItemSelectColor(showSelect);
        QCOMPARE(rowColour(combo, row, underMouse), expected);
    }

    void separatorIsAThinInsetLine()
    {
        QTKSDComboBox combo;
        QInitCtrlStyle::InitSDTKCombox(&combo, 200, 36);
        combo.setSeparatorColor(QColor(220, 220, 220));
        // With the item margins zeroed, the only inset left is the separator's own, which the
        // pixels below measure.
        combo.comboBoxItemDelegate()->setItemMargins(0, 0, 0, 0);
        combo.addItems(apps());
        // The separator becomes row 2 and pushes the later items down one row.
        combo.insertSeparator(2);
        const QModelIndex separator = combo.model()->index(2, 0);
        QStyleOptionViewItem option;
        // A separator row is 10 pixels high, not 36.
        QCOMPARE(combo.comboBoxItemDelegate()->sizeHint(option, separator).height(), 10);

        option.rect = QRect(0, 0, 200, 10);
        QImage image(option.rect.size(), QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        combo.comboBoxItemDelegate()->paint(&painter, option, separator);
        painter.end();
        // The line lies at y 4 from x 5 across the middle. x 3 and y 1 read white, so the ground
        // is painted, the line is inset at its left end and it is thin.
        QCOMPARE(image.pixelColor(100, 4), QColor(220, 220, 220));
        QCOMPARE(image.pixelColor(5, 4), QColor(220, 220, 220));
        QCOMPARE(image.pixelColor(3, 4), white);
        QCOMPARE(image.pixelColor(100, 1), white);
    }

    void buttonSitsFlushRightOnce()
    {
        QTKSDComboBox combo;
        combo.resize(150, 30);
        combo.setButtonImage(QTKProjectPath::getResourcePath(QStringLiteral("/image/common/btn_arrow.png")), true);
        QTKBaseButton* arrow = combo.dropButton();
        QVERIFY(arrow);
        QCOMPARE(arrow->width(), 20);
        combo.show();
        // x 130 is 150 − 20, so the 20-wide button sits flush with the right edge.
        QCOMPARE(arrow->pos(), QPoint(130, 5));
        // Computed once: a later size keeps the place.
        combo.resize(200, 30);
        QCOMPARE(arrow->pos(), QPoint(130, 5));

        // Without a picture there is no button.
        combo.setButtonImage(QStringLiteral("/no/such/arrow.png"), true);
        QVERIFY(!combo.dropButton());
    }

    void modelReadsBlackOnWhite()
    {
        QTKComboBoxModel model;
        // appendRow gives ownership of the item to the model.
        auto* item = new QStandardItem(QStringLiteral("LINE"));
        item->setForeground(QColor(Qt::red));
        item->setBackground(QColor(Qt::blue));
        model.appendRow(item);
        QTKSDComboBox combo;
        combo.setModel(&model);

        const QModelIndex row = model.index(0, 0);
        // The model reports black text on white whatever colours the item itself stores.
        QCOMPARE(model.data(row, Qt::ForegroundRole).value<QBrush>().color(), QColor(Qt::black));
        QCOMPARE(model.data(row, Qt::BackgroundRole).value<QBrush>().color(), QColor(Qt::white));
        QCOMPARE(combo.itemText(0), QStringLiteral("LINE"));
        // An invalid index yields an invalid QVariant, not a default colour.
        QVERIFY(!model.data(QModelIndex(), Qt::ForegroundRole).isValid());
    }
};

// QTEST_MAIN creates the QApplication that widget tests need.
QTEST_MAIN(TestComboBox)
#include "tst_combobox.moc"
