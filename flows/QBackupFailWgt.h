#pragma once

#include "QRetryFailWgt.h"

// The Back up function's page after a backup failed; the flow sets the issue
// text that says why.
class QBackupFailWgt : public QRetryFailWgt
{
    Q_OBJECT
public:
    explicit QBackupFailWgt(QWidget* parent = nullptr);

protected:
    QString titleText(const QString& app) const override;
};
