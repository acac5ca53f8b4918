/*
 * Shows the restore's success page with a single Done button; a click both emits emitBtnDone and
 * reports to analytics. The title and issue text are rebuilt from the app type and the device name
 * whenever the language, the device name or the app changes. Each rebuild is followed by a fresh
 * layout.
 */
#include "QRestoreSuccessWgt.h"

#include "QAppNaming.h"
#include "QGAInfoDelegate.h"
#include "QInitCtrlStyle.h"
#include "QRichTextName.h"
#include "QTKBaseButton.h"
#include "QTKProjectPath.h"

QRestoreSuccessWgt::QRestoreSuccessWgt(QWidget* parent)
    : QBaseTransferWgt(parent)
{
    setMainImage(QTKProjectPath::getResourcePath("/image/MainWgt/Transfer/transfer_success.png"));
    // Done grows with its text.
    darkButton()->setMinimumSize(0, 0);
    darkButton()->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    darkButton()->show();
    // Done is the only way off this page; the home and back buttons stay hidden.
    homeButton()->hide();
    backButton()->hide();
    connect(darkButton(), &QTKBaseButton::clicked, this, &QRestoreSuccessWgt::emitBtnDone);
    connect(darkButton(), &QTKBaseButton::clicked, QGAInfoDelegate::GADelegateObject(), &QGAInfoDelegate::OnRfBtnDone);
    retranslateUi();
}

void QRestoreSuccessWgt::retranslateUi()
{
    QBaseTransferWgt::retranslateUi();
    updateTexts();
    QInitCtrlStyle::InitButtonWidth(darkButton(), tr("Done"), 170, 8);
    resetControlLocation();
}

void QRestoreSuccessWgt::setShowDeviceName(QString source, QString /*target*/)
{
    // The target is dropped: a restore names only the device it wrote to, which the issue text
    // shows accented.
    QBaseTransferWgt::setShowDeviceName(source, QString());
    updateTexts();
    resetControlLocation();
}

void QRestoreSuccessWgt::updateToChange()
{
    updateTexts();
    resetControlLocation();
}

void QRestoreSuccessWgt::updateTexts()
{
    const QString app = appTypeName(getAppType());
    setMainTitle(tr("%1 Data Restore Succeed!").arg(app));
    // The device name goes into %1 and the app's name into %2, in the order the sentence uses.
    setMainIssues(tr("%1 will restart and you will see the %2 data.")
                      .arg(QRichTextName::accent(sourceDeviceName()), app));
}
