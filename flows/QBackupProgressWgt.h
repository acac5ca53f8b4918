#pragma once

#include "QBaseProgressWgt.h"

// The Back up function's page while the device backup runs.
class QBackupProgressWgt : public QBaseProgressWgt
{
    Q_OBJECT
public:
    explicit QBackupProgressWgt(QWidget* parent = nullptr);

    void resetView() override;
    void retranslateUi() override;
    void setShowDeviceName(QString source, QString target) override;
    void updateToChange() override;

public slots:
    void setProgress(float percent) override;

private:
    void updateTitle();
    void updateProgressTitle();
};
