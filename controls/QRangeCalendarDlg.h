#pragma once

#include "QDownWgt.h"

#include <QDate>

class QLabel;
class QRangeCalendar;
class QTKBaseButton;
class QTKWidget;

// The popup around the range calendar: a header with the month and four
// navigation buttons, the calendar, and "OK" and "Reset". It hides itself
// and says so when another window becomes active.
class QRangeCalendarDlg : public QDownWgt
{
    Q_OBJECT

public:
    explicit QRangeCalendarDlg(QWidget* parent = nullptr);

    // The allowed span, also the selected range; shows the month of from.
    void setRangeDate(const QDate& from, const QDate& to);
    // A range inside the allowed span, which stays; shows the month of from.
    void setSelectedRangeDate(const QDate& from, const QDate& to);
    void getSelectedRangeDate(QDate& from, QDate& to) const;
    QRangeCalendar* calendar() const;
    QString monthTitle() const;

    virtual void retranslateUi();
    void resetControlLocation() override;

signals:
    void emitRangeChange();
    void emitResetRange();

public slots:
    void onCurrentPageChange(int year, int month);
    void onBtnOk();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QTKBaseButton* navigationButton(const char* picture);

    QRangeCalendar* m_calendar = nullptr;
    QTKBaseButton* m_okButton = nullptr;
    QTKBaseButton* m_resetButton = nullptr;
    QTKWidget* m_header = nullptr;
    QLabel* m_monthLabel = nullptr;
    QTKBaseButton* m_previousYear = nullptr;
    QTKBaseButton* m_previousMonth = nullptr;
    QTKBaseButton* m_nextMonth = nullptr;
    QTKBaseButton* m_nextYear = nullptr;
};
