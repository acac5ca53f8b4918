#pragma once

#include "QPhasedProgressWgt.h"

// The Back up function's page while the device backup runs.
class QBackupProgressWgt : public QPhasedProgressWgt
{
    Q_OBJECT
public:
    explicit QBackupProgressWgt(QWidget* parent = nullptr);

protected:
    QString titleText(const QString& app, const QString& device) const override;
    QString phaseTitle(bool second) const override;
};
