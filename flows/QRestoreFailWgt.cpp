/*
 * Sets up the shared retry-or-feedback failure page for restores: the failure picture, the four
 * analytics handlers for its retry, feedback, back and home buttons, the restore title and a
 * general issue text.
 */
#include "QRestoreFailWgt.h"

#include "QGAInfoDelegate.h"

QRestoreFailWgt::QRestoreFailWgt(QWidget* parent)
    : QRetryFailWgt(parent, QStringLiteral("/image/MainWgt/Transfer/transfer_fail.png"),
                    {&QGAInfoDelegate::OnRfBtnRetry, &QGAInfoDelegate::OnRfBtnFeedBack, &QGAInfoDelegate::OnRfBtnBack,
                     &QGAInfoDelegate::OnRfBtnHome})
{
    // Called here so the page has its texts before any language change.
    retranslateUi();
}

void QRestoreFailWgt::retranslateUi()
{
    QRetryFailWgt::retranslateUi();
    // The general words; the flow puts its run's own reason in their place.
    setMainIssues(tr("Please re-plug the device and try again, or give us your feedback."));
    resetControlLocation();
}

QString QRestoreFailWgt::titleText(const QString& app) const
{
    // The app's name goes into the title, for example "Photos Data Restore Failed!".
    return tr("%1 Data Restore Failed!").arg(app);
}
