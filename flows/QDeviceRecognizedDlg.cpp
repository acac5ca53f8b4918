/*
 * A fixed 936x528 frame with only a close button, holding the recognised-help page inset 8 pixels,
 * 30 at the top.
 */
#include "QDeviceRecognizedDlg.h"

#include "QDeviceRecognizedWgt.h"

QDeviceRecognizedDlg::QDeviceRecognizedDlg(QWidget* parent)
    : QDevicePromptDlg(parent, QSize(936, 528), CloseOnly)
    , m_page(new QDeviceRecognizedWgt(this))
{
    setPage(m_page, QMargins(8, 30, 8, 8));
}

void QDeviceRecognizedDlg::retranslateUi()
{
    // Forwards the language change to the page.
    m_page->retranslateUi();
}
