#include "QScanDataEmptyWgt.h"

#include "QInitCtrlStyle.h"
#include "QTKProjectPath.h"

#include <QLabel>

QScanDataEmptyWgt::QScanDataEmptyWgt(QWidget* parent)
    : QTKWidget(parent)
    , m_icon(new QTKWidget(this))
    , m_text(new QLabel(this))
{
    setBackgrounColor(Qt::white);
    m_icon->setBackgroundImage(QTKProjectPath::getResourcePath() + "/image/MainWgt/Scan/icon_data_empty.png", false);
    QInitCtrlStyle::InitLabel(m_text, 13, false);
    retranslateUi();
}

void QScanDataEmptyWgt::retranslateUi()
{
    m_text->setText(tr("No data found."));
    m_text->adjustSize();
    resetControlLocation();
}

void QScanDataEmptyWgt::setWaiting(bool waiting)
{
    m_icon->setHidden(waiting);
    m_text->setHidden(waiting);
}

void QScanDataEmptyWgt::resetControlLocation()
{
    QTKWidget::resetControlLocation();
    const int left = (width() + 1) / 2 - (m_icon->width() + 1) / 2;
    const int top = (height() + 1) / 2 - (m_icon->height() + 1) / 2;
    m_icon->move(left, top);
    m_text->move((width() + 1) / 2 - (m_text->width() + 1) / 2, m_icon->geometry().bottom() + 1 + 20);
}
