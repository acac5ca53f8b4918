/*
 * Builds the success page of a transfer on the shared transfer page: a fixed image, one Done
 * button that asks to go back to the start, and a title and message naming the app type and both
 * devices. Each of the three entry points rebuilds both texts and then lays the page out again, as
 * their lengths change.
 */
#include "QTransferSuccessWgt.h"

#include "QAppNaming.h"
#include "QRichTextName.h"
#include "QTKBaseButton.h"
#include "QTKProjectPath.h"

QTransferSuccessWgt::QTransferSuccessWgt(QWidget* parent)
    : QBaseTransferWgt(parent)
{
    setMainImage(QTKProjectPath::getResourcePath(QStringLiteral("/image/MainWgt/Transfer/transfer_success.png")));
    backButton()->hide();
    homeButton()->hide();
    lightButton()->hide();
    darkButton()->show();
    connect(darkButton(), &QTKBaseButton::clicked, this, &QBaseTransferWgt::emitBackToStart);
    retranslateUi();
}

void QTransferSuccessWgt::updateToChange()
{
    refreshTexts();
    resetControlLocation();
}

void QTransferSuccessWgt::retranslateUi()
{
    // refreshTexts comes after the base call, so the title and message set here are the ones left
    // on the page.
    QBaseTransferWgt::retranslateUi();
    refreshTexts();
    darkButton()->setText(tr("Done"));
    resetControlLocation();
}

void QTransferSuccessWgt::setShowDeviceName(QString source, QString target)
{
    QBaseTransferWgt::setShowDeviceName(source, target);
    refreshTexts();
    resetControlLocation();
}

void QTransferSuccessWgt::refreshTexts()
{
    const QString app = appTypeName(getAppType());
    setMainTitle(tr("%1 Data Transfer Succeed!").arg(app));
    // The app name is HTML-escaped only in the message, which also carries the accented device
    // names; the title takes it as it is.
    setMainIssues(tr("%1 data has been successfully transferred from %2 to %3.")
                      .arg(app.toHtmlEscaped(), QRichTextName::accent(sourceDeviceName()),
                           QRichTextName::accent(targetDeviceName())));
}
