#pragma once

#include "QDeviceNamePromptDlg.h"

class QFindMyIphoneWgt;

// The Find My prompt: shown while Find My keeps a restore from going on.
class QFindMyIphoneDlg : public QDeviceNamePromptDlg
{
    Q_OBJECT

public:
    explicit QFindMyIphoneDlg(QWidget* parent = nullptr);

    QFindMyIphoneWgt* page() const { return m_page; }

private:
    QFindMyIphoneWgt* m_page = nullptr;
};
