/*
 * Failure page of the transfer flow: Retry and Feedback forward to the base transfer page, and the
 * title names the current app and is rebuilt whenever the language or the app changes.
 */
#include "QTransferFailWgt.h"

#include "QAppNaming.h"
#include "QTKBaseButton.h"
#include "QTKProjectPath.h"

QTransferFailWgt::QTransferFailWgt(QWidget* parent)
    : QBaseTransferWgt(parent)
{
    setMainImage(QTKProjectPath::getResourcePath(QStringLiteral("/image/MainWgt/Transfer/transfer_fail.png")));
    backButton()->show();
    homeButton()->show();
    darkButton()->show();
    lightButton()->show();
    connect(darkButton(), &QTKBaseButton::clicked, this, &QBaseTransferWgt::emitRetry);
    connect(lightButton(), &QTKBaseButton::clicked, this, &QBaseTransferWgt::onLinkFeedBack);
    // The texts are set here so the page is complete before any retranslation from outside.
    retranslateUi();
}

void QTransferFailWgt::updateToChange()
{
    refreshTitle();
    resetControlLocation();
}

void QTransferFailWgt::retranslateUi()
{
    QBaseTransferWgt::retranslateUi();
    refreshTitle();
    lightButton()->setText(tr("Feedback"));
    darkButton()->setText(tr("Retry"));
    resetControlLocation();
}

void QTransferFailWgt::refreshTitle()
{
    setMainTitle(tr("%1 Data Transfer Failed!").arg(appTypeName(getAppType())));
}
