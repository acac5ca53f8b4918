#pragma once

#include "QBaseProgressWgt.h"

class QProgressStateWgt;

// The progress of a transfer: one percentage for the run, the backup of the
// source on 0..50 and the restore onto the destination on 50..100, with a
// marker for each step and the title of the step under way, derived from the
// percentage alone.
class QTransferProgressWgt : public QBaseProgressWgt
{
    Q_OBJECT

public:
    explicit QTransferProgressWgt(QWidget* parent = nullptr);

    void updateToChange() override;
    void retranslateUi() override;
    void setShowDeviceName(QString source, QString target) override;
    void resetControlLocation() override;
    void resetView() override;

    QProgressStateWgt* backupMarker() const { return m_backupMarker; }
    QProgressStateWgt* restoreMarker() const { return m_restoreMarker; }

public slots:
    void setProgress(float value) override;
    void setBackupChecking(bool checking) override;

private:
    void refreshAppTexts();
    void showStepTitle();

    QProgressStateWgt* m_backupMarker;
    QProgressStateWgt* m_restoreMarker;
};
