#pragma once

#include "QBaseTransferWgt.h"

// The Back up function's page after a backup failed; the flow sets the issue
// text that says why.
class QBackupFailWgt : public QBaseTransferWgt
{
    Q_OBJECT
public:
    explicit QBackupFailWgt(QWidget* parent = nullptr);

    void retranslateUi() override;
    void updateToChange() override;

    QTKBaseButton* retryButton() const { return darkButton(); }
    QTKBaseButton* feedbackButton() const { return lightButton(); }
    using QBaseTransferWgt::homeButton;

private:
    void updateTitle();
};
