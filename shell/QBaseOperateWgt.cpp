/*
 * Gives each page a transparent body and a hidden Back button whose clicks are re-emitted as
 * emitBack. setBackEnable toggles the button, and retranslateUi sets its tooltip at construction
 * and on each call.
 */
#include "QBaseOperateWgt.h"

#include "QTKBaseButton.h"
#include "QTKProjectPath.h"

QBaseOperateWgt::QBaseOperateWgt(QWidget* parent)
    : QTKWidget(parent, DrawFixed)
{
    setBackgrounColor(Qt::transparent);
    m_btnBack = new QTKBaseButton(this);
    m_btnBack->setButtonImage(QTKProjectPath::getResourcePath(QStringLiteral("/image/MainWgt/btn_back.png")), true);
    m_btnBack->hide();
    connect(m_btnBack, &QTKBaseButton::clicked, this, &QBaseOperateWgt::emitBack);
    retranslateUi();
}

QBaseOperateWgt::~QBaseOperateWgt()
{
    delete m_btnBack;
}

void QBaseOperateWgt::updateToChange() {}

void QBaseOperateWgt::retranslateUi()
{
    m_btnBack->setToolTip(tr("Back"));
}

void QBaseOperateWgt::setBackEnable(bool enable)
{
    if (m_btnBack)
        m_btnBack->setEnabled(enable);
}
