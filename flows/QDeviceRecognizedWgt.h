#pragma once

#include "QBaseOperateWgt.h"

#include <QList>

class QBaseDeviceStepWgt;
class QOperateWgt;

// Help for a connected device that is not recognised: four illustrated tips
// under a title. It only informs.
class QDeviceRecognizedWgt : public QBaseOperateWgt
{
    Q_OBJECT

public:
    explicit QDeviceRecognizedWgt(QWidget* parent = nullptr);

    void retranslateUi();
    void resetControlLocation() override;

    QBaseDeviceStepWgt* stepPanel() const { return m_panel; }
    const QList<QOperateWgt*>& tips() const { return m_tips; }

private:
    void InitCtrl();

    QBaseDeviceStepWgt* m_panel = nullptr;
    QList<QOperateWgt*> m_tips;
};
