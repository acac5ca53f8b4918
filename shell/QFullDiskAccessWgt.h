#pragma once

#include "QBaseOperateWgt.h"

#include <QList>

class QBaseDeviceStepWgt;
class QLabel;
class QOperateWgt;

// Explains, in two illustrated steps, how to grant the program Full Disk
// Access so that it can read the device backups on the disk.
class QFullDiskAccessWgt : public QBaseOperateWgt
{
    Q_OBJECT

public:
    explicit QFullDiskAccessWgt(QWidget* parent = nullptr);

    void retranslateUi();
    void resetControlLocation() override;

    // The name the owning page gives; the texts do not use it.
    void setAppName(const QString& name);
    QString appName() const { return m_appName; }

    QBaseDeviceStepWgt* stepPanel() const { return m_panel; }
    const QList<QOperateWgt*>& steps() const { return m_steps; }
    QLabel* explanationLabel() const { return m_explanation; }

private:
    void Init();

    QBaseDeviceStepWgt* m_panel = nullptr;
    QList<QOperateWgt*> m_steps;
    QString m_appName;
    QLabel* m_explanation = nullptr;
};
