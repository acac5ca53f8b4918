#pragma once

#include "QBaseTransferWgt.h"

class QGAInfoDelegate;

// The page after a device job failed: Retry, Feedback, Back and home, each
// also reported to analytics. The pages give the title and the issue.
class QRetryFailWgt : public QBaseTransferWgt
{
    Q_OBJECT
public:
    void retranslateUi() override;
    void updateToChange() override;

    // Retry only where a second run can go otherwise (a device back, space freed).
    void setRetryOffered(bool offered);

    QTKBaseButton* retryButton() const { return darkButton(); }
    QTKBaseButton* feedbackButton() const { return lightButton(); }
    using QBaseTransferWgt::homeButton;

protected:
    using AnalyticsSlot = void (QGAInfoDelegate::*)();
    struct Analytics
    {
        AnalyticsSlot retry;
        AnalyticsSlot feedback;
        AnalyticsSlot back;
        AnalyticsSlot home;
    };
    QRetryFailWgt(QWidget* parent, const QString& picture, const Analytics& analytics);

    virtual QString titleText(const QString& app) const = 0;

private:
    void updateTitle();
};
