#pragma once

#include "QBaseTransferWgt.h"

// The Restore function's page after the app data reached the device; Done
// returns to the backup list.
class QRestoreSuccessWgt : public QBaseTransferWgt
{
    Q_OBJECT
public:
    explicit QRestoreSuccessWgt(QWidget* parent = nullptr);

    void retranslateUi() override;
    void setShowDeviceName(QString source, QString target) override;
    void updateToChange() override;

    QTKBaseButton* doneButton() const { return darkButton(); }

signals:
    void emitBtnDone();

private:
    void updateTexts();
};
