#include "QExportFailWgt.h"

#include "QAppNaming.h"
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
    connect(lightButton(), &QTKBaseButton::clicked, this, &QBaseTransferWgt::onLinkFeedBack);
    connect(darkButton(), &QTKBaseButton::clicked, this, &QBaseTransferWgt::emitRetry);
    retranslateUi();
}

void QExportFailWgt::retranslateUi()
{
    QBaseTransferWgt::retranslateUi();
    updateTitle();
    setMainIssues(tr("Please re-plug the device and try again, or give us your feedback."));
    lightButton()->setText(tr("Feedback"));
    darkButton()->setText(tr("Retry"));
    resetControlLocation();
}

void QExportFailWgt::updateToChange() { updateTitle(); }

void QExportFailWgt::updateTitle()
{
    setMainTitle(tr("%1 Data Export Failed!").arg(appTypeName(getAppType())));
}
