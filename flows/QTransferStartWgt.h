/*
 * Hosts the Transfer function's pages: the start page that picks the device pair, and the
 * progress, success and fail pages, each reachable through its accessor. showTransferSate takes a
 * TransferState, the slots let signals switch pages, go back or retry, and transferState reports
 * the current value. It plugs into its base through the overridden layout, translation,
 * device-listener, isRunning and StopOperate hooks.
 */
#pragma once

#include "QBaseFunctionStartWgt.h"

class QTransferFailWgt;
class QTransferInitWgt;
class QTransferProgressWgt;
class QTransferSuccessWgt;

// The Transfer function: its start page with the device pair, then progress,
// success or failure, one at a time by the page state.
class QTransferStartWgt : public QBaseFunctionStartWgt
{
    Q_OBJECT

public:
    enum TransferState { TransferStart = 1, TransferProgress = 2, TransferSuccess = 3, TransferFail = 4 };

    explicit QTransferStartWgt(QWidget* parent = nullptr);

    void resetControlLocation() override;
    void retranslateUi() override;
    void setDeviectListener(QDeviceListenerObject* listener) override;
    bool isRunning() override;
    void StopOperate() override;

    void showTransferSate(TransferState state);
    int transferState() const { return m_state; }

    QTransferInitWgt* startPage() const { return m_startPage; }
    QTransferFailWgt* failPage() const { return m_failPage; }
    QTransferProgressWgt* progressPage() const { return m_progressPage; }
    QTransferSuccessWgt* successPage() const { return m_successPage; }

public slots:
    void showTransferProgress();
    void showTransferSuccess();
    void showTransferFail();
    void showTransferStart();
    void onBtnBack();
    void onBtnRetry();

private:
    void refreshFailIssue();

    // Starts at 0, which matches no TransferState value, as the enum counts from 1.
    int m_state = 0;
    QTransferInitWgt* m_startPage;
    QTransferFailWgt* m_failPage;
    QTransferProgressWgt* m_progressPage;
    QTransferSuccessWgt* m_successPage;
};
