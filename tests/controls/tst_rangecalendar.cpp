/*
 * Drives the range calendar and its popup dialog through real mouse clicks on the day table and
 * through screenshots of its cells. Helpers find the calendar's internal table view by object
 * name, map a date to its model cell, and click the cell centre or sample its colours.
 * MarchCalendar builds a shown calendar limited to March 2024. The slots check how clicks build a
 * range, how cells are coloured, the header and weekday defaults, and the dialog's buttons,
 * signals and focus-out behaviour.
 */
#include "EventWait.h"
#include "QRangeCalendar.h"
#include "QRangeCalendarDlg.h"
#include "QTKBaseButton.h"

#include <QHeaderView>
#include <QSignalSpy>
#include <QTableView>
#include <QTextCharFormat>
#include <QtTest>

namespace {

const QColor kEndPoint(39, 130, 225);
const QColor kInRange(237, 244, 255);

QTableView* dayTable(QCalendarWidget& calendar)
{
    // Every helper below relies on this lookup by the object name QCalendarWidget gives its day
    // view.
    return calendar.findChild<QTableView*>(QStringLiteral("qt_calendar_calendarview"));
}

// The cell of a day of the month on show: the days of the month follow the
// first cell that reads 1.
QModelIndex cellOf(QCalendarWidget& calendar, const QDate& date)
{
    // Scanning starts at row 1, where the test expects the first dates. The first 1 in reading
    // order is this month's, since any leading days from the previous month are late numbers. With
    // seven columns and March 1 at row 1, column 5, day 12 gives cell 1 * 7 + 5 + 11 = 23, which
    // is row 3, column 2. If no 1 is found, an invalid index comes back.
    const QAbstractItemModel* model = dayTable(calendar)->model();
    const int columns = model->columnCount();
    for (int row = 1; row < model->rowCount(); ++row)
        for (int column = 0; column < columns; ++column)
            if (model->index(row, column).data().toInt() == 1) {
                const int cell = row * columns + column + date.day() - 1;
                return model->index(cell / columns, cell % columns);
            }
    return QModelIndex();
}

void clickDay(QCalendarWidget& calendar, int day)
{
    // The date is built from the page on show, so the day always falls in the displayed month.
    const QDate shown(calendar.yearShown(), calendar.monthShown(), day);
    QTableView* table = dayTable(calendar);
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier,
                      table->visualRect(cellOf(calendar, shown)).center());
}

QColor cellBackground(QCalendarWidget& calendar, int day)
{
    QTableView* table = dayTable(calendar);
    // The sample point sits 2 pixels inside the cell's top-left corner, away from the centred day
    // number.
    const QRect cell = table->visualRect(cellOf(calendar, QDate(calendar.yearShown(), calendar.monthShown(), day)));
    return table->viewport()->grab().toImage().pixelColor(cell.topLeft() + QPoint(2, 2));
}

// The darkest pixel of a day's cell: its number.
QColor dayNumberColour(QCalendarWidget& calendar, const QModelIndex& cell)
{
    QTableView* table = dayTable(calendar);
    const QImage shot = table->viewport()->grab(table->visualRect(cell)).toImage();
    // Starting from white lets any darker pixel win. A cell with nothing darker returns white.
    QColor darkest = Qt::white;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            if (shot.pixelColor(x, y).lightness() < darkest.lightness())
                darkest = shot.pixelColor(x, y);
    return darkest;
}

// A calendar of March 2024 whose allowed span is the whole month.
struct MarchCalendar
{
    MarchCalendar()
    {
        // The span covers only March. Waiting for exposure makes clicks and grabs hit a laid-out
        // table; on failure it only warns, and the test fails on its own checks.
        calendar.resize(300, 260);
        calendar.setDateRange(QDate(2024, 3, 1), QDate(2024, 3, 31));
        calendar.setCurrentPage(2024, 3);
        calendar.show();
        if (!QTest::qWaitForWindowExposed(&calendar))
            qWarning("the calendar was not shown");
    }

    QPair<int, int> range() const
    {
        // Only the day numbers are kept, so this suits ranges inside one month.
        QDate from;
        QDate to;
        calendar.getSelectedRangeDate(from, to);
        return {from.day(), to.day()};
    }

    QRangeCalendar calendar;
};

} // namespace

class TestRangeCalendar : public QObject
{
    Q_OBJECT

private slots:
    void freshCalendarSelectsTheWholeSpan()
    {
        MarchCalendar march;
        // A fresh calendar selects the whole allowed span as a complete range. One click starts a
        // new range at that day and leaves it incomplete.
        QCOMPARE(march.range(), qMakePair(1, 31));
        QVERIFY(march.calendar.isRangeComplete());
        clickDay(march.calendar, 12);
        QCOMPARE(march.range().first, 12);
        QVERIFY(!march.calendar.isRangeComplete());
    }

    void clicksPickARange_data()
    {
        QTest::addColumn<QList<int>>("clicks");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<bool>("complete");
        // The rows give the rules. A second click on or after the start ends the range. An earlier
        // one restarts at that day, with the end at the span's end. A later day extends a complete
        // range, and a day inside one starts anew there. Clicking one day twice gives a one-day
        // range.
        QTest::newRow("start then end") << QList<int>{5, 20} << 5 << 20 << true;
        QTest::newRow("earlier second click restarts") << QList<int>{10, 5} << 5 << 31 << false;
        QTest::newRow("then a later day completes") << QList<int>{10, 5, 20} << 5 << 20 << true;
        QTest::newRow("later day extends a range") << QList<int>{5, 20, 25} << 5 << 25 << true;
        QTest::newRow("day inside starts anew") << QList<int>{5, 20, 12} << 12 << 20 << false;
        QTest::newRow("one day") << QList<int>{7, 7} << 7 << 7 << true;
    }

    void clicksPickARange()
    {
        QFETCH(QList<int>, clicks);
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(bool, complete);
        MarchCalendar march;
        for (int day : clicks)
            clickDay(march.calendar, day);
        QCOMPARE(march.range(), qMakePair(from, to));
        QCOMPARE(march.calendar.isRangeComplete(), complete);
    }

    void daysOutsideTheSpanIgnoreClicks()
    {
        MarchCalendar march;
        // With the span narrowed to 10..20, clicks on 5 and 25 change nothing, and day 5 counts as
        // OutsideSpan and is drawn plain white.
        march.calendar.setDateRange(QDate(2024, 3, 10), QDate(2024, 3, 20));
        clickDay(march.calendar, 5);
        clickDay(march.calendar, 25);
        QCOMPARE(march.range(), qMakePair(10, 20));
        QCOMPARE(march.calendar.getDateType(QDate(2024, 3, 5)), QRangeCalendar::OutsideSpan);
        QCOMPARE(cellBackground(march.calendar, 5), QColor(Qt::white));
    }

    void cellsShowTheRange()
    {
        MarchCalendar march;
        clickDay(march.calendar, 5);
        clickDay(march.calendar, 9);
        // The end points and the days between take their own backgrounds, while day 12, past the
        // range, stays white.
        QCOMPARE(cellBackground(march.calendar, 5), kEndPoint);
        QCOMPARE(cellBackground(march.calendar, 7), kInRange);
        QCOMPARE(cellBackground(march.calendar, 9), kEndPoint);
        QCOMPARE(cellBackground(march.calendar, 12), QColor(Qt::white));

        clickDay(march.calendar, 14);
        // Clicking 14 twice makes it both ends, drawn as an end point with the next day plain.
        clickDay(march.calendar, 14);
        QCOMPARE(march.calendar.getDateType(QDate(2024, 3, 14)), QRangeCalendar::EndPoint);
        QCOMPARE(cellBackground(march.calendar, 14), kEndPoint);
        QCOMPARE(cellBackground(march.calendar, 15), QColor(Qt::white));
    }

    void calendarShowsSingleLettersFromSunday()
    {
        QRangeCalendar calendar;
        QCOMPARE(calendar.firstDayOfWeek(), Qt::Sunday);
        QCOMPARE(calendar.horizontalHeaderFormat(), QCalendarWidget::SingleLetterDayNames);
        QVERIFY(!calendar.isNavigationBarVisible());
        QVERIFY(calendar.getHorizontalHeader());
        QCOMPARE(calendar.getHorizontalHeader()->orientation(), Qt::Horizontal);
    }

    void weekdayLettersMatchTheDates()
    {
        QRangeCalendar calendar;
        // Qt::Monday to Qt::Sunday run 1 to 7, so the loop covers all seven weekday formats.
        for (int day = Qt::Monday; day <= Qt::Sunday; ++day) {
            const QFont letters = calendar.weekdayTextFormat(Qt::DayOfWeek(day)).font();
            QCOMPARE(letters.pixelSize(), 12);
            QCOMPARE(letters.weight(), int(QFont::Normal));
        }
    }

    void daysOfOtherMonthsAreGreyed()
    {
        MarchCalendar march;
        // Widening the span to the whole year means February 25 can be greyed only for lying in
        // another month, not for lying outside the span.
        march.calendar.setDateRange(QDate(2024, 1, 1), QDate(2024, 12, 31));
        march.calendar.setCurrentPage(2024, 3);
        const QAbstractItemModel* model = dayTable(march.calendar)->model();
        // March 2024 starts on a Friday: the first row begins with 25 February.
        const QModelIndex february25 = model->index(1, 0);
        QCOMPARE(february25.data().toInt(), 25);
        const QColor inMonth = dayNumberColour(march.calendar, cellOf(march.calendar, QDate(2024, 3, 12)));
        const QColor otherMonth = dayNumberColour(march.calendar, february25);
        // The other month's number must be more than 40 lightness units paler, and on failure both
        // colours are printed.
        QVERIFY2(otherMonth.lightness() > inMonth.lightness() + 40,
                 qPrintable(otherMonth.name() + QLatin1Char(' ') + inMonth.name()));
    }

    void headerNamesTheMonthInEnglish()
    {
        // The German default is in force only while the dialog is built, and the title must still
        // read in English.
        QLocale::setDefault(QLocale(QLocale::German));
        QRangeCalendarDlg popup;
        QLocale::setDefault(QLocale::c());
        popup.setRangeDate(QDate(2024, 3, 5), QDate(2024, 3, 20));
        QCOMPARE(popup.monthTitle(), QStringLiteral("Mar 2024"));

        const QList<QTKBaseButton*> buttons = popup.findChildren<QTKBaseButton*>();
        // Header buttons are those not parented directly to the dialog, picked by x. Previous year
        // sits at 12, and next month sits at the header width less 50 + 20 = 70.
        const auto byPicture = [&](int x) {
            for (QTKBaseButton* button : buttons)
                if (button->parentWidget() != &popup && button->x() == x)
                    return button;
            return static_cast<QTKBaseButton*>(nullptr);
        };
        const int headerWidth = popup.width() - 32;
        QTKBaseButton* nextMonth = byPicture(headerWidth - 50 - 20);
        QTKBaseButton* previousYear = byPicture(12);
        QVERIFY(nextMonth && previousYear);
        nextMonth->click();
        QCOMPARE(popup.monthTitle(), QStringLiteral("Apr 2024"));
        previousYear->click();
        QCOMPARE(popup.monthTitle(), QStringLiteral("Apr 2023"));
    }

    void okReportsTheRangeAndResetAsksToClear()
    {
        QRangeCalendarDlg popup;
        popup.setRangeDate(QDate(2024, 3, 1), QDate(2024, 3, 31));
        QSignalSpy changed(&popup, &QRangeCalendarDlg::emitRangeChange);
        QSignalSpy reset(&popup, &QRangeCalendarDlg::emitResetRange);
        QSignalSpy accepted(&popup, &QDialog::accepted);
        QList<QTKBaseButton*> bottom;
        // Only the two bottom buttons are direct children of the dialog, and sorting by x puts
        // Reset first.
        for (QTKBaseButton* button : popup.findChildren<QTKBaseButton*>())
            if (button->parentWidget() == &popup)
                bottom << button;
        QCOMPARE(bottom.size(), 2);
        std::sort(bottom.begin(), bottom.end(), [](QWidget* a, QWidget* b) { return a->x() < b->x(); });
        QCOMPARE(bottom[0]->text(), QStringLiteral("Reset"));
        QCOMPARE(bottom[1]->text(), QStringLiteral("OK"));
        QCOMPARE(bottom[1]->geometry().right(), popup.width() - 17);
        // right() is x + width - 1, so this leaves 12 free pixels between Reset and OK, while OK
        // ends at the dialog width less 17.
        QCOMPARE(bottom[0]->geometry().right(), bottom[1]->x() - 13);

        // Reset only emits the reset signal and leaves the dialog open, while OK emits the range
        // change and accepts.
        bottom[0]->click();
        QCOMPARE(reset.count(), 1);
        QCOMPARE(accepted.count(), 0);
        bottom[1]->click();
        QCOMPARE(changed.count(), 1);
        QCOMPARE(accepted.count(), 1);
    }

    void leavingThePopupSaysSoOnce()
    {
        QRangeCalendarDlg popup;
        QSignalSpy focusOut(&popup, &QRangeCalendarDlg::emitFocusOut);
        QSignalSpy accepted(&popup, &QDialog::accepted);
        popup.show();
        popup.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&popup));

        // Activating another window must hide the popup and emit focus-out once, leaving the
        // dialog unaccepted with result 0.
        QWidget elsewhere;
        elsewhere.show();
        elsewhere.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&elsewhere));
        WAIT_FOR(!popup.isVisible());
        QCOMPARE(focusOut.count(), 1);
        QCOMPARE(accepted.count(), 0);
        QCOMPARE(popup.result(), 0);
    }
};

QTEST_MAIN(TestRangeCalendar)
#include "tst_rangecalendar.moc"
