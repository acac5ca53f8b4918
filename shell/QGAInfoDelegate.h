/*
 * Declares the analytics delegate: a singleton reached through GADelegateObject, with one slot per
 * tracked action so buttons can connect to it directly.
 */
#pragma once

#include <QObject>
#include <QString>

// Gives every tracked user action its analytics event number. Pages connect
// their buttons to these slots or call them where the action happens.
class QGAInfoDelegate : public QObject
{
    Q_OBJECT
public:
    // Creates the delegate on first call; later calls return the same one until releaseGADelegate.
    static QGAInfoDelegate* GADelegateObject();
    static void releaseGADelegate();

    // Sends any event number and label directly, for actions without a slot of their own.
    void sendInfo(int number, const QString& label);

public slots:
    void OnBtnWhatsApp();
    void OnBtnWhatsAppBusiness();
    void OnBtnTransfer();
    void OnBtnBackup();
    void OnBtnRestore();
    void OnBtnExport();
    void OnPwLinkForget();
    void OnOwBtnBackup();
    void OnOwBtnContinue();
    void OnBsBtnRestore();
    void OnBsBtnExport();
    void OnBsBtnDone();
    void OnBsBtnHome();
    void OnBfBtnFeedBack();
    void OnBfBtnRetry();
    void OnBfBtnHome();
    void OnBfBtnBack();
    void OnListBtnView();
    void OnListBtnFolder();
    void OnListBtnDelete();
    void OnListBtnImport();
    void OnListBtnRefresh();
    void OnListBtnSetmac();
    void OnEsBtnFolder();
    void OnEsBtnDone();
    void OnEsBtnHome();
    void OnBtnUnrecognized();
    void OnBtnUninstalled();
    void OnAutoOpenFolder(bool on);
    void OnRfBtnDone();
    void OnRfBtnFeedBack();
    void OnRfBtnRetry();
    void OnRfBtnHome();
    void OnRfBtnBack();

private:
    // Private so the only instance comes from GADelegateObject.
    QGAInfoDelegate() = default;
};
