#include "ScanBenchBackup.h"

#include "ChatStorageBuilder.h"
#include "WhatsAppBackupWriter.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <cstring>
#include <map>

namespace ScanBenchBackup {

namespace {

using ravel::fixtures::ChatStorageBuilder;

// Media of four kinds: pictures, videos, voice notes and documents.
struct MediaKind
{
    int messageType;
    const char* extension;
};
const MediaKind kMediaKinds[] = {{1, "jpg"}, {2, "mp4"}, {3, "m4a"}, {8, "pdf"}};

} // namespace

bool make(const std::string& folder)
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

namespace {

// With "--make <folder>" the process is the child that writes the backup;
// exitCode then holds its result.
bool isMakeRun(int argc, char** argv, int& exitCode)
{
    if (argc != 3 || std::strcmp(argv[1], "--make") != 0)
        return false;
    exitCode = make(argv[2]) ? 0 : 1;
    return true;
}

// An empty folder becomes a new backup inside the temporary folder, made by
// running the current executable as that child; false when that failed.
bool provide(QString& folder, const QTemporaryDir& temporary)
{
    if (!folder.isEmpty())
        return true;
    folder = temporary.filePath("backup");
    std::printf("Making a backup of %d messages in %d chats with %d media files...\n", kChats * kMessagesPerChat,
                kChats, kChats * kMessagesPerChat / kMediaEvery);
    std::fflush(stdout);
    if (QProcess::execute(QCoreApplication::applicationFilePath(), { "--make", folder }) == 0)
        return true;
    std::fprintf(stderr, "Could not make the backup.\n");
    return false;
}

} // namespace

int run(int argc, char** argv, const QStringList& flags, const Benchmark& benchmark,
        const ApplicationMaker& makeApplication)
{
    int madeExitCode = 0;
    if (isMakeRun(argc, argv, madeExitCode))
        return madeExitCode;
    const std::unique_ptr<QCoreApplication> application =
        makeApplication ? makeApplication(argc, argv) : std::make_unique<QCoreApplication>(argc, argv);
    QStringList arguments = application->arguments().mid(1);
    QStringList given;
    for (const QString& flag : flags) {
        if (arguments.removeAll(flag) > 0)
            given << flag;
    }

    QTemporaryDir temporary;
    QString folder = arguments.value(0);
    if (!provide(folder, temporary))
        return 1;
    return benchmark(folder, given);
}

} // namespace ScanBenchBackup
