/*
 * Drives simulated iPhones through plugging and unplugging, keeping its own list of present UDIDs
 * and waiting until the device listener counts the same number, and polls the application's
 * top-level windows for device prompts. The lab's listener starts with it and stops when it goes.
 */
#include "EventWait.h"
#include "StartPageLab.h"

#include "QDeviceTrustDlg.h"
#include "QFindMyIphoneDlg.h"
#include "QTKDeviceInfo.h"
#include "QWaitUnlockDlg.h"
#include "ravel_device_sim.h"

#include <QApplication>
#include <QDialog>
#include <QTest>

StartPageLab::StartPageLab()
{
    m_listener.startListener();
}

StartPageLab::~StartPageLab()
{
    m_listener.stopListener();
}

bool StartPageLab::addIPhone(const QString& udid, const QJsonObject& facts)
{
    // The second argument differs per device: 0x1000 plus 17 for each device already present, so
    // the third one added gets 0x1022.
    QJsonObject all = SimulatedDeviceLab::iPhone(udid, QStringLiteral("0x%1").arg(0x1000 + m_present.size() * 17, 0, 16));
    // Given facts override the plain iPhone's values of the same key.
    for (auto it = facts.begin(); it != facts.end(); ++it)
        all.insert(it.key(), it.value());
    if (!m_lab.addDevice(all))
        return false;
    m_present.append(udid);
    return waitForCount(m_present.size());
}

QString StartPageLab::idOf(const QString& udid)
{
    for (const QString& id : m_listener.getDeviceInfoList()) {
        QTKDeviceInfo* device = m_listener.getDeviceByUDID(id);
        if (device && device->deviceUDID() == udid)
            return id;
    }
    return QString();
}

bool StartPageLab::unplug(const QString& udid)
{
    if (!devt_sim_unplug(udid.toUtf8().constData()))
        return false;
    m_present.removeAll(udid);
    return waitForCount(m_present.size());
}

bool StartPageLab::plug(const QString& udid)
{
    if (!devt_sim_plug(udid.toUtf8().constData()))
        return false;
    m_present.append(udid);
    return waitForCount(m_present.size());
}

bool StartPageLab::waitForCount(int count)
{
    // Waits only on the count, not on which UDIDs are listed.
    return EVENTUALLY(m_listener.getDeviceInfoList().size() == count);
}

PromptWatcher::PromptWatcher(Action action)
    : m_action(std::move(action))
{
    connect(&m_poll, &QTimer::timeout, this, &PromptWatcher::onPoll);
    m_poll.start(10);
}

QString PromptWatcher::kindOf(QDialog* prompt)
{
    if (qobject_cast<QWaitUnlockDlg*>(prompt))
        return QStringLiteral("unlock");
    if (qobject_cast<QDeviceTrustDlg*>(prompt))
        return QStringLiteral("trust");
    if (qobject_cast<QFindMyIphoneDlg*>(prompt))
        return QStringLiteral("find my");
    return QString();
}

void PromptWatcher::onPoll()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<QDialog*>(widget);
        const QString kind = dialog && dialog->isVisible() ? kindOf(dialog) : QString();
        // A dialog already acted on is skipped until it is hidden.
        if (kind.isEmpty() || dialog == m_current)
            continue;
        m_current = dialog;
        m_seen.append(kind);
        m_action(dialog, kind);
        // At most one new prompt is handled per tick.
        return;
    }
    bool currentShown = false;
    for (QWidget* widget : QApplication::topLevelWidgets())
        currentShown = currentShown || (widget == m_current && widget->isVisible());
    // Once the current prompt is no longer shown, forgetting it lets the same dialog count again
    // if it is shown anew.
    if (!currentShown)
        m_current = nullptr;
}
