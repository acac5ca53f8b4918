#pragma once

#include "QBaseOperateWgt.h"

#include <QList>
#include <QPointer>
#include <vector>

class IBaseChunk;
class QBackupHistoryManager;
class QDeviceListenerObject;
class QFunctionVBarWgt;
class QTKMessageBoxEx;

// The base of the four flow widgets: the function bar and the flow's pages,
// of which the flow shows one at a time by its page state.
class QBaseFunctionStartWgt : public QBaseOperateWgt
{
    Q_OBJECT

public:
    explicit QBaseFunctionStartWgt(QWidget* parent = nullptr);

    void getOperateList(QList<QBaseOperateWgt*>& list) const;
    QFunctionVBarWgt* getVBarWgt() const { return m_vbar; }

    virtual void retranslateUi();
    virtual void setDeviectListener(QDeviceListenerObject* listener);
    virtual bool isRunning();
    virtual void setFileDatas(std::vector<IBaseChunk*>* datas);
    virtual void setBackupHistoryManager(QBackupHistoryManager* manager);
    virtual void setShowBackToHome(bool show);

signals:
    void emitBackToHome();
    void emitJumpToBackup();
    void emitJumpToRestore();
    void emitJumpToExport();

public slots:
    // Asks whether a running operation may be stopped; true for Yes.
    bool showBackDlg();
    // A run that ended while the question was open takes it away: its answer is no answer.
    void closeBackDlg();
    virtual void StopOperate();

protected:
    void appendOperate(QBaseOperateWgt* page) { m_operates.append(page); }
    const QList<QBaseOperateWgt*>& operates() const { return m_operates; }

private:
    QFunctionVBarWgt* m_vbar;
    QList<QBaseOperateWgt*> m_operates;
    QPointer<QTKMessageBoxEx> m_backDlg;
};
