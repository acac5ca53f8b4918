#pragma once

#include "QDevicePromptDlg.h"

class QDeviceRecognizedWgt;

// The help a start page opens when a connected device is not recognised.
class QDeviceRecognizedDlg : public QDevicePromptDlg
{
    Q_OBJECT

public:
    explicit QDeviceRecognizedDlg(QWidget* parent = nullptr);

    void retranslateUi() override;

    QDeviceRecognizedWgt* page() const { return m_page; }

private:
    QDeviceRecognizedWgt* m_page = nullptr;
};
