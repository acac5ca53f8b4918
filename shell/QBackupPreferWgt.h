#pragma once

#include "QPathPreferWgt.h"

// The Backup preference page: where backups of devices are written.
class QBackupPreferWgt : public QPathPreferWgt
{
    Q_OBJECT

public:
    explicit QBackupPreferWgt(QWidget* parent = nullptr);

    QString getTagName() const override;
    int getWgtHeight() const override;

protected:
    QString* storedPath() const override;
    QString defaultPath() const override;
    QString pathLabelText() const override;
};
