#pragma once

#include "QBaseTransferWgt.h"

// The end of a transfer that worked: names both devices; "Done" returns to the start page.
class QTransferSuccessWgt : public QBaseTransferWgt
{
    Q_OBJECT

public:
    explicit QTransferSuccessWgt(QWidget* parent = nullptr);

    void updateToChange() override;
    void retranslateUi() override;
    void setShowDeviceName(QString source, QString target) override;

private:
    void refreshTexts();
};
