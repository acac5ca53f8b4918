#pragma once

#include "QBaseOperateWgt.h"

#include <QList>

class QBaseDeviceStepWgt;
class QOperateWgt;

// A device prompt's page: a step panel that fills it, titled with a request
// that names the device, and the row of steps that tell the user what to do.
class QDevicePromptWgt : public QBaseOperateWgt
{
    Q_OBJECT

public:
    explicit QDevicePromptWgt(QWidget* parent = nullptr);

    virtual void retranslateUi() = 0;
    void resetControlLocation() override;

    // Sets the title again at once, also while the prompt is shown.
    void setDeviceName(QString name);
    QString deviceName() const { return m_deviceName; }

    QBaseDeviceStepWgt* stepPanel() const { return m_panel; }
    const QList<QOperateWgt*>& steps() const { return m_steps; }

protected:
    // The panel title with the device name in it.
    virtual QString titleText() const = 0;
    // Steps on the light step ground, one per picture of the device-state folder.
    void addSteps(const QStringList& pictures, QRect logoRect, int textBand);
    // The orange "Note:" that leads the prompt's notes.
    static QString noteMark();

private:
    QBaseDeviceStepWgt* m_panel = nullptr;
    QList<QOperateWgt*> m_steps;
    QString m_deviceName;
};
