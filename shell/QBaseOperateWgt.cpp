#include "QBaseOperateWgt.h"

#include "QTKBaseButton.h"
#include "QTKProjectPath.h"

QBaseOperateWgt::QBaseOperateWgt(QWidget* parent)
    : QTKWidget(parent), m_btnBack(new QTKBaseButton(this))
{
    setBackgrounColor(Qt::transparent);
    m_btnBack->setButtonImage(QTKProjectPath::getResourcePath("/image/MainWgt/btn_back.png"), true);
    m_btnBack->hide();
    connect(m_btnBack, &QPushButton::clicked, this, &QBaseOperateWgt::emitBack);
}

void QBaseOperateWgt::retranslateUi()
{
    m_btnBack->setToolTip(tr("Back"));
}

void QBaseOperateWgt::setBackEnable(bool enable)
{
    m_btnBack->setEnabled(enable);
}
