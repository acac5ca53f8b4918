/*
 * Qt Test suite that drives three preview toolbars, the base search bar, the message bar with its
 * date-range calendar and chat header, and the category bar with its account combo, through their
 * slots and signals, then checks the emitted signals, texts, visibility and layout. Each test
 * builds its own bar through ShownBar, so geometry and visibility are real before any assertion.
 * Date ranges go through chooseRange, which mimics clicks in the popup calendar. startOf and endOf
 * turn dates into local epoch milliseconds that are compared with the emitted range. initTestCase
 * installs font substitution once, before any bar is built.
 */
#include "EventWait.h"
#include "QBasePreviewToolWgt.h"
#include "QCategoryToolWgt.h"
#include "QMessageToolWgt.h"
#include "QRangeCalendar.h"
#include "QRangeCalendarDlg.h"
#include "QTKBaseButton.h"
#include "QTKCheckBox.h"
#include "QTKFontSubstitution.h"
#include "QTKLineEdit.h"
#include "QTKSDComboBox.h"
#include "QWhatsappMessageNode.h"

#include <QCursor>
#include <QDateTime>
#include <QLabel>
#include <QSignalSpy>
#include <QtTest>

// Registers the id list type so that QTest data columns and QFETCH can carry account ids through
// QVariant.
Q_DECLARE_METATYPE(QList<unsigned long long>)

namespace {

// These give the local-time milliseconds of a day's first and last moments, which is what
// emitRangeChange must report for a chosen range's two ends.
qint64 startOf(const QDate& day) { return day.startOfDay().toMSecsSinceEpoch(); }
qint64 endOf(const QDate& day) { return day.endOfDay().toMSecsSinceEpoch(); }

// A bar of the viewer's size, shown away from the screen's corner.
template <class Bar>
struct ShownBar
{
    ShownBar()
    {
        // The layout checks rely on this 700x60 size, for example the range button ending at x 689
        // (700 minus the 10 margin minus 1) and the search field being centred in a height of 60.
        bar.setGeometry(100, 100, 700, 60);
        bar.show();
        // A bar that never gets exposed only logs a warning here, so the assertions that follow
        // are what fail.
        if (!QTest::qWaitForWindowExposed(&bar))
            qWarning("the bar was not shown");
    }
    // The bar is held by value, so each test's widget is destroyed when its ShownBar goes out of
    // scope.
    Bar bar;
};

void chooseRange(QMessageToolWgt& bar, const QDate& from, const QDate& to)
{
    // Opens the calendar, clicks the start date and then the end date, and confirms with OK; the
    // tests expect exactly one emitRangeChange from this sequence.
    bar.onBtnRange();
    bar.calendar()->calendar()->onClickedDate(from);
    bar.calendar()->calendar()->onClickedDate(to);
    bar.calendar()->onBtnOk();
}

} // namespace

class TestPreviewToolBars : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QTKFontSubstitution::install(); }

    // Each keystroke emits once, so "abc" gives three signals, and the last one carries the whole
    // text.
    void everyEditIsOneSearchSignal()
    {
        ShownBar<QBasePreviewToolWgt> shown;
        QSignalSpy typed(&shown.bar, &QBasePreviewToolWgt::emitSearchTextChange);
        QTest::keyClicks(shown.bar.searchEdit(), QStringLiteral("abc"));
        QCOMPARE(typed.count(), 3);
        QCOMPARE(typed.last().first().toString(), QStringLiteral("abc"));

        // scanningSet clears the field without emitting, so the count stays at 3; the field stays
        // disabled until scanFinishedSet.
        shown.bar.scanningSet();
        QVERIFY(shown.bar.searchEdit()->text().isEmpty());
        QCOMPARE(typed.count(), 3);
        QVERIFY(!shown.bar.searchEdit()->isEnabled());
        shown.bar.scanFinishedSet();
        QVERIFY(shown.bar.searchEdit()->isEnabled());
    }

    // A click moves the tri-state box so that unchecked and partly checked both end checked, while
    // checked ends unchecked.
    void searchCheckClickEndsChecked_data()
    {
        QTest::addColumn<int>("before");
        QTest::addColumn<int>("after");
        QTest::newRow("unchecked") << int(Qt::Unchecked) << int(Qt::Checked);
        QTest::newRow("partly") << int(Qt::PartiallyChecked) << int(Qt::Checked);
        QTest::newRow("checked") << int(Qt::Checked) << int(Qt::Unchecked);
    }

    void searchCheckClickEndsChecked()
    {
        QFETCH(int, before);
        QFETCH(int, after);
        ShownBar<QBasePreviewToolWgt> shown;
        shown.bar.showCheckBox(true);
        shown.bar.setSearchCheckState(Qt::CheckState(before));
        // A partly checked box already counts as a filter; only Unchecked turns it off.
        QCOMPARE(shown.bar.isCheckFilter(), before != Qt::Unchecked);
        QSignalSpy clicked(&shown.bar, &QBasePreviewToolWgt::emitSearchClicked);
        QTest::mouseClick(shown.bar.searchCheckBox(), Qt::LeftButton);
        QCOMPARE(int(shown.bar.getSearchCheckState()), after);
        QCOMPARE(clicked.count(), 1);
        // The click's signal carries true only when the box ends fully checked.
        QCOMPARE(clicked.first().first().toBool(), after == Qt::Checked);
    }

    void searchMovesRightOfTheShownCheckBox()
    {
        ShownBar<QBasePreviewToolWgt> shown;
        QCOMPARE(shown.bar.searchEdit()->x(), 10);
        shown.bar.showCheckBox(true);
        QCOMPARE(shown.bar.searchCheckBox()->x(), 10);
        // geometry().right() is x plus width minus 1, so with the box at x 10 the search starts
        // right()+8, which leaves 7 free pixels between them.
        QCOMPARE(shown.bar.searchEdit()->x(), shown.bar.searchCheckBox()->geometry().right() + 8);
        QCOMPARE(shown.bar.searchEdit()->size(), QSize(260, 32));
    }

    // The last two rows span daylight-saving changes, where a local day can be 23 or 25 hours
    // long, so the expected ends come from startOfDay and endOfDay rather than from fixed 24-hour
    // steps.
    void calendarRangeCoversWholeLocalDays_data()
    {
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        QTest::newRow("one day") << QDate(2024, 5, 14) << QDate(2024, 5, 14);
        QTest::newRow("a week") << QDate(2024, 5, 10) << QDate(2024, 5, 16);
        QTest::newRow("across the spring change") << QDate(2024, 3, 30) << QDate(2024, 3, 31);
        QTest::newRow("across the autumn change") << QDate(2024, 10, 26) << QDate(2024, 10, 27);
    }

    void calendarRangeCoversWholeLocalDays()
    {
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        ShownBar<QMessageToolWgt> shown;
        QMessageToolWgt& bar = shown.bar;
        // The available range starts one hour and ends two hours into its boundary days; until a
        // range is chosen, the button still reads "Date".
        bar.setDateRange(startOf(QDate(2024, 1, 1)) + 3600000, startOf(QDate(2024, 12, 31)) + 7200000);
        QCOMPARE(bar.rangeButton()->text(), QStringLiteral("Date"));

        QSignalSpy range(&bar, &QMessageToolWgt::emitRangeChange);
        chooseRange(bar, from, to);
        QCOMPARE(range.count(), 1);
        QCOMPARE(range.first().at(0).toLongLong(), startOf(from));
        QCOMPARE(range.first().at(1).toLongLong(), endOf(to));
        QVERIFY(bar.isFilterByDate());
        // The label joins both ends, for example 2024/05/10-2024/05/16 for the week row.
        QCOMPARE(bar.rangeButton()->text(),
                 from.toString("yyyy/MM/dd") + QLatin1Char('-') + to.toString("yyyy/MM/dd"));
        // The whole range fits left of the calendar icon; the button keeps to the right edge.
        QTKBaseButton* button = bar.rangeButton();
        // The button is at least 174 wide; text starting 8 px in must end before the 26 px kept
        // for the icon on the right, and the button's right edge stays 10 px inside the bar.
        QVERIFY(button->width() >= 174);
        QVERIFY(8 + button->fontMetrics().horizontalAdvance(button->text()) <= button->width() - 26);
        QCOMPARE(button->geometry().right(), bar.width() - 10 - 1);
    }

    // onRangeReset sets the calendar's selection back to the whole available range, while the
    // filter flag and the button label keep the range that was chosen; clearing the flag restores
    // "Date", and scanningSet turns filtering off.
    void resetWidensTheCalendarButKeepsTheFilter()
    {
        ShownBar<QMessageToolWgt> shown;
        QMessageToolWgt& bar = shown.bar;
        bar.setDateRange(startOf(QDate(2024, 2, 1)), startOf(QDate(2024, 2, 20)));
        chooseRange(bar, QDate(2024, 2, 5), QDate(2024, 2, 8));
        bar.onRangeReset();
        QDate from;
        QDate to;
        bar.calendar()->getSelectedRangeDate(from, to);
        QCOMPARE(from, QDate(2024, 2, 1));
        QCOMPARE(to, QDate(2024, 2, 20));
        QVERIFY(bar.isFilterByDate());
        QCOMPARE(bar.rangeButton()->text(), QStringLiteral("2024/02/05-2024/02/08"));

        bar.setIsFilterByDate(false);
        QCOMPARE(bar.rangeButton()->text(), QStringLiteral("Date"));
        bar.scanningSet();
        QVERIFY(!bar.isFilterByDate());
    }

    void rangeButtonTogglesTheCalendar()
    {
        ShownBar<QMessageToolWgt> shown;
        QMessageToolWgt& bar = shown.bar;
        bar.setDateRange(startOf(QDate(2024, 2, 1)), startOf(QDate(2024, 2, 20)));
        QTest::mouseClick(bar.rangeButton(), Qt::LeftButton);
        QVERIFY(bar.calendar()->isVisible());
        QVERIFY(bar.calendar()->isPopupDlg());
        const QRect button(bar.rangeButton()->mapToGlobal(QPoint(0, 0)), bar.rangeButton()->size());
        // The popup is centred under the button using integer division, so with a 174-wide button
        // and a 300-wide calendar x is left plus (174-300)/2, which is left minus 63, and y is the
        // row just below the button.
        QCOMPARE(bar.calendar()->x(), button.left() + (button.width() - bar.calendar()->width()) / 2);
        QCOMPARE(bar.calendar()->y(), button.bottom() + 1);
        QTest::mouseClick(bar.rangeButton(), Qt::LeftButton);
        QVERIFY(!bar.calendar()->isVisible());
        QVERIFY(!bar.calendar()->isPopupDlg());
    }

    // Offsets are relative to the button's top-left corner; only an interior point keeps the popup
    // open, and the left and top edges count as outside.
    void focusLossClosesTheCalendarUnlessOnTheButton_data()
    {
        QTest::addColumn<QPoint>("cursorInButton");
        QTest::addColumn<bool>("staysPopup");
        QTest::newRow("elsewhere") << QPoint(-40, 5) << false;
        QTest::newRow("on the button") << QPoint(20, 10) << true;
        QTest::newRow("on its left edge") << QPoint(0, 10) << false;
        QTest::newRow("on its top edge") << QPoint(20, 0) << false;
    }

    void focusLossClosesTheCalendarUnlessOnTheButton()
    {
        QFETCH(QPoint, cursorInButton);
        QFETCH(bool, staysPopup);
        ShownBar<QMessageToolWgt> shown;
        QMessageToolWgt& bar = shown.bar;
        bar.onBtnRange();
        QCursor::setPos(bar.rangeButton()->mapToGlobal(cursorInButton));
        // The focus-out signal is emitted directly, so the cursor position set above is what
        // decides whether the popup closes.
        emit bar.calendar()->emitFocusOut();
        QCOMPARE(bar.calendar()->isPopupDlg(), staysPopup);
        if (!staysPopup)
            QVERIFY(!bar.calendar()->isVisible());
    }

    // Names are shown as plain text, so markup in a name appears literally rather than being
    // rendered.
    void chatHeaderShowsNamesAsPlainText()
    {
        ShownBar<QMessageToolWgt> shown;
        QMessageToolWgt& bar = shown.bar;
        QWhatsappMessageNode chat("chat");
        chat.setMessageName("<b>Ann</b>");
        chat.setNumber("+49 170 1234567");
        bar.setSelectNode(&chat);
        QCOMPARE(bar.nameLabel()->text(), QStringLiteral("<b>Ann</b>"));
        QCOMPARE(bar.nameLabel()->textFormat(), Qt::PlainText);
        QCOMPARE(bar.numberLabel()->text(), QStringLiteral("+49 170 1234567"));
        QVERIFY(!bar.starredLabel()->isVisibleTo(&bar));
        // The avatar is read away from the GUI thread: it shows once the picture is in.
        WAIT_FOR(!bar.avatar().isNull());

        // A name too long for the bar keeps its markup literal in the tool tip too.
        const QString longName = QStringLiteral("<a href='x'>") + QString(300, QLatin1Char('m'));
        // The name is an opening anchor tag plus 300 'm' characters; the label elides it with
        // U+2026, and the tool tip holds the HTML-escaped form, so no raw "<a href" reaches it.
        chat.setMessageName(longName.toStdString());
        bar.setSelectNode(&chat);
        QVERIFY(bar.nameLabel()->text().endsWith(QChar(0x2026)));
        QVERIFY(bar.nameLabel()->toolTip().contains(longName.toHtmlEscaped()));
        QVERIFY(!bar.nameLabel()->toolTip().contains(QStringLiteral("<a href")));

        // A starred node shows the starred label and an empty name, and its avatar still loads.
        QWhatsappMessageNode starred("Starred Messages");
        starred.setIsStarred(true);
        bar.setSelectNode(&starred);
        QVERIFY(bar.starredLabel()->isVisibleTo(&bar));
        QVERIFY(bar.nameLabel()->text().isEmpty());
        WAIT_FOR(!bar.avatar().isNull());

        // A null node clears the avatar, hides the starred label and resets the range label to
        // "Date".
        bar.setSelectNode(nullptr);
        QVERIFY(bar.avatar().isNull());
        QVERIFY(!bar.starredLabel()->isVisibleTo(&bar));
        QCOMPARE(bar.rangeButton()->text(), QStringLiteral("Date"));
    }

    // Broadcast names are joined with commas and followed by the member count in parentheses; when
    // too long, the join is cut with an ellipsis before "(40)", so the count stays visible.
    void broadcastNamesAreCutBeforeTheirCount()
    {
        ShownBar<QMessageToolWgt> shown;
        QMessageToolWgt& bar = shown.bar;
        QWhatsappMessageNode list("list");
        list.setIsBroadcast(true);
        QStringList members;
        for (int i = 0; i < 40; ++i)
            members << QStringLiteral("Member number %1").arg(i);
        list.setContactList(members);
        bar.setSelectNode(&list);
        const QString name = bar.nameLabel()->text();
        QVERIFY2(name.startsWith(QStringLiteral("Member number 0,Member number 1")), qPrintable(name));
        QVERIFY2(name.endsWith(QStringLiteral("\u2026(40)")), qPrintable(name));
        // Every member is in the tool tip, shown literally.
        const QString whole = members.join(QLatin1Char(',')) + QStringLiteral("(40)");
        QVERIFY2(bar.nameLabel()->toolTip().contains(whole), qPrintable(bar.nameLabel()->toolTip()));

        QWhatsappMessageNode small("small");
        small.setIsBroadcast(true);
        // A name such as "%2" must stay literal in the label, and a list that fits gets no tool
        // tip.
        small.setContactList({QStringLiteral("<i>Bo</i>"), QStringLiteral("%2")});
        bar.setSelectNode(&small);
        QCOMPARE(bar.nameLabel()->text(), QStringLiteral("<i>Bo</i>,%2(2)"));
        QVERIFY(bar.nameLabel()->toolTip().isEmpty());
    }

    void hiddenDateCheckGivesTheNameMoreRoom()
    {
        ShownBar<QMessageToolWgt> shown;
        QMessageToolWgt& bar = shown.bar;
        QWhatsappMessageNode chat("chat");
        chat.setMessageName(QString(200, QLatin1Char('n')).toStdString());
        bar.showCheckBox(true);
        bar.setSelectNode(&chat);
        const QFontMetrics metrics(bar.nameLabel()->font());
        const int narrow = metrics.horizontalAdvance(bar.nameLabel()->text());
        QVERIFY(bar.nameLabel()->toolTip().contains(QString(200, QLatin1Char('n'))));
        bar.showCheckBox(false);
        bar.setSelectNode(&chat);
        const int wide = metrics.horizontalAdvance(bar.nameLabel()->text());
        QVERIFY(wide > narrow);
        // Hiding the 24 px date check gives the name at most that much extra room, plus up to one
        // more character, since eliding can gain a whole glyph.
        QVERIFY(wide - narrow <= 24 + metrics.horizontalAdvance(QLatin1Char('n')));
        QVERIFY(!bar.searchCheckBox()->isVisibleTo(&bar));
    }

    // The combo lists "Account N" by position and is shown only when there is more than one
    // account.
    void accountComboFollowsTheAccountCount_data()
    {
        QTest::addColumn<QList<unsigned long long>>("ids");
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<bool>("shown");
        QTest::newRow("none") << QList<unsigned long long>() << QStringList() << false;
        QTest::newRow("one") << QList<unsigned long long>{0x8000} << QStringList{"Account 1"} << false;
        QTest::newRow("three") << QList<unsigned long long>{0x8000, 0x10000, 0x20000}
                               << QStringList{"Account 1", "Account 2", "Account 3"} << true;
    }

    void accountComboFollowsTheAccountCount()
    {
        QFETCH(QList<unsigned long long>, ids);
        QFETCH(QStringList, items);
        QFETCH(bool, shown);
        ShownBar<QCategoryToolWgt> bar;
        bar.bar.InitCatagoryCmb(ids);
        QTKSDComboBox* combo = bar.bar.categoryCombo();
        QStringList texts;
        for (int i = 0; i < combo->count(); ++i)
            texts << combo->itemText(i);
        QCOMPARE(texts, items);
        QCOMPARE(combo->isVisibleTo(&bar.bar), shown);
        // An empty combo has index -1, otherwise the first account is current. With the combo
        // shown, the search sits on a second row at y 60; otherwise it is centred, giving
        // (60+1)/2-(32+1)/2 = 30-16 = 14.
        QCOMPARE(combo->currentIndex(), ids.isEmpty() ? -1 : 0);
        // Two rows with the combo: the search goes below it.
        QCOMPARE(bar.bar.searchEdit()->y(), shown ? 60 : (60 + 1) / 2 - (32 + 1) / 2);
    }

    void choosingAnAccountSendsItsCategory()
    {
        ShownBar<QCategoryToolWgt> bar;
        bar.bar.InitCatagoryCmb({0x8000, 0x10000, 0x20000});
        QSignalSpy changed(&bar.bar, &QCategoryToolWgt::emitCategoryChange);
        // Selecting index 2 emits once, carrying the third id passed to InitCatagoryCmb, and
        // scanningSet then hides the combo.
        bar.bar.categoryCombo()->setCurrentIndex(2);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.first().first().value<unsigned long long>(), 0x20000ULL);

        bar.bar.scanningSet();
        QVERIFY(!bar.bar.categoryCombo()->isVisibleTo(&bar.bar));
    }

    void barsDrawTheirSeparators()
    {
        ShownBar<QCategoryToolWgt> bar;
        // The grab checks grey (220,220,220) separators along the bottom row (y 59) and the
        // rightmost column (x 699) of the 700x60 bar.
        const QImage shot = bar.bar.grab().toImage();
        const QColor line(220, 220, 220);
        QCOMPARE(shot.pixelColor(350, 59), line);
        QCOMPARE(shot.pixelColor(699, 20), line);
    }
};

// QTEST_MAIN creates the application and runs each private slot; the moc include is needed because
// this Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(TestPreviewToolBars)
#include "tst_previewtoolbars.moc"
