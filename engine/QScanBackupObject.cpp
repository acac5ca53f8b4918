/*
 * Finds device backups on a worker thread through the device-data library's scanner, one folder of
 * the list after the other. startScan begins a new run, keeps the folders and the app, gives the
 * scanner the app's category and starts the thread. run() polls each folder's library scan until
 * it ends, then reads every backup found into a new QBackupChunk and hands it over through
 * deliver. A single finish ends the run: false at the first folder whose scan fails or when
 * stopped, true otherwise. m_noAppData holds whether all folders together listed no backup.
 */
#include "QScanBackupObject.h"

#include <QDateTime>

#include <memory>

#include "MMLog.h"
#include "QBackupChunk.h"
#include "QChatAppCategory.h"
#include "QFileUtil.h"
#include "QIDeviceTypeParser.h"

namespace {

// Minutes are the finest unit shown; fromSecsSinceEpoch gives local time.
constexpr const char* kDateFormat = "yyyy-MM-dd hh:mm";

using TextGetter = bool (*)(const devdata_backup_info_t*, const char**);

// A text of the backup; empty, with the log line, when the library cannot give it.
std::string readBackupInfoString(TextGetter getter, const devdata_backup_info_t* info, const char* failure)
{
    const char* text = nullptr;
    if (!getter(info, &text)) {
        MMLog("[UI] %s", failure);
        return std::string();
    }
    // A getter that succeeds but gives a null text also gives an empty string, so std::string is
    // never built from null.
    return text ? std::string(text) : std::string();
}

} // namespace

QScanBackupObject::QScanBackupObject(QObject* parent)
    : QPollingWorkerThread(parent)
    , m_scanner(devdata_scanner_new())
{
    // Lets IBaseChunk* travel as an argument of signals delivered through the event queue.
    qRegisterMetaType<IBaseChunk*>();
}

QScanBackupObject::~QScanBackupObject()
{
    // The run is ended first; the scanner it uses is released only after.
    endRun();
    devdata_scanner_release(m_scanner);
}

bool QScanBackupObject::startScan(QString folder, Wat_Ui::RecoveryAppType app)
{
    // An empty folder stays as a one-entry list, which scans the default backup folder.
    return startScan(QStringList{folder}, app);
}

bool QScanBackupObject::startScan(const QStringList& folders, Wat_Ui::RecoveryAppType app)
{
    for (const QString& folder : folders) {
        if (folder.isEmpty())
            MMLog("[UI] Refresh backup file from iTunes");
        else
            MMLog("[UI] add backup file from :%s", folder.toUtf8().constData());
    }
    // What the run reads is written once the run it replaces has ended.
    beginRun();
    m_folders = folders;
    m_app = app;
    m_noAppData = false;
    const unsigned long long category = chatDataCategoryOf(app);
    // beginRun has already run by here, so a false return still leaves the earlier run ended.
    if (!devdata_scanner_set_scan_options(m_scanner, category)) {
        MMLog("[UI] StartScan Failed:backup scan type, app[%d], option[%llu]", int(app), category);
        return false;
    }
    start();
    return true;
}

void QScanBackupObject::stopScan()
{
    requestStop();
}

bool QScanBackupObject::isNoAppData() const
{
    return m_noAppData;
}

void QScanBackupObject::run()
{
    // Sums the library's counts over the folders; a stop between folders leaves the later ones
    // uncounted.
    uint32_t found = 0;
    for (const QString& folder : m_folders) {
        // Each folder gets an array of its own, released when its iteration ends.
        const std::unique_ptr<devdata_backup_info_array_t, void (*)(devdata_backup_info_array_t*)> result(
            devdata_backup_info_array_new(), &devdata_backup_info_array_release);
        if (!scanFolder(folder, result.get())) {
            // The first failed folder ends the run without updating m_noAppData, and the remaining
            // folders go unscanned.
            sendFinish(false);
            return;
        }
        found += reportBackups(result.get());
        if (isStopped())
            break;
    }
    m_noAppData = found == 0;
    // A stopped run still sets m_noAppData, but finishes with false.
    sendFinish(!isStopped());
}

bool QScanBackupObject::scanFolder(const QString& folder, devdata_backup_info_array_t* result)
{
    if (!startLibraryScan(folder, result))
        return false;
    // The library only reports finished or not, so progress jumps from 0 straight to the maximum;
    // a failed query becomes kLibraryProgressFailed, which pollProgress sees as a failure.
    const auto read = [this](int& progress) {
        bool finished = false;
        if (!devdata_scanner_is_finished(m_scanner, &finished))
            progress = TK_ENGINE::kLibraryProgressFailed;
        else
            progress = finished ? TK_ENGINE::kLibraryProgressMax : 0;
        // The read itself never fails: its failures travel in progress.
        return true;
    };
    // The in-between progress goes nowhere: a backup scan reports none.
    const PollEnd end = pollProgress(read, [](int) {});
    if (end == PollDone)
        return true;
    if (end == PollFailed)
        MMLog("[UI] Failed to scan the backup file");
    // The library's scan writes into the result until it has ended.
    devdata_scanner_stop_scan(m_scanner);
    return false;
}

bool QScanBackupObject::startLibraryScan(const QString& folder, devdata_backup_info_array_t* result)
{
    // The empty entry stands for the default iTunes backup folder.
    if (folder.isEmpty()) {
        if (devdata_scanner_start_scan_itunes_backup(m_scanner, result))
            return true;
        MMLog("[UI] Failed to start scanning iTunes backup files");
        return false;
    }
    if (devdata_scanner_start_scan_backup(m_scanner, result, folder.toUtf8().constData(), 0))
        return true;
    MMLog("[UI] Failed to start scanning the backup file");
    return false;
}

uint32_t QScanBackupObject::reportBackups(const devdata_backup_info_array_t* result)
{
    const uint32_t count = devdata_backup_info_array_get_count(result);
    MMLog("[UI] The number of scanned backup files is %u", count);
    // A stop is checked before each backup, so a stopped run sends no further chunks but still
    // returns the full count.
    for (uint32_t index = 0; index < count && !isStopped(); ++index) {
        const devdata_backup_info_t* info = devdata_backup_info_array_get_item(result, index);
        // Null items are skipped yet counted: three items with one null send two chunks and return
        // 3.
        if (!info)
            continue;
        MMLog("[UI] Get information about the backup file,index:%u", index);
        sendBackup(readBackupInfo(info));
    }
    return count;
}

// Every field whose getter fails is logged and falls back, so a chunk is always made: empty texts,
// not encrypted, date 0.
QBackupChunk* QScanBackupObject::readBackupInfo(const devdata_backup_info_t* info) const
{
    const std::string path = readBackupInfoString(devdata_backup_info_get_path, info, "GetInfo Failed:backup file path.");
    const std::string name = readBackupInfoString(devdata_backup_info_get_name, info, "GetInfo Failed:backup file name.");
    const std::string version
        = readBackupInfoString(devdata_backup_info_get_version, info, "GetInfo Failed:backup file version.");
    const std::string model
        = readBackupInfoString(devdata_backup_info_get_model, info, "GetInfo Failed:backup file device mode.");
    const std::string udid
        = readBackupInfoString(devdata_backup_info_get_udid, info, "GetInfo Failed:backup file device udid.");
    const std::string serial = readBackupInfoString(devdata_backup_info_get_serial_number, info,
                                                    "GetInfo Failed:backup file device serial.");
    bool encrypted = false;
    if (!devdata_backup_info_get_is_encrypted(info, &encrypted)) {
        MMLog("[UI] GetInfo Failed:backup file is encrypted.");
        encrypted = false;
    }
    bool damaged = false;
    if (!devdata_backup_info_get_is_damaged(info, &damaged))
        MMLog("[UI] GetInfo Failed:backup file is damaged.");
    uint32_t date = 0;
    if (!devdata_backup_info_get_date(info, &date)) {
        MMLog("[UI] GetInfo Failed:backup file date.");
        date = 0;
    }
    // The library gives the model code; the device name shown is looked up from it.
    const QString deviceName = QIDeviceTypeParser::iDeviceTypeParser()->typeToName(QString::fromStdString(model));
    // The size comes from the backup's path on disk, not from the library; an empty path is passed
    // as it is.
    const unsigned long long size = QFileUtil::calculateDirectorySize(QString::fromStdString(path));

    auto* chunk = new QBackupChunk;
    chunk->setName(name);
    chunk->setBackupPath(path);
    chunk->setType(model);
    chunk->setModel(deviceName.toStdString());
    chunk->setIOSVersion(version);
    chunk->setSerialNumber(serial);
    chunk->setUDID(udid);
    chunk->setIsProtected(encrypted);
    chunk->setIsDamaged(damaged);
    // A failed date of 0 shows as the epoch in local time; the raw seconds are kept alongside.
    chunk->setDateTime(QDateTime::fromSecsSinceEpoch(date).toString(QLatin1String(kDateFormat)).toStdString());
    chunk->setDateTimeValue(date);
    chunk->setSize(QFileUtil::size2String(size).toStdString());
    chunk->setSizeValue(static_cast<long long>(size));
    chunk->setAppType(m_app);
    return chunk;
}

void QScanBackupObject::sendBackup(QBackupChunk* chunk)
{
    // A record whose signal is dropped (a newer run began) is freed with the call.
    auto held = std::make_shared<std::unique_ptr<QBackupChunk>>(chunk);
    deliver([this, held] { emit emitScanBackupFile(held->release()); });
}

void QScanBackupObject::sendFinish(bool ok)
{
    // Delivered like the chunks, so a finish of a replaced run is dropped with them.
    deliver([this, ok] { emit emitScanFinish(ok); });
}
