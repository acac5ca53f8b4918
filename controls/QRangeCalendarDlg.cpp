/*
 * A popup that holds a QRangeCalendar below a header of its own, with the month title between four
 * year and month buttons, and OK and Reset buttons underneath. The header buttons turn the
 * calendar's page. Each page change rewrites the title and reruns resetControlLocation, which
 * places every child from fixed pixel constants. OK emits emitRangeChange and then calls accept;
 * Reset is wired straight to the emitResetRange signal.
 */
#include "QRangeCalendarDlg.h"

#include "QInitCtrlStyle.h"
#include "QRangeCalendar.h"
#include "QTKBaseButton.h"
#include "QTKProjectPath.h"
#include "QTKWidget.h"

#include <QEvent>
#include <QLabel>
#include <QLocale>
#include <QPainter>

namespace {

const QColor kHeaderBackground(237, 244, 255);
const QColor kLine(220, 220, 220);
constexpr int kGridCorner = 58;
constexpr int kEdge = 16;
constexpr int kHeaderBottom = 51;
constexpr int kCalendarBottomSpace = 57;
constexpr int kButtonCentreFromBottom = 32;
constexpr int kButtonGap = 12;
constexpr int kButtonMinWidth = 60;
constexpr int kButtonMargin = 8;
constexpr int kOuterNavigation = 12;
constexpr int kInnerNavigation = 50;
// Room for a header row and six weeks below the month header.
const QSize kPopupSize(316, 356);

void centreVertically(QWidget* child, int x, int height)
{
    child->move(x, (height - child->height()) / 2);
}

} // namespace

QRangeCalendarDlg::QRangeCalendarDlg(QWidget* parent)
    : QDownWgt(parent, DrawResizable)
{
    setBackgroundImage(QTKProjectPath::getResourcePath("/image/common/bg_2.png"), false);
    setStretchPolicy(StretchNone);
    const rectSize corner{kGridCorner, kGridCorner};
    setGridViewInfo(corner, corner, corner, corner);
    resize(kPopupSize);
    // Month names in the header are English whatever the system's language.
    setLocale(QLocale(QLocale::English));

    m_calendar = new QRangeCalendar(this);
    m_calendar->setLocale(QLocale(QLocale::English));

    m_header = new QTKWidget(this, DrawFixed);
    m_header->setBackgrounColor(kHeaderBackground);
    m_monthLabel = new QLabel(m_header);
    QInitCtrlStyle::InitLabel(m_monthLabel, 16, false);
    m_previousYear = navigationButton("pre_year.png");
    m_previousMonth = navigationButton("pre_month.png");
    m_nextMonth = navigationButton("next_month.png");
    m_nextYear = navigationButton("next_year.png");

    m_okButton = new QTKBaseButton(this);
    QInitCtrlStyle::InitDarkButton(m_okButton);
    m_okButton->resize(kButtonMinWidth, 26);
    m_resetButton = new QTKBaseButton(this);
    QInitCtrlStyle::InitLightButton(m_resetButton);
    m_resetButton->resize(kButtonMinWidth, 26);

    connect(m_previousYear, &QTKBaseButton::clicked, m_calendar, &QCalendarWidget::showPreviousYear);
    connect(m_previousMonth, &QTKBaseButton::clicked, m_calendar, &QCalendarWidget::showPreviousMonth);
    connect(m_nextMonth, &QTKBaseButton::clicked, m_calendar, &QCalendarWidget::showNextMonth);
    connect(m_nextYear, &QTKBaseButton::clicked, m_calendar, &QCalendarWidget::showNextYear);
    connect(m_okButton, &QTKBaseButton::clicked, this, &QRangeCalendarDlg::onBtnOk);
    connect(m_resetButton, &QTKBaseButton::clicked, this, &QRangeCalendarDlg::emitResetRange);
    connect(m_calendar, &QCalendarWidget::currentPageChanged, this, &QRangeCalendarDlg::onCurrentPageChange);

    const QDate today = QDate::currentDate();
    // Fills in the title for the month the calendar opens on, since currentPageChanged only fires
    // on later page turns.
    onCurrentPageChange(today.year(), today.month());
    retranslateUi();
}

QTKBaseButton* QRangeCalendarDlg::navigationButton(const char* picture)
{
    // Parented to the header, so resetControlLocation places it in header coordinates.
    auto* button = new QTKBaseButton(m_header);
    button->setButtonImage(
        QTKProjectPath::getResourcePath(QStringLiteral("/image/MainWgt/Scan/%1").arg(QLatin1String(picture))),
        true);
    return button;
}

void QRangeCalendarDlg::setRangeDate(const QDate& from, const QDate& to)
{
    m_calendar->setDateRange(from, to);
    // setDateRange also makes the whole span the selection; the page then turns to the span's
    // first month.
    m_calendar->setCurrentPage(from.year(), from.month());
}

void QRangeCalendarDlg::setSelectedRangeDate(const QDate& from, const QDate& to)
{
    m_calendar->setSelectedRangeDate(from, to);
    QDate first;
    QDate last;
    // Reads the range back because the calendar may have clamped or swapped the ends; the page
    // opens at the stored start.
    m_calendar->getSelectedRangeDate(first, last);
    m_calendar->setCurrentPage(first.year(), first.month());
}

void QRangeCalendarDlg::getSelectedRangeDate(QDate& from, QDate& to) const
{
    m_calendar->getSelectedRangeDate(from, to);
}

QRangeCalendar* QRangeCalendarDlg::calendar() const
{
    return m_calendar;
}

QString QRangeCalendarDlg::monthTitle() const
{
    return m_monthLabel->text();
}

void QRangeCalendarDlg::onBtnOk()
{
    emit emitRangeChange();
    accept();
}

void QRangeCalendarDlg::retranslateUi()
{
    QInitCtrlStyle::InitButtonWidth(m_okButton, tr("OK"), kButtonMinWidth, kButtonMargin);
    QInitCtrlStyle::InitButtonWidth(m_resetButton, tr("Reset"), kButtonMinWidth, kButtonMargin);
    // New texts change the button widths, and the buttons are positioned from those widths.
    resetControlLocation();
}

void QRangeCalendarDlg::onCurrentPageChange(int year, int month)
{
    const QString monthName = QLocale(QLocale::English).monthName(month, QLocale::LongFormat).left(3);
    m_monthLabel->setText(QStringLiteral("%1 %2").arg(monthName).arg(year));
    m_monthLabel->adjustSize();
    resetControlLocation();
}

void QRangeCalendarDlg::resetControlLocation()
{
    QTKDialog::resetControlLocation();
    // Layout waits until the constructor has created the calendar, since the lines below use every
    // child.
    if (!m_calendar)
        return;
    const int w = width();
    const int h = height();
    const int calendarRight = w - kEdge - 1;
    // Both rectangles are built from inclusive corner points. Example: in the 316 by 356 popup,
    // the header spans x 16 to 299 and y 16 to 51, and the calendar runs from y 51 to 299.
    m_header->setGeometry(QRect(QPoint(kEdge, kEdge), QPoint(calendarRight, kHeaderBottom)));
    m_calendar->setGeometry(QRect(QPoint(kEdge, kHeaderBottom), QPoint(calendarRight, h - kCalendarBottomSpace)));

    const int okLeft = w - kEdge - m_okButton->width();
    // Buttons are centred 32 pixels above the bottom edge, with OK against the right margin and
    // Reset 12 pixels to its left. A 26-pixel-high button in the default popup sits at y 311.
    m_okButton->move(okLeft, h - kButtonCentreFromBottom - m_okButton->height() / 2);
    m_resetButton->move(okLeft - kButtonGap - m_resetButton->width(),
                        h - kButtonCentreFromBottom - m_resetButton->height() / 2);

    const int headerWidth = m_header->width();
    const int headerHeight = m_header->height();
    centreVertically(m_monthLabel, (headerWidth - m_monthLabel->width()) / 2, headerHeight);
    // The year buttons sit 12 pixels in from each header edge and the month buttons 50. The
    // right-hand ones are mirrored by subtracting each button's width.
    centreVertically(m_previousYear, kOuterNavigation, headerHeight);
    centreVertically(m_previousMonth, kInnerNavigation, headerHeight);
    centreVertically(m_nextYear, headerWidth - kOuterNavigation - m_nextYear->width(), headerHeight);
    centreVertically(m_nextMonth, headerWidth - kInnerNavigation - m_nextMonth->width(), headerHeight);
}

void QRangeCalendarDlg::paintEvent(QPaintEvent* event)
{
    QTKDialog::paintEvent(event);
    QPainter painter(this);
    painter.setPen(kLine);
    const QRect area = m_calendar->geometry();
    // Drawn after the base painting, so the separator one pixel below the calendar stays on top of
    // the background.
    painter.drawLine(area.left(), area.bottom() + 1, area.right(), area.bottom() + 1);
}
