// Backs up a simulated iPhone holding 50,000 WhatsApp messages and 5,000 media files,
// restores the backup onto a second one, and prints how long each took.

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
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

constexpr int kChats = 100;
constexpr int kMessages = 50000;
constexpr int kMediaFiles = 5000;
constexpr int kMediaBytes = 16 * 1024;

struct Run
{
    QSemaphore ended;
    int lastEvent = -1;
    QByteArray deviceUdid;
};

std::vector<devt_device_private*> g_devices;

void onDevice(devt_device_private* device, devt_device_event_t event, void*)
{
    if (event == DEVT_DEVICE_ARRIVED)
        g_devices.push_back(device);
}

const char* onEvent(int code, void* context)
{
    auto* run = static_cast<Run*>(context);
    if (code == DEVT_EVENT_FINISHED || code == DEVT_EVENT_STOPPED || code == DEVT_EVENT_FAILED) {
        run->lastEvent = code;
        run->ended.release();
    }
    return nullptr;
}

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
            QRandomGenerator::global()->fillRange(reinterpret_cast<quint32*>(bytes.data()), kMediaBytes / 4);
        } else {
            message.text = QStringLiteral("Message number %1 of the benchmark").arg(i).toStdString();
        }
        store.addMessage(message, withMedia ? bytes : QByteArray());
    }
    return store.finish();
}

bool timeTask(const char* what, devt_device_private* device, bool backup, const QString& folder)
{
    Run run;
    devt_backup_private* task = devt_backup_new(device);
    QElapsedTimer timer;
    timer.start();
    const QByteArray path = folder.toUtf8();
    const bool started = backup
        ? devt_backup_start_backup(task, path.constData(), 0, DEVT_APP_WHATSAPP, nullptr, &onEvent, &run)
        : devt_backup_start_recovery(task, path.constData(), "", DEVT_APP_WHATSAPP, nullptr, &onEvent, &run);
    if (started)
        run.ended.acquire();
    const double seconds = timer.nsecsElapsed() / 1e9;
    devt_backup_release(task);
    std::printf("%-8s %s in %.2f s (%.0f files/s)\n", what, run.lastEvent == DEVT_EVENT_FINISHED ? "finished" : "FAILED",
                seconds, (kMediaFiles + 3) / seconds);
    return run.lastEvent == DEVT_EVENT_FINISHED;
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
    devt_init(devt_init_options{work.constData(), work.constData(), {}});
    devt_sim_set_lab(lab.path().toUtf8().constData());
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
    const bool ok = timeTask("backup", source, true, out.path())
        && timeTask("restore", target, false, out.filePath(QStringLiteral("BENCH-SOURCE-0001")));
    return ok ? 0 : 1;
}
