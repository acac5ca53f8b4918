/*
 * Base of the flows. It owns the function bar, whose Home click is forwarded as emitBackToHome,
 * and it keeps the flow's pages in the order they were added. It asks the modal stop question and
 * keeps a guarded pointer to the box, so closeBackDlg can reject it. Most virtuals are empty
 * defaults for the flows.
 */
#include "QBaseFunctionStartWgt.h"

#include "QFunctionVBarWgt.h"
#include "QTKBaseButton.h"
#include "QTKMessageBoxEx.h"

#include <QMessageBox>

QBaseFunctionStartWgt::QBaseFunctionStartWgt(QWidget* parent)
    : QBaseOperateWgt(parent),
      m_vbar(new QFunctionVBarWgt(this))
{
    setBackgrounColor(Qt::transparent);
    connect(m_vbar, &QFunctionVBarWgt::emitClickBtnHome, this, &QBaseFunctionStartWgt::emitBackToHome);
}

void QBaseFunctionStartWgt::getOperateList(QList<QBaseOperateWgt*>& list) const
{
    list = m_operates;
}

void QBaseFunctionStartWgt::retranslateUi()
{
    if (m_vbar)
        m_vbar->retranslateUi();
}

void QBaseFunctionStartWgt::setDeviectListener(QDeviceListenerObject*) {}

bool QBaseFunctionStartWgt::isRunning()
{
    return true;
}

void QBaseFunctionStartWgt::setFileDatas(std::vector<IBaseChunk*>*) {}

void QBaseFunctionStartWgt::setBackupHistoryManager(QBackupHistoryManager*) {}

void QBaseFunctionStartWgt::setShowBackToHome(bool show)
{
    m_vbar->setBtnHomeHidden(!show);
}

bool QBaseFunctionStartWgt::showBackDlg()
{
    QTKMessageBoxEx box(this);
    box.setMessageIcon(QTKMessageBox::Help);
    box.setMessage(tr("The program is running. Are you sure you want to stop?"));
    box.setTitle(QString());
    box.showOKAndCancelButton();
    box.getButtonCancel()->setText(tr("No"));
    box.getButtonOK()->setText(tr("Yes"));
    // The QPointer clears itself once the box is destroyed on return, so a later closeBackDlg does
    // nothing.
    m_backDlg = &box;
    // Only OK counts as yes; Cancel, or a rejection from closeBackDlg, gives false.
    return box.exec() == QMessageBox::Ok;
}

void QBaseFunctionStartWgt::closeBackDlg()
{
    if (m_backDlg)
        m_backDlg->reject();
}

void QBaseFunctionStartWgt::StopOperate() {}
