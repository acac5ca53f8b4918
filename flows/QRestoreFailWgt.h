#pragma once

#include "QRetryFailWgt.h"

// The Restore function's page after a restore or its decryption failed.
class QRestoreFailWgt : public QRetryFailWgt
{
    Q_OBJECT
public:
    explicit QRestoreFailWgt(QWidget* parent = nullptr);

    void retranslateUi() override;

protected:
    QString titleText(const QString& app) const override;
};
