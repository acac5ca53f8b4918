/*
 * Base for failure pages whose subclass supplies the image, the title wording through titleText
 * and four analytics slots. Retry and Feedback act through the base transfer page, and each button
 * click is also forwarded to its analytics slot. The title names the current app and is rebuilt on
 * retranslation and on an app change, never in this constructor.
 */
#include "QRetryFailWgt.h"

#include "QAppNaming.h"
#include "QGAInfoDelegate.h"
#include "QTKBaseButton.h"
#include "QTKProjectPath.h"

QRetryFailWgt::QRetryFailWgt(QWidget* parent, const QString& picture, const Analytics& analytics)
    : QBaseTransferWgt(parent)
{
    setMainImage(QTKProjectPath::getResourcePath(picture));
    darkButton()->show();
    lightButton()->show();
    homeButton()->show();
    backButton()->show();

    QGAInfoDelegate* delegate = QGAInfoDelegate::GADelegateObject();
    // Retry and Feedback each get two connections, the action and the analytics report; Back and
    // home only report here.
    connect(darkButton(), &QTKBaseButton::clicked, this, &QBaseTransferWgt::emitRetry);
    connect(darkButton(), &QTKBaseButton::clicked, delegate, analytics.retry);
    connect(lightButton(), &QTKBaseButton::clicked, this, &QBaseTransferWgt::onLinkFeedBack);
    connect(lightButton(), &QTKBaseButton::clicked, delegate, analytics.feedback);
    connect(backButton(), &QTKBaseButton::clicked, delegate, analytics.back);
    connect(homeButton(), &QTKBaseButton::clicked, delegate, analytics.home);
}

void QRetryFailWgt::retranslateUi()
{
    QBaseTransferWgt::retranslateUi();
    updateTitle();
    darkButton()->setText(tr("Retry"));
    lightButton()->setText(tr("Feedback"));
    resetControlLocation();
}

// Hiding Retry changes the button row, so the controls are laid out again.
void QRetryFailWgt::setRetryOffered(bool offered)
{
    darkButton()->setVisible(offered);
    resetControlLocation();
}

void QRetryFailWgt::updateToChange()
{
    updateTitle();
}

void QRetryFailWgt::updateTitle()
{
    setMainTitle(titleText(appTypeName(getAppType())));
}
