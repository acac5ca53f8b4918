/*
 * Base page of the device prompts: a step panel that fills the page, a panel title built by the
 * subclass's titleText from the stored device name, and steps added from picture names. A name
 * change rebuilds the title at once.
 */
#include "QDevicePromptWgt.h"

#include "QBaseDeviceStepWgt.h"
#include "QDeviceStepLook.h"
#include "QOperateWgt.h"
#include "QTKProjectPath.h"

QDevicePromptWgt::QDevicePromptWgt(QWidget* parent)
    : QBaseOperateWgt(parent)
    , m_panel(new QBaseDeviceStepWgt(this))
    , m_deviceName(QStringLiteral("Unknown"))
{
}

void QDevicePromptWgt::setDeviceName(QString name)
{
    m_deviceName = name;
    // titleText is virtual and reads m_deviceName, so the name has to be stored first.
    m_panel->setTitleText(titleText());
}

void QDevicePromptWgt::addSteps(const QStringList& pictures, QRect logoRect, int textBand)
{
    for (const QString& picture : pictures) {
        // Each picture name is appended to the device-state folder, and steps keep the list's
        // order, which the row layout later follows.
        m_steps << m_panel->addStep(QDeviceStepLook::kStepBackground,
                                    QTKProjectPath::getResourcePath(QStringLiteral("/image/DeviceState/") + picture),
                                    logoRect, textBand);
    }
}

QString QDevicePromptWgt::noteMark()
{
    return QStringLiteral("<a style='color: %1;' >%2</a>").arg(QDeviceStepLook::kWarning.name(), tr("Note:"));
}

void QDevicePromptWgt::resetControlLocation()
{
    QBaseOperateWgt::resetControlLocation();
    m_panel->setGeometry(rect());
}
