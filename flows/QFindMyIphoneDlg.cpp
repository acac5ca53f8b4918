#include "QFindMyIphoneDlg.h"

#include "QFindMyIphoneWgt.h"

QFindMyIphoneDlg::QFindMyIphoneDlg(QWidget* parent)
    : QDeviceNamePromptDlg(parent, QSize(936, 526))
    , m_page(new QFindMyIphoneWgt(this))
{
    // The page reaches the right and bottom edges of the frame.
    setPromptPage(m_page, QMargins(8, 30, 0, 0));
}
