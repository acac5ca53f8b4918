#pragma once

#include "QPhasedProgressWgt.h"

// The Restore function's page while the restore runs.
class QRestoreProgressWgt : public QPhasedProgressWgt
{
    Q_OBJECT
public:
    explicit QRestoreProgressWgt(QWidget* parent = nullptr);

protected:
    QString titleText(const QString& app, const QString& device) const override;
    QString phaseTitle(bool second) const override;
};
