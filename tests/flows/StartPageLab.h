#pragma once

#include "AppChoice.h"
#include "QDeviceListenerObject.h"
#include "SimulatedDeviceLab.h"

#include <QJsonObject>
#include <QObject>
#include <QStringList>
#include <QTimer>

#include <functional>

class QDialog;

// A lab of simulated iPhones with a started device listener, as the start pages
// see them. Devices are named by UDID here; the pages name them by the
// listener's device id, which idOf gives.
class StartPageLab
{
public:
    StartPageLab();
    ~StartPageLab();

    // Adds an iPhone (name, product type and other facts on top of the plain one)
    // and waits until the listener lists it.
    bool addIPhone(const QString& udid, const QJsonObject& facts = QJsonObject());
    QString idOf(const QString& udid);
    // Waits until the listener no longer lists the device.
    bool unplug(const QString& udid);
    bool plug(const QString& udid);

    QDeviceListenerObject& listener() { return m_listener; }
    SimulatedDeviceLab& lab() { return m_lab; }

private:
    bool waitForCount(int count);

    SimulatedDeviceLab m_lab;
    QDeviceListenerObject m_listener;
    QStringList m_present;
};

// Watches for the device prompts of a start page while a check waits in one,
// records which appeared, and acts on each the first time it shows.
class PromptWatcher : public QObject
{
    Q_OBJECT

public:
    using Action = std::function<void(QDialog* prompt, const QString& kind)>;
    explicit PromptWatcher(Action action);

    // "unlock", "trust" and "find my", in the order they appeared.
    QStringList seen() const { return m_seen; }
    static QString kindOf(QDialog* prompt);

private slots:
    void onPoll();

private:
    Action m_action;
    QTimer m_poll;
    QStringList m_seen;
    QDialog* m_current = nullptr;
};
