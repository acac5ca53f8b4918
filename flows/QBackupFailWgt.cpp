#include "QBackupFailWgt.h"

#include "QAppNaming.h"
#include "QGAInfoDelegate.h"
#include "QTKBaseButton.h"
#include "QTKProjectPath.h"

QBackupFailWgt::QBackupFailWgt(QWidget* parent)
    : QBaseTransferWgt(parent)
{
    setMainImage(QTKProjectPath::getResourcePath("/image/MainWgt/Backup/backup_fail.png"));
    darkButton()->show();
    lightButton()->show();
    homeButton()->show();
    backButton()->show();

    QGAInfoDelegate* analytics = QGAInfoDelegate::GADelegateObject();
    connect(darkButton(), &QTKBaseButton::clicked, this, &QBaseTransferWgt::emitRetry);
    connect(darkButton(), &QTKBaseButton::clicked, analytics, &QGAInfoDelegate::OnBfBtnRetry);
    connect(lightButton(), &QTKBaseButton::clicked, this, &QBaseTransferWgt::onLinkFeedBack);
    connect(lightButton(), &QTKBaseButton::clicked, analytics, &QGAInfoDelegate::OnBfBtnFeedBack);
    connect(backButton(), &QTKBaseButton::clicked, analytics, &QGAInfoDelegate::OnBfBtnBack);
    connect(homeButton(), &QTKBaseButton::clicked, analytics, &QGAInfoDelegate::OnBfBtnHome);
    retranslateUi();
}

void QBackupFailWgt::retranslateUi()
{
    QBaseTransferWgt::retranslateUi();
    updateTitle();
    darkButton()->setText(tr("Retry"));
    lightButton()->setText(tr("Feedback"));
    resetControlLocation();
}

void QBackupFailWgt::updateToChange()
{
    updateTitle();
}

void QBackupFailWgt::updateTitle()
{
    setMainTitle(tr("%1 Data Backup Failed!").arg(appTypeName(getAppType())));
}
