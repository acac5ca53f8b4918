#include "QDeviceTrustDlg.h"

#include "QDeviceTrustWgt.h"

QDeviceTrustDlg::QDeviceTrustDlg(QWidget* parent)
    : QDeviceNamePromptDlg(parent, QSize(796, 556))
    , m_page(new QDeviceTrustWgt(this))
{
    // An 8-pixel border on every side but the top, where the title buttons are.
    setPromptPage(m_page, QMargins(8, 30, 8, 8));
}
