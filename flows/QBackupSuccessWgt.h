#pragma once

#include "QBaseTransferWgt.h"

class QTKBaseButton;

// The Back up function's page after a backup was made and read back: Restore,
// Export and Done lead on.
class QBackupSuccessWgt : public QBaseTransferWgt
{
    Q_OBJECT
public:
    explicit QBackupSuccessWgt(QWidget* parent = nullptr);

    void retranslateUi() override;
    void setShowDeviceName(QString source, QString target) override;
    void updateToChange() override;
    void resetControlLocation() override;

    QTKBaseButton* restoreButton() const { return m_btnRestore; }
    QTKBaseButton* exportButton() const { return m_btnExport; }
    QTKBaseButton* doneButton() const { return darkButton(); }

private:
    void updateTexts();

    QTKBaseButton* m_btnRestore;
    QTKBaseButton* m_btnExport;
};
