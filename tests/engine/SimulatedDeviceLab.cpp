/*
 * Sets up the simulated device library for a test, all inside one temporary directory: the lab
 * folder, the library's work folder, a monitor callback that keeps each device handle by udid, and
 * the log in log/log.txt. A test adds a device by writing lab/<udid>/device.json and asking the
 * library to rescan. logMessages() and logCount() read the log back for assertions.
 */
#include "SimulatedDeviceLab.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMutexLocker>
#include <QRegularExpression>

#include "MMLog.h"
#include "ravel_device_sim.h"

namespace {

const char* const kLogFolder = "/log";

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

SimulatedDeviceLab::SimulatedDeviceLab()
{
    const QString lab = labFolder();
    QDir().mkpath(lab);
    // devt_init reads the lab from the environment, so a later start-up keeps this one.
    qputenv("PARLOWE_DEVICE_LAB", lab.toUtf8());
    devt_init_options options = {};
    const QByteArray work = (m_dir.path() + QStringLiteral("/work")).toUtf8();
    options.work_folder = work.constData();
    devt_init(options);
    devt_sim_set_lab(lab.toUtf8().constData());
    // The callback receives this lab as its context, so listening must stop in the destructor
    // before the object goes away.
    devt_monitor_start_listen(onMonitorEvent, this, 1, 3);

    // Closes any log an earlier lab left open, so this test's messages land in this lab's own
    // log.txt.
    MMLogClose();
    MMLogEnable(1);
    MMLogInit((m_dir.path() + QLatin1String(kLogFolder)).toUtf8().constData(), "log.txt");
}

SimulatedDeviceLab::~SimulatedDeviceLab()
{
    // The monitor stops first, so no callback touches m_mutex or m_handles while they are
    // destroyed. The lab setting and the environment variable are cleared after it, ready for the
    // next lab.
    devt_monitor_stop_listen(this);
    devt_sim_set_lab(nullptr);
    qunsetenv("PARLOWE_DEVICE_LAB");
    MMLogClose();
}

void SimulatedDeviceLab::onMonitorEvent(devt_device_private* device, devt_device_event_t, void* context)
{
    auto* lab = static_cast<SimulatedDeviceLab*>(context);
    const QString udid = QString::fromUtf8(devt_get_device_unique_id(device));
    QMutexLocker lock(&lab->m_mutex);
    // Every event kind stores the handle. A device attached again under the same udid replaces its
    // earlier handle. The mutex is shared with handle().
    lab->m_handles.insert(udid, device);
}

QJsonObject SimulatedDeviceLab::iPhone(const QString& udid, const QString& ecid)
{
    return QJsonObject{{"udid", udid},
                       {"ecid", ecid},
                       {"name", "Test iPhone"},
                       {"productType", "iPhone14,5"},
                       {"iosVersion", "17.5.1"},
                       {"connectType", "USB"},
                       {"mode", "Normal"},
                       {"backupPasswordRounds", 1000}};
}

QJsonObject SimulatedDeviceLab::answeringIPhone(const QString& udid, const QString& ecid, const QString& installedApp)
{
    QJsonObject facts = iPhone(udid, ecid);
    facts.insert("activated", false);
    facts.insert("findMy", true);
    facts.insert("installedApps", QJsonArray{installedApp});
    return facts;
}

QString SimulatedDeviceLab::deviceFolder(const QString& udid) const
{
    return labFolder() + QLatin1Char('/') + udid;
}

bool SimulatedDeviceLab::addDevice(const QJsonObject& facts)
{
    const QString path = deviceFolder(facts.value("udid").toString()) + QStringLiteral("/device.json");
    // The library rescans only after the file is written; a failure in either step returns false.
    return writeFile(path, QJsonDocument(facts).toJson()) && devt_sim_rescan();
}

bool SimulatedDeviceLab::setFact(const QString& udid, const QString& key, const QJsonValue& value)
{
    QFile file(deviceFolder(udid) + QStringLiteral("/device.json"));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // Reads the facts, changes one key and writes them back through addDevice, so the library
    // rescans the new facts. Without a readable device.json nothing is written and the result is
    // false.
    QJsonObject facts = QJsonDocument::fromJson(file.readAll()).object();
    facts.insert(key, value);
    return addDevice(facts);
}

devt_device_private* SimulatedDeviceLab::handle(const QString& udid) const
{
    QMutexLocker lock(&m_mutex);
    // An unknown udid yields nullptr.
    return m_handles.value(udid);
}

QStringList SimulatedDeviceLab::logMessages() const
{
    QFile file(m_dir.path() + QLatin1String(kLogFolder) + QStringLiteral("/log.txt"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Strips a leading bracketed stamp made of digits, dashes, spaces and colons, so "[12:00:01]
    // ready" becomes "ready". Empty lines are skipped, and a missing log gives an empty list.
    static const QRegularExpression header(QStringLiteral("^\\[[-0-9 :]+\\] "));
    QStringList messages;
    for (const QString& line : QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts))
        messages.append(QString(line).remove(header));
    return messages;
}

int SimulatedDeviceLab::logCount(const QString& message) const
{
    // Counts only lines equal to message in full, after the stamp is removed.
    return logMessages().count(message);
}
