#pragma once

#include "QBaseTransferWgt.h"

// The Export function's page after an export failed: Retry repeats it,
// Feedback writes to support.
class QExportFailWgt : public QBaseTransferWgt
{
    Q_OBJECT
public:
    explicit QExportFailWgt(QWidget* parent = nullptr);

    void retranslateUi() override;
    void updateToChange() override;

    QTKBaseButton* retryButton() const { return darkButton(); }
    QTKBaseButton* feedbackButton() const { return lightButton(); }

private:
    void updateTitle();
};
