/*
 * Builds a fixed-size dialog frame with a close button wired to close it, plus minimise and
 * maximise buttons when asked for. The frame holds one page inset by margins. setPage stores the
 * page and lays it out at once, and every later layout sets the page to the dialog rect minus that
 * inset.
 */
#include "QDevicePromptDlg.h"

#include "QInitCtrlStyle.h"
#include "QTKBaseButton.h"
#include "QTKProjectPath.h"

QDevicePromptDlg::QDevicePromptDlg(QWidget* parent, QSize size, TitleButtons buttons)
    : QTKStandardDialog(parent)
{
    QInitCtrlStyle::InitBg2(this);
    addCloseBtn(QTKProjectPath::getResourcePath(QStringLiteral("/image/btn_close.png")), true);
    connect(closeButton(), &QTKBaseButton::clicked, this, &QDialog::close);
    if (buttons == CloseMinMax) {
        addMinBtn(QTKProjectPath::getResourcePath(QStringLiteral("/image/btn_min.png")), true);
        addMaxBtn(QTKProjectPath::getResourcePath(QStringLiteral("/image/btn_max.png")), true);
    }
    setFixedSize(size);
}

void QDevicePromptDlg::setPage(QWidget* page, QMargins inset)
{
    m_page = page;
    m_pageInset = inset;
    resetControlLocation();
}

void QDevicePromptDlg::resetControlLocation()
{
    QTKStandardDialog::resetControlLocation();
    // A 936x528 dialog with margins (8,30,8,8) gives the page 920x490 at (8,30); with no page set,
    // only the base layout runs.
    if (m_page)
        m_page->setGeometry(rect().marginsRemoved(m_pageInset));
}
