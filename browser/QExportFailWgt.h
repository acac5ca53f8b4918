#pragma once

#include "QBackupExportManager.h"
#include "QBaseTransferWgt.h"

// The Export function's page after an export failed, with why where the export
// knows it: Retry repeats it where that can help, Feedback writes to support.
class QExportFailWgt : public QBaseTransferWgt
{
    Q_OBJECT
public:
    explicit QExportFailWgt(QWidget* parent = nullptr);

    void retranslateUi() override;
    void updateToChange() override;
    // The reason the page gives, from the export that failed; fullFolder
    // names the folder whose disk was full for NoSpace.
    void setFailure(QBackupExportManager::Failure failure, const QString& fullFolder);

    QTKBaseButton* retryButton() const { return darkButton(); }
    QTKBaseButton* feedbackButton() const { return lightButton(); }

private:
    void updateTitle();
    QString issueText() const;
    bool retryCanHelp() const;

    QBackupExportManager::Failure m_failure = QBackupExportManager::NoFailure;
    QString m_fullFolder;
};
