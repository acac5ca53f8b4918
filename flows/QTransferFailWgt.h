#pragma once

#include "QBaseTransferWgt.h"

// The end of a transfer that failed: Retry, Feedback, Back and home; the
// transfer flow sets the reason.
class QTransferFailWgt : public QBaseTransferWgt
{
    Q_OBJECT

public:
    explicit QTransferFailWgt(QWidget* parent = nullptr);

    void updateToChange() override;
    void retranslateUi() override;

private:
    void refreshTitle();
};
