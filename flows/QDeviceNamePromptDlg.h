#pragma once

#include "QDevicePromptDlg.h"

class QDevicePromptWgt;

// A prompt that waits for the user to fix a named device: the frame with
// every title button and a page that names the device in its title.
class QDeviceNamePromptDlg : public QDevicePromptDlg
{
    Q_OBJECT

public:
    QDeviceNamePromptDlg(QWidget* parent, QSize size);

    void setDeviceName(QString name);
    void retranslateUi() override;

protected:
    void setPromptPage(QDevicePromptWgt* page, QMargins inset);

private:
    QDevicePromptWgt* m_page = nullptr;
};
