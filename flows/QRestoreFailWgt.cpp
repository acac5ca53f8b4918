#include "QRestoreFailWgt.h"

#include "QGAInfoDelegate.h"

QRestoreFailWgt::QRestoreFailWgt(QWidget* parent)
    : QRetryFailWgt(parent, QStringLiteral("/image/MainWgt/Transfer/transfer_fail.png"),
                    {&QGAInfoDelegate::OnRfBtnRetry, &QGAInfoDelegate::OnRfBtnFeedBack, &QGAInfoDelegate::OnRfBtnBack,
                     &QGAInfoDelegate::OnRfBtnHome})
{
    retranslateUi();
}

void QRestoreFailWgt::retranslateUi()
{
    QRetryFailWgt::retranslateUi();
    // A failed decryption and a failed device restore read alike.
    setMainIssues(tr("Please re-plug the device and try again, or give us your feedback."));
    resetControlLocation();
}

QString QRestoreFailWgt::titleText(const QString& app) const
{
    return tr("%1 Data Restore Failed!").arg(app);
}
