#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>

#include "ravel_device.h"

// Hears the device monitor and hands each callback to the test's thread as a signal.
class MonitorProbe : public QObject
{
    Q_OBJECT
public:
    ~MonitorProbe() override;
    bool start();
    void stop();
    // Listens until the monitor has announced count devices; their handles by UDID, fewer
    // when they do not come (EventWait's deadline).
    static QHash<QString, devt_device_private*> announced(int count);
    // Whether any callback ran on the thread that made the probe.
    bool calledOnOwnThread() const { return m_onOwnThread; }

signals:
    void emitDeviceEvent(const QString& udid, int event, void* device);

private:
    static void callback(devt_device_private* device, devt_device_event_t event, void* context);

    std::atomic<bool> m_onOwnThread{false};
    bool m_listening = false;
};

// Hears one backup or restore task: its events and progress, in order, on the test's
// thread; answers the password request with the password it was given.
class TaskProbe : public QObject
{
    Q_OBJECT
public:
    void setPassword(const QByteArray& password);
    // Set the device lock off when the task waits for an unlock.
    void unlockOnRequest(const QByteArray& udid) { m_unlockUdid = udid; }

    // Waits for the task's end (finished, stopped or failed); false when it never comes.
    bool waitForEnd();
    // Holds the device's next task at percent, starts it with start() and waits until its
    // progress is there; false when any step fails.
    bool startHeldAt(const char* udid, int percent, const std::function<bool()>& start);
    // Backs up device into folder with a task of its own, this probe hearing it; true when
    // it started and ended.
    bool runBackup(devt_device_private* device, const QString& folder, int apps, int options);
    QList<int> events() const { return m_events; }
    QList<int> progress() const { return m_progress; }
    int lastEvent() const { return m_events.isEmpty() ? -1 : m_events.last(); }
    // devt_get_last_error() as the library thread saw it when it reported failure.
    int failureError() const { return m_failureError; }
    // devt_get_last_unreadable_file() as the library thread saw them then, in order.
    QStringList unreadableFiles() const;
    bool calledOnOwnThread() const { return m_onOwnThread; }

    static void progressCallback(int value, int filesDone, void* context);
    static const char* eventCallback(int code, void* context);

signals:
    void emitEvent(int code);
    void emitProgress(int value);

private:
    mutable QMutex m_mutex;
    QByteArray m_password;
    QByteArray m_answer;
    QByteArray m_unlockUdid;
    QList<int> m_events;
    QList<int> m_progress;
    std::atomic<int> m_failureError{0};
    QStringList m_unreadableFiles;
    std::atomic<bool> m_onOwnThread{false};
};
