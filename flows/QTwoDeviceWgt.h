#pragma once

#include "QTKWidget.h"

#include <QFlags>

class QDeviceConnectView;
class QTKBaseButton;

// The two sides of a transfer: source on the left, destination on the right,
// a connection mark beside each and Swap between them.
class QTwoDeviceWgt : public QTKWidget
{
    Q_OBJECT

public:
    enum TwoDeviceState { SourceChosen = 2, TargetChosen = 4 };
    Q_DECLARE_FLAGS(TwoDeviceStates, TwoDeviceState)

    explicit QTwoDeviceWgt(QWidget* parent = nullptr);

    void retranslateUi();
    void resetControlLocation() override;

    QTKBaseButton* swapButton() const { return m_swap; }
    QDeviceConnectView* sourceView() const { return m_leftView; }
    QDeviceConnectView* targetView() const { return m_rightView; }

signals:
    void emitBtnSwap();

public slots:
    void showDeviceState(QTwoDeviceWgt::TwoDeviceStates flags);

private:
    QTKWidget* m_leftConnected;
    QTKWidget* m_rightConnected;
    QTKWidget* m_leftUnconnected;
    QTKWidget* m_rightUnconnected;
    QTKBaseButton* m_swap;
    QDeviceConnectView* m_leftView;
    QDeviceConnectView* m_rightView;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(QTwoDeviceWgt::TwoDeviceStates)
