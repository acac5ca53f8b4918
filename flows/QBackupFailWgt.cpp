/*
 * Backup fail page: the retry-fail base with the backup-fail picture and the QGAInfoDelegate
 * handlers for Retry, Feedback, Back and Home.
 */
#include "QBackupFailWgt.h"

#include "QGAInfoDelegate.h"

QBackupFailWgt::QBackupFailWgt(QWidget* parent)
    : QRetryFailWgt(parent, QStringLiteral("/image/MainWgt/Backup/backup_fail.png"),
                    {&QGAInfoDelegate::OnBfBtnRetry, &QGAInfoDelegate::OnBfBtnFeedBack, &QGAInfoDelegate::OnBfBtnBack,
                     &QGAInfoDelegate::OnBfBtnHome})
{
    retranslateUi();
}

QString QBackupFailWgt::titleText(const QString& app) const
{
    // The app name fills the placeholder, e.g. "WhatsApp Data Backup Failed!".
    return tr("%1 Data Backup Failed!").arg(app);
}
