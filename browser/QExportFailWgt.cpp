/*
 * The Export function's failure page: a title naming the app type, an issue text picked from the
 * export's failure kind, and Feedback and Retry buttons. setFailure stores the failure and the
 * full folder, then redraws every text through retranslateUi, which a language change also runs.
 * Retry is shown only for failures that a repeat could get past.
 */
#include "QExportFailWgt.h"

#include "QAppNaming.h"
#include "QAppDamageText.h"
#include "QAppVersionText.h"
#include "QNoSpaceText.h"
#include "QTKBaseButton.h"
#include "QTKProjectPath.h"

QExportFailWgt::QExportFailWgt(QWidget* parent)
    : QBaseTransferWgt(parent)
{
    setMainImage(QTKProjectPath::getResourcePath("/image/MainWgt/Backup/backup_fail.png"));
    backButton()->show();
    homeButton()->show();
    darkButton()->show();
    lightButton()->show();
    // Feedback is the light button and Retry the dark one; a Retry click is passed on as the
    // emitRetry signal, so the page's owner decides what repeating means.
    connect(lightButton(), &QTKBaseButton::clicked, this, &QBaseTransferWgt::onLinkFeedBack);
    connect(darkButton(), &QTKBaseButton::clicked, this, &QBaseTransferWgt::emitRetry);
    retranslateUi();
}

void QExportFailWgt::retranslateUi()
{
    QBaseTransferWgt::retranslateUi();
    updateTitle();
    setMainIssues(issueText());
    lightButton()->setText(tr("Feedback"));
    darkButton()->setText(tr("Retry"));
    // Recomputed on each redraw, so the button follows the failure that setFailure last stored.
    darkButton()->setVisible(retryCanHelp());
    resetControlLocation();
}

// A retry reads the same backup again: one that does not open stays so.
bool QExportFailWgt::retryCanHelp() const
{
    return m_failure != QBackupExportManager::BackupDamaged && m_failure != QBackupExportManager::AppDataDamaged
        && m_failure != QBackupExportManager::AppVersionUnknown;
}

// Only the title depends on the app type, so a change of app redraws just that.
void QExportFailWgt::updateToChange() { updateTitle(); }

void QExportFailWgt::updateTitle()
{
    setMainTitle(tr("%1 Data Export Failed!").arg(appTypeName(getAppType())));
}

void QExportFailWgt::setFailure(QBackupExportManager::Failure failure, const QString& fullFolder)
{
    m_failure = failure;
    m_fullFolder = fullFolder;
    // Without this redraw the title, issue text and Retry button would still show the previous
    // failure.
    retranslateUi();
}

QString QExportFailWgt::issueText() const
{
    switch (m_failure) {
    case QBackupExportManager::NoSpace:
        return QNoSpaceText::issue(m_fullFolder);
    case QBackupExportManager::BackupMissing:
        return tr("The backup could not be found. It may have been moved or deleted.");
    case QBackupExportManager::WriteFailed:
        return tr("The export could not be written to the chosen folder. Choose another folder and try again.");
    case QBackupExportManager::BackupDamaged:
        return tr("The backup could not be opened.");
    case QBackupExportManager::AppDataDamaged:
        return QAppDamageText::issue(appTypeName(getAppType()));
    case QBackupExportManager::AppVersionUnknown:
        return QAppVersionText::issue(appTypeName(getAppType()));
    case QBackupExportManager::FilesNotCopied:
        return tr("Some files of the backup could not be copied. They are marked in the exported pages.");
    // NoFailure leaves the switch and gets the generic advice below.
    case QBackupExportManager::NoFailure:
        break;
    }
    return tr("Please re-plug the device and try again, or give us your feedback.");
}
