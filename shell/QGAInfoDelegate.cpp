/*
 * Keeps one lazily made analytics delegate and turns each tracked action into a call to sendInfo
 * with a fixed event number and, for the auto-open setting, a label. sendInfo hands the pair to
 * the shared analytics manager and echoes it to the debug log.
 */
#include "QGAInfoDelegate.h"

#include "QTKGAManager.h"

#include <QCoreApplication>
#include <QDebug>

namespace {

QGAInfoDelegate* instance = nullptr;

} // namespace

QGAInfoDelegate* QGAInfoDelegate::GADelegateObject()
{
    if (!instance) {
        instance = new QGAInfoDelegate();
        // Registered with qAddPostRoutine on first creation only, so the delegate is deleted when
        // the application object is destroyed.
        qAddPostRoutine(&QGAInfoDelegate::releaseGADelegate);
    }
    return instance;
}

void QGAInfoDelegate::releaseGADelegate()
{
    delete instance;
    // Reset so a later GADelegateObject call makes a new delegate instead of returning the deleted
    // one; a second release deletes null.
    instance = nullptr;
}

// Empty labels are passed through unchanged by every event but 29.
void QGAInfoDelegate::sendInfo(int number, const QString& label)
{
    QTKGAManager::GAManager()->sendGAInfo(number, label);
    qDebug() << "QGAInfoDelegate::sendInfo" << number << label;
}

// The numbers are the keys of the event table file: never reuse one.
void QGAInfoDelegate::OnBtnWhatsApp() { sendInfo(1, QString()); }
void QGAInfoDelegate::OnBtnWhatsAppBusiness() { sendInfo(2, QString()); }
void QGAInfoDelegate::OnBtnTransfer() { sendInfo(3, QString()); }
void QGAInfoDelegate::OnBtnBackup() { sendInfo(4, QString()); }
void QGAInfoDelegate::OnBtnRestore() { sendInfo(5, QString()); }
void QGAInfoDelegate::OnBtnExport() { sendInfo(6, QString()); }
void QGAInfoDelegate::OnPwLinkForget() { sendInfo(7, QString()); }
void QGAInfoDelegate::OnOwBtnBackup() { sendInfo(8, QString()); }
void QGAInfoDelegate::OnOwBtnContinue() { sendInfo(9, QString()); }
void QGAInfoDelegate::OnBsBtnRestore() { sendInfo(10, QString()); }
void QGAInfoDelegate::OnBsBtnExport() { sendInfo(11, QString()); }
void QGAInfoDelegate::OnBsBtnDone() { sendInfo(12, QString()); }
void QGAInfoDelegate::OnBsBtnHome() { sendInfo(13, QString()); }
void QGAInfoDelegate::OnBfBtnFeedBack() { sendInfo(14, QString()); }
void QGAInfoDelegate::OnBfBtnRetry() { sendInfo(15, QString()); }
void QGAInfoDelegate::OnBfBtnHome() { sendInfo(16, QString()); }
void QGAInfoDelegate::OnBfBtnBack() { sendInfo(17, QString()); }
void QGAInfoDelegate::OnListBtnView() { sendInfo(18, QString()); }
void QGAInfoDelegate::OnListBtnFolder() { sendInfo(19, QString()); }
void QGAInfoDelegate::OnListBtnDelete() { sendInfo(20, QString()); }
void QGAInfoDelegate::OnListBtnImport() { sendInfo(21, QString()); }
void QGAInfoDelegate::OnListBtnRefresh() { sendInfo(22, QString()); }
void QGAInfoDelegate::OnListBtnSetmac() { sendInfo(23, QString()); }
void QGAInfoDelegate::OnEsBtnFolder() { sendInfo(24, QString()); }
void QGAInfoDelegate::OnEsBtnDone() { sendInfo(25, QString()); }
void QGAInfoDelegate::OnEsBtnHome() { sendInfo(26, QString()); }
void QGAInfoDelegate::OnBtnUnrecognized() { sendInfo(27, QString()); }
void QGAInfoDelegate::OnBtnUninstalled() { sendInfo(28, QString()); }
void QGAInfoDelegate::OnAutoOpenFolder(bool on)
{
    // Enabling sends Set_Folder_0 and disabling sends Set_Folder_1, both under event 29.
    sendInfo(29, on ? QStringLiteral("Set_Folder_0") : QStringLiteral("Set_Folder_1"));
}
// The numbers continue at 39 after 29; the values in between are not used here.
void QGAInfoDelegate::OnRfBtnDone() { sendInfo(39, QString()); }
void QGAInfoDelegate::OnRfBtnFeedBack() { sendInfo(40, QString()); }
void QGAInfoDelegate::OnRfBtnRetry() { sendInfo(41, QString()); }
void QGAInfoDelegate::OnRfBtnHome() { sendInfo(42, QString()); }
void QGAInfoDelegate::OnRfBtnBack() { sendInfo(43, QString()); }
