// Backs up a simulated iPhone holding 200,000 WhatsApp messages and 20,000 media files,
// restores the backup onto a second one, and prints files/s and MB/s of each beside the
// copy floor: cp -r of the same data folder, in the same run. The devices' pace is 0,
// so the figures are those of the library's own work.
//
// Target: each at most 3 times the copy, as the export's. Like cp -r, each reads and
// writes every file once; the backup adds each file's record to the manifest, the restore
// its check of the chat database (a read of every row) before it writes.

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QSemaphore>
#include <QTemporaryDir>
#include <cstdio>

#include "LabChatStore.h"
#include "ravel_chat_data.h"
#include "ravel_device.h"
#include "ravel_device_sim.h"

using ravel::fixtures::ChatStoreWriter;
using ravel::fixtures::LabChatStore;
using ravel::fixtures::LabDevice;

namespace {

constexpr int kChats = 200;
constexpr int kMessages = 200000;
constexpr int kMediaFiles = 20000;
constexpr int kMediaBytes = 4 * 1024;
constexpr double kTargetTimesCopy = 3;

// Shared by timeTask and onEvent for one backup or restore: the callback records the ending event
// and releases the semaphore once. If the task never starts, lastEvent stays -1, which timeTask
// reports as a failure.
struct Run
{
    QSemaphore ended;
    int lastEvent = -1;
    QByteArray deviceUdid;
};

// Filled by onDevice while main listens for devices around the rescan; main then expects exactly
// two, the source and the target.
std::vector<devt_device_private*> g_devices;

void onDevice(devt_device_private* device, devt_device_event_t event, void*)
{
    if (event == DEVT_DEVICE_ARRIVED)
        g_devices.push_back(device);
}

// Only the three ending events wake the waiting timeTask; any other event code passes through
// untouched, and the callback never returns a string.
const char* onEvent(int code, void* context)
{
    auto* run = static_cast<Run*>(context);
    if (code == DEVT_EVENT_FINISHED || code == DEVT_EVENT_STOPPED || code == DEVT_EVENT_FAILED) {
        run->lastEvent = code;
        run->ended.release();
    }
    return nullptr;
}

// Both lab devices get the same facts but their UDIDs, so either can take part in the transfer;
// only the source's WhatsApp store is filled, leaving the target empty for the restore.
bool makeSource(const QString& lab)
{
    LabDevice::Facts facts;
    facts.udid = QStringLiteral("BENCH-SOURCE-0001");
    facts.installedApps = QStringList{QStringLiteral("net.whatsapp.WhatsApp")};
    if (!LabDevice::create(lab, QStringLiteral("source"), facts))
        return false;
    facts.udid = QStringLiteral("BENCH-TARGET-0002");
    if (!LabDevice::create(lab, QStringLiteral("target"), facts))
        return false;
    LabChatStore store(LabDevice(lab, QStringLiteral("source")), DEVDATA_CATEGORY_WHATSAPP);
    std::vector<ChatStoreWriter::Person> people;
    std::vector<std::int64_t> chats;
    people.reserve(kChats);
    for (int c = 0; c < kChats; ++c) {
        people.push_back({QStringLiteral("44770%1").arg(c, 6, 10, QLatin1Char('0')).toStdString(),
                          QStringLiteral("Contact %1").arg(c).toStdString()});
        chats.push_back(store.writer().addOneToOne(people.back()));
    }
    QByteArray bytes(kMediaBytes, '\0');
    const double start = ChatStoreWriter::utc(2023, 1, 1, 8, 0);
    // Messages go round the 200 chats in turn, 97 seconds apart; kMessages / kMediaFiles is 10, so
    // messages 0, 10, 20 and so on are images, 20,000 in all.
    for (int i = 0; i < kMessages; ++i) {
        ChatStoreWriter::Message message;
        message.chat = chats[i % kChats];
        message.from = i % 3 == 0 ? nullptr : &people[i % kChats];
        message.date = start + i * 97;
        const bool withMedia = i % (kMessages / kMediaFiles) == 0;
        message.kind = withMedia ? ChatStoreWriter::Kind::Image : ChatStoreWriter::Kind::Text;
        if (withMedia) {
            message.fileName = QStringLiteral("IMG_%1.jpg").arg(i).toStdString();
            message.fileSize = kMediaBytes;
            // 1,024 random 32-bit words fill all 4,096 bytes afresh for each image, so no two
            // media files share their contents.
            QRandomGenerator::global()->fillRange(reinterpret_cast<quint32*>(bytes.data()), kMediaBytes / 4);
        } else {
            message.text = QStringLiteral("Message number %1 of the benchmark").arg(i).toStdString();
        }
        store.addMessage(message, withMedia ? bytes : QByteArray());
    }
    return store.finish();
}

struct DataSize
{
    qint64 files = 0;
    qint64 bytes = 0;
};

// Counts every regular file under the folder, hidden ones included, at any depth; folders
// themselves add neither to the files nor to the bytes.
DataSize sizeOf(const QString& folder)
{
    DataSize size;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        ++size.files;
        size.bytes += it.fileInfo().size();
    }
    return size;
}

void printRate(const char* what, double seconds, const DataSize& size)
{
    std::printf("%-8s %.2f s, %.0f files/s, %.0f MB/s\n", what, seconds, size.files / seconds,
                size.bytes / 1048576.0 / seconds);
}

// The floor: the device's data copied by cp -r; its seconds.
double timeCopy(const QString& from, const QString& to, const DataSize& size)
{
    QElapsedTimer timer;
    timer.start();
    // The exit code of cp is not looked at; the time includes starting the process.
    QProcess::execute(QStringLiteral("cp"), {QStringLiteral("-r"), from, to});
    const double seconds = timer.nsecsElapsed() / 1e9;
    printRate("cp -r", seconds, size);
    return seconds;
}

// Times one transfer from its start call to its ending event: a backup writes into folder, a
// restore reads from it. The task is released before the outcome is checked, so the figures cover
// the work alone.
bool timeTask(const char* what, devt_device_private* device, bool backup, const QString& folder, const DataSize& size,
              double copySeconds)
{
    Run run;
    devt_backup_private* task = devt_backup_new(device);
    QElapsedTimer timer;
    timer.start();
    const QByteArray path = folder.toUtf8();
    const bool started = backup
        ? devt_backup_start_backup(task, path.constData(), 0, DEVT_APP_WHATSAPP, nullptr, &onEvent, &run)
        : devt_backup_start_recovery(task, path.constData(), "", DEVT_APP_WHATSAPP, nullptr, &onEvent, &run);
    // Blocks until onEvent sees FINISHED, STOPPED or FAILED; when the start call fails, nothing is
    // awaited.
    if (started)
        run.ended.acquire();
    const double seconds = timer.nsecsElapsed() / 1e9;
    devt_backup_release(task);
    if (run.lastEvent != DEVT_EVENT_FINISHED) {
        std::printf("%-8s FAILED\n", what);
        return false;
    }
    printRate(what, seconds, size);
    std::printf("%-8s %.2f times cp -r (target at most %.0f)\n", "", seconds / copySeconds, kTargetTimesCopy);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir lab;
    QTemporaryDir out;
    QElapsedTimer timer;
    timer.start();
    if (!makeSource(lab.path())) {
        std::fprintf(stderr, "could not make the benchmark device\n");
        return 1;
    }
    std::printf("device: %d messages in %d chats, %d media files of %d KiB (made in %.1f s)\n", kMessages, kChats,
                kMediaFiles, kMediaBytes / 1024, timer.elapsed() / 1000.0);
    const QByteArray work = out.filePath(QStringLiteral("work")).toUtf8();
    // The same work folder serves as both folders the options name.
    devt_init(devt_init_options{work.constData(), work.constData(), {}});
    devt_sim_set_lab(lab.path().toUtf8().constData());
    // The check of g_devices right after stopping relies on the rescan having reported both
    // devices' arrival to onDevice by the time it returns.
    devt_monitor_start_listen(&onDevice, nullptr, 1, 3);
    devt_sim_rescan();
    devt_monitor_stop_listen(nullptr);
    if (g_devices.size() != 2) {
        std::fprintf(stderr, "the lab holds %zu devices, not 2\n", g_devices.size());
        return 1;
    }
    devt_device_private* source = nullptr;
    devt_device_private* target = nullptr;
    for (devt_device_private* device : g_devices)
        (QByteArray(devt_get_device_unique_id(device)).startsWith("BENCH-SOURCE") ? source : target) = device;
    // A pace of 0 lets the simulated devices transfer without delay, so the times measure the
    // library's work.
    for (const char* udid : {"BENCH-SOURCE-0001", "BENCH-TARGET-0002"})
        devt_sim_set_pace(udid, 0);
    // The source's shared WhatsApp folder is the data all three rates are measured against: its
    // file count and bytes stand for the copy, the backup and the restore alike.
    const QString data = LabDevice(lab.path(), QStringLiteral("source")).pathOf(
        QStringLiteral("AppDomainGroup-group.net.whatsapp.WhatsApp.shared"), QString());
    const DataSize size = sizeOf(data);
    std::printf("data: %lld files, %.1f MB\n", size.files, size.bytes / 1048576.0);
    const double copySeconds = timeCopy(data, out.filePath(QStringLiteral("copy")), size);
    // The restore runs only once the backup has finished, and it reads the subfolder of out named
    // for the source's UDID; cp -r wrote its copy beside it in out/copy.
    const bool ok = timeTask("backup", source, true, out.path(), size, copySeconds)
        && timeTask("restore", target, false, out.filePath(QStringLiteral("BENCH-SOURCE-0001")), size, copySeconds);
    return ok ? 0 : 1;
}
