#pragma once

#include "QBasePreviewToolWgt.h"

#include <QDate>
#include <QImage>
#include <QStringList>

class QLabel;
class QRangeCalendarDlg;
class QTKBaseButton;
class QWhatsappMessageNode;

// The message viewer's bar over the chat: the chosen chat's avatar, name and
// number, a date-range button with its calendar popup, and the check box
// that goes with the date filter. The search of the base stays hidden.
class QMessageToolWgt : public QBasePreviewToolWgt
{
    Q_OBJECT

public:
    explicit QMessageToolWgt(QWidget* parent = nullptr);

    void retranslateUi() override;
    void showCheckBox(bool show) override;
    void resetControlLocation() override;
    void scanningSet() override;
    void scanFinishedSet() override;
    void showDataEmptyView(bool empty) override;
    bool isCheckFilter() override;

    bool isFilterByDate() const { return m_filterByDate; }
    void setIsFilterByDate(bool on);
    // Milliseconds since the epoch, taken as local days: the chat's whole span,
    // which is also the selection until the user picks another.
    void setDateRange(const long long& from, const long long& to);
    // Null clears the header.
    void setSelectNode(QWhatsappMessageNode* node);
    Qt::CheckState getDateCheckState() const;
    void setDateCheckState(Qt::CheckState state);

    QTKBaseButton* rangeButton() const { return m_rangeButton; }
    QTKCheckBox* dateCheckBox() const { return m_dateCheck; }
    QRangeCalendarDlg* calendar() const { return m_calendar; }
    QLabel* nameLabel() const { return m_nameLabel; }
    QLabel* numberLabel() const { return m_numberLabel; }
    QLabel* starredLabel() const { return m_starredLabel; }
    QTKWidget* avatarPanel() const { return m_avatarPanel; }
    const QImage& avatar() const { return m_avatar; }

signals:
    // From the first millisecond of the first day to the last of the last day.
    void emitRangeChange(long long from, long long to);
    void emitDateClicked(bool checked);

public slots:
    void onClickDateCheck(bool checked);
    void onBtnRange();
    void onRangeChange();
    void onRangeReset();
    virtual void resetCalendarDlg();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refreshEditDate(bool filterOn);
    void setRangeButtonWidth(int width);
    // Empties the header: no name, number, star or avatar; the button reads "Date".
    void clearChatHeader();
    void showChat(QWhatsappMessageNode* node);
    // The first of paths that reads is the avatar.
    void setAvatar(const QStringList& paths);
    void showAvatar();
    int chatTextWidth() const;

    QTKBaseButton* m_rangeButton;
    QTKCheckBox* m_dateCheck;
    bool m_filterByDate = false;
    QDate m_fullFrom;
    QDate m_fullTo;
    QDate m_selectedFrom;
    QDate m_selectedTo;
    QStringList m_avatarPaths;
    QImage m_avatar;
    QTKWidget* m_avatarPanel;
    QLabel* m_nameLabel;
    QLabel* m_numberLabel;
    QLabel* m_starredLabel;
    QWhatsappMessageNode* m_selectedChat = nullptr;
    QRangeCalendarDlg* m_calendar;
};
