#pragma once

#include "QTKWidget.h"

class QLabel;

// One side of a device pair: a connected phone, or a placeholder with a hint
// while no device is chosen.
class QDeviceConnectView : public QTKWidget
{
    Q_OBJECT

public:
    explicit QDeviceConnectView(QWidget* parent = nullptr);

    void setShowConnnect(bool connected);
    bool isShowingConnected() const;
    void retranslateUi();
    void resetControlLocation() override;

private:
    QTKWidget* m_connected;
    QTKWidget* m_unconnected;
    QLabel* m_hint;
};
