#pragma once

#include <QCalendarWidget>
#include <QColor>
#include <QDate>

class QHeaderView;

// A month calendar on which two clicks pick a range of days; every day cell
// is painted to show where it stands in the range.
class QRangeCalendar : public QCalendarWidget
{
    Q_OBJECT

public:
    enum DateType {
        OutsideSpan = 0,
        OtherDay = 1,
        InsideRange = 2,
        EndPoint = 3,
    };

    explicit QRangeCalendar(QWidget* parent = nullptr);

    void getSelectedRangeDate(QDate& from, QDate& to) const;
    // Selects a complete range inside the allowed span, which stays as it is;
    // ends outside the span are moved to its edges, an invalid one to the span's end.
    void setSelectedRangeDate(const QDate& from, const QDate& to);
    // True once a range has both its ends.
    bool isRangeComplete() const;
    DateType getDateType(const QDate& date) const;
    // The row of day names.
    QHeaderView* getHorizontalHeader() const;

public slots:
    // The allowed span, which also becomes the selected range.
    void setDateRange(const QDate& minimum, const QDate& maximum);
    void onClickedDate(const QDate& date);

protected:
    void paintCell(QPainter* painter, const QRect& rect, const QDate& date) const override;

private:
    bool m_complete = true;
    QDate m_from;
    QDate m_to;
    QColor m_cellBackground{255, 255, 255};
    QColor m_rangeBackground{237, 244, 255};
    QColor m_endBackground{39, 130, 225};
    QColor m_outsideText{170, 170, 170};
    QColor m_dayText{57, 57, 57};
    QColor m_endText{255, 255, 255};
};
