// Scans a large WhatsApp backup with the scan manager into chat and file nodes,
// as the preview does, and prints the time and the peak memory.
//
//   bench_scanmanager [--quick] [folder]
//
// Without a folder a backup of 200,000 messages in 200 chats with 20,000 media
// files is made in a temporary folder first, by a child process, so that the
// figures are those of the scan alone. --quick scans as the export does.

#include "ChatStorageBuilder.h"
#include "QDataParserObject.h"
#include "QFileUtil.h"
#include "QScanManager.h"
#include "QWhatsappMessageNode.h"
#include "WhatsAppBackupWriter.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

using ravel::fixtures::ChatStorageBuilder;

constexpr int kChats = 200;
constexpr int kMessagesPerChat = 1000;
constexpr int kMediaEvery = 10;

// Media of four kinds: pictures, videos, voice notes and documents.
struct MediaKind
{
    int messageType;
    const char* extension;
};
const MediaKind kMediaKinds[] = {{1, "jpg"}, {2, "mp4"}, {3, "m4a"}, {8, "pdf"}};

bool makeBackup(const std::string& folder)
{
    std::map<std::string, std::string> media;
    const std::string bytes(2048, 'm');
    auto fill = [&media, &bytes](ChatStorageBuilder& db) {
        for (int c = 0; c < kChats; ++c) {
            const bool group = c % 10 == 0;
            const std::string jid = std::to_string(4915100000000LL + c) + (group ? "@g.us" : "@s.whatsapp.net");
            const auto chat = db.addChat(jid, "Chat " + std::to_string(c), group);
            const auto member = db.addGroupMember(chat, "49170" + std::to_string(c) + "@s.whatsapp.net",
                                                  "Member " + std::to_string(c));
            for (int m = 0; m < kMessagesPerChat; ++m) {
                ChatStorageBuilder::Message message;
                message.fromMe = m % 3 == 0;
                message.date = 700000000.0 + c * 100000 + m * 60;
                message.text = "Message " + std::to_string(m) + " of chat " + std::to_string(c)
                    + ", a line of usual length.";
                message.member = group && !message.fromMe ? member : 0;
                message.starred = m % 97 == 0;
                if (m % kMediaEvery == 0) {
                    const MediaKind& kind = kMediaKinds[(m / kMediaEvery) % 4];
                    message.type = kind.messageType;
                    message.mediaPath = "Media/" + jid + "/" + std::to_string(m) + "." + kind.extension;
                    media[message.mediaPath] = bytes;
                }
                db.addMessage(chat, message);
            }
        }
    };
    std::string error;
    if (!WhatsAppBackupWriter::write(folder, fill, media, nullptr, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return false;
    }
    return true;
}

long peakMemoryKb()
{
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

struct Tally
{
    std::vector<QTreeNode*> roots;
    long chats = 0;
    long messages = 0;
    long files = 0;
    qint64 firstNodeMs = -1;
};

void countTree(QTreeNode* chat, Tally& tally)
{
    for (int d = 0; d < chat->getChildrenCount(); ++d)
        tally.messages += chat->getChildren(d)->getChildrenCount();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--make") == 0)
        return makeBackup(argv[2]) ? 0 : 1;
    QCoreApplication application(argc, argv);
    QStringList arguments = application.arguments().mid(1);
    const bool quick = arguments.removeAll("--quick") > 0;

    QTemporaryDir temporary;
    QString folder = arguments.value(0);
    if (folder.isEmpty()) {
        folder = temporary.filePath("backup");
        std::printf("Making a backup of %d messages in %d chats with %d media files...\n",
                    kChats * kMessagesPerChat, kChats, kChats * kMessagesPerChat / kMediaEvery);
        std::fflush(stdout);
        if (QProcess::execute(QCoreApplication::applicationFilePath(), {"--make", folder}) != 0) {
            std::fprintf(stderr, "Could not make the backup.\n");
            return 1;
        }
    }

    QScanManager manager;
    Tally tally;
    QElapsedTimer clock;
    QObject::connect(manager.scanFileObject(), &QDataParserObject::emitParserData, &manager,
                     [&tally, &clock](int classify, QTreeNode* node) {
                         if (tally.firstNodeMs < 0)
                             tally.firstNodeMs = clock.elapsed();
                         tally.roots.push_back(node);
                         if (classify == 1) {
                             ++tally.chats;
                             countTree(node, tally);
                         } else {
                             ++tally.files;
                         }
                     });
    QEventLoop loop;
    QObject::connect(&manager, &QScanManager::emitScanFinish, &loop, &QEventLoop::quit);
    clock.start();
    if (!manager.startScan(Wat_Ui::WhatsApp, folder, QString(), QString(), Wat_Ui::Recovery_All, !quick)) {
        std::fprintf(stderr, "The scan did not start.\n");
        return 1;
    }
    loop.exec();
    const double seconds = clock.elapsed() / 1000.0;

    std::printf("mode: %s\n", quick ? "quick (export)" : "full detail (preview)");
    std::printf("chat nodes: %ld (starred node included), message nodes (starred copies included): %ld, file nodes: %ld\n", tally.chats,
                tally.messages, tally.files);
    std::printf("library read before the first node: %.2f s\n", tally.firstNodeMs / 1000.0);
    std::printf("scan time: %.2f s (target < 5 s)\n", seconds);
    std::printf("peak memory: %.1f MB (target < 250 MB)\n", peakMemoryKb() / 1024.0);
    QElapsedTimer release;
    release.start();
    for (QTreeNode* root : tally.roots)
        QFileUtil::releaseAllItem(root);
    std::printf("freeing the nodes: %.2f s\n", release.elapsed() / 1000.0);
    return 0;
}
