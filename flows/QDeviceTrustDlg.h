#pragma once

#include "QDeviceNamePromptDlg.h"

class QDeviceTrustWgt;

// The trust prompt: shown while the device does not trust this computer.
class QDeviceTrustDlg : public QDeviceNamePromptDlg
{
    Q_OBJECT

public:
    explicit QDeviceTrustDlg(QWidget* parent = nullptr);

    QDeviceTrustWgt* page() const { return m_page; }

private:
    QDeviceTrustWgt* m_page = nullptr;
};
