/*
 * A QCalendarWidget whose selection is a range held in m_from, m_to and m_complete. Clicks go
 * through onClickedDate, which moves the ends and repaints the cells. paintCell then asks
 * getDateType where each day stands and picks its colours from that. setDateRange and
 * setSelectedRangeDate replace the range directly.
 */
#include "QRangeCalendar.h"

#include <QHeaderView>
#include <QPainter>
#include <QTextCharFormat>

namespace {
const char* const kDesignFamily = "helvetica neue";
const QColor kHeaderLine(220, 220, 220);
constexpr int kHeaderLineY = 30;
constexpr int kDayPixelSize = 12;
}

// The range starts as the whole allowed span and counts as complete.
QRangeCalendar::QRangeCalendar(QWidget* parent)
    : QCalendarWidget(parent)
    , m_from(minimumDate())
    , m_to(maximumDate())
{
    setDateEditEnabled(false);
    setNavigationBarVisible(false);
    setVerticalHeaderFormat(NoVerticalHeader);
    setHorizontalHeaderFormat(SingleLetterDayNames);
    setFirstDayOfWeek(Qt::Sunday);
    // The letters over the columns read like the dates under them.
    QFont letters(QString::fromLatin1(kDesignFamily));
    letters.setPixelSize(kDayPixelSize);
    letters.setWeight(QFont::Normal);
    QTextCharFormat weekday;
    weekday.setFont(letters);
    weekday.setForeground(m_dayText);
    weekday.setBackground(Qt::white);
    for (int day = Qt::Monday; day <= Qt::Sunday; ++day)
        setWeekdayTextFormat(Qt::DayOfWeek(day), weekday);
    setStyleSheet(QStringLiteral("QCalendarWidget QAbstractItemView {    font-size: 9px;}"));
    connect(this, &QCalendarWidget::clicked, this, &QRangeCalendar::onClickedDate);
}

void QRangeCalendar::setDateRange(const QDate& minimum, const QDate& maximum)
{
    QCalendarWidget::setDateRange(minimum, maximum);
    m_from = minimum;
    m_to = maximum;
    updateCells();
}

void QRangeCalendar::getSelectedRangeDate(QDate& from, QDate& to) const
{
    from = m_from;
    to = m_to;
}

void QRangeCalendar::setSelectedRangeDate(const QDate& from, const QDate& to)
{
    // Invalid ends fall back to the span's edges and reversed ends are swapped, so the stored
    // range is ordered and inside the span.
    const QDate first = from.isValid() ? qBound(minimumDate(), from, maximumDate()) : minimumDate();
    const QDate last = to.isValid() ? qBound(minimumDate(), to, maximumDate()) : maximumDate();
    m_from = qMin(first, last);
    m_to = qMax(first, last);
    m_complete = true;
    updateCells();
}

bool QRangeCalendar::isRangeComplete() const
{
    return m_complete;
}

QRangeCalendar::DateType QRangeCalendar::getDateType(const QDate& date) const
{
    // Checked in this order: the two ends first, then days strictly between them, then the rest of
    // the allowed span.
    if (date == m_from || date == m_to)
        return EndPoint;
    if (date > m_from && date < m_to)
        return InsideRange;
    if (date >= minimumDate() && date <= maximumDate())
        return OtherDay;
    return OutsideSpan;
}

QHeaderView* QRangeCalendar::getHorizontalHeader() const
{
    const QList<QHeaderView*> headers = findChildren<QHeaderView*>();
    for (QHeaderView* header : headers)
        if (header->orientation() == Qt::Horizontal)
            return header;
    return nullptr;
}

void QRangeCalendar::onClickedDate(const QDate& date)
{
    if (date > maximumDate() || date < minimumDate())
        return;
    // A complete range grows when the click lies after its end. Any other click starts a new
    // range, whose old end stays until the second click. Example: with days 3 to 10 complete, 15
    // gives 3 to 15; then 5 gives 5 to 15, incomplete; then 8 gives 5 to 8, complete.
    if (m_complete) {
        if (date > m_to) {
            m_to = date;
        } else {
            m_from = date;
            m_complete = false;
        }
    } else if (date >= m_from) {
        m_to = date;
        m_complete = true;
    } else {
        m_from = date;
    }
    updateCells();
}

void QRangeCalendar::paintCell(QPainter* painter, const QRect& rect, const QDate& date) const
{
    painter->save();
    painter->setPen(kHeaderLine);
    // Drawn at a fixed height on every cell paint, in the painter's coordinates.
    painter->drawLine(0, kHeaderLineY, width(), kHeaderLineY);

    QColor background = m_cellBackground;
    QColor text = m_dayText;
    switch (getDateType(date)) {
    case EndPoint:
        background = m_endBackground;
        text = m_endText;
        break;
    case InsideRange:
        background = m_rangeBackground;
        break;
    case OtherDay:
        break;
    case OutsideSpan:
        text = m_outsideText;
        break;
    }
    // The leading and trailing days of the neighbouring months are greyed.
    const bool shownMonth = date.month() == monthShown() && date.year() == yearShown();
    // Only days still in the plain text colour are greyed, so ends and out-of-span days keep their
    // own colours.
    if (!shownMonth && text == m_dayText)
        text = m_outsideText;
    painter->fillRect(rect, background);
    QFont font = painter->font();
    font.setFamily(QString::fromLatin1(kDesignFamily));
    font.setPixelSize(kDayPixelSize);
    painter->setFont(font);
    painter->setPen(text);
    painter->drawText(rect, Qt::AlignCenter, QString::number(date.day()));
    // Restoring the saved state keeps this cell's pen and font from carrying over to the next
    // cell.
    painter->restore();
}
