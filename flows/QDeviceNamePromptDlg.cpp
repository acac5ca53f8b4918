/*
 * Keeps a typed pointer to the prompt page so the device name and translations reach it; until
 * setPromptPage runs, both calls do nothing.
 */
#include "QDeviceNamePromptDlg.h"

#include "QDevicePromptWgt.h"

QDeviceNamePromptDlg::QDeviceNamePromptDlg(QWidget* parent, QSize size)
    : QDevicePromptDlg(parent, size, CloseMinMax)
{
}

void QDeviceNamePromptDlg::setPromptPage(QDevicePromptWgt* page, QMargins inset)
{
    // Stored before setPage, because setPage lays the page out at once through the base.
    m_page = page;
    setPage(page, inset);
}

void QDeviceNamePromptDlg::setDeviceName(QString name)
{
    if (m_page)
        m_page->setDeviceName(name);
}

void QDeviceNamePromptDlg::retranslateUi()
{
    if (m_page)
        m_page->retranslateUi();
}
