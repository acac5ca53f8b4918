#include "ScanBenchBackup.h"

#include "ChatStorageBuilder.h"
#include "WhatsAppBackupWriter.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <cstring>
#include <map>
#include <vector>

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
constexpr int kPictureType = 1;
constexpr int kContactType = 4;
constexpr int kLocationType = 5;

// A picture as small as the other stand-ins (about 2 KB), but one a reader can
// decode, as an export reads a photo.
std::string smallPicture()
{
    QImage picture(64, 48, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, qRgb(x * 4, y * 5, (x + y) * 2));
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "JPG", 90);
    return bytes.toStdString();
}

} // namespace

int messagesOfChat(int chat)
{
    const int longest = qEnvironmentVariableIntValue(kLargestChatVariable);
    return chat == 0 && longest > 0 ? longest : kMessagesPerChat;
}

bool make(const std::string& folder)
{
    std::map<std::string, std::string> media;
    const std::string bytes(2048, 'm');
    // Stand-ins a reader can decode only when asked: each costs the export a thumbnail.
    const std::string picture = qEnvironmentVariableIsSet("PARLOWE_BENCH_READABLE_PICTURES") ? smallPicture() : bytes;
    auto fill = [&media, &bytes, &picture](ChatStorageBuilder& db) {
        for (int c = 0; c < kChats; ++c) {
            const bool group = c % kGroupEvery == 0;
            const std::string jid = std::to_string(4915100000000LL + c) + (group ? "@g.us" : "@s.whatsapp.net");
            const auto chat = db.addChat(jid, "Chat " + std::to_string(c), group);
            std::vector<std::int64_t> members;
            for (int p = 0; group && p < kGroupMembers; ++p)
                members.push_back(db.addGroupMember(chat, "49170" + std::to_string(c * kGroupMembers + p) + "@s.whatsapp.net",
                                                    "Member " + std::to_string(p) + " of chat " + std::to_string(c)));
            const int messages = messagesOfChat(c);
            const bool longChat = messages != kMessagesPerChat;
            for (int m = 0; m < messages; ++m) {
                ChatStorageBuilder::Message message;
                message.fromMe = m % 3 == 0;
                message.date = 700000000.0 + c * 100000 + m * (longChat ? kLongChatSecondsApart : 60);
                message.text = "Message " + std::to_string(m) + " of chat " + std::to_string(c)
                    + ", a line of usual length.";
                message.member = group && !message.fromMe ? members[static_cast<size_t>(m) % members.size()] : 0;
                message.starred = m % kStarredEvery == 5;
                // Runs of nine messages: a media file first, then maybe a
                // contact card and a location, spread over the chat.
                const int run = m / 9;
                const int place = m % 9;
                const bool longChatMedia = longChat && m % kLongChatMediaEvery == 0;
                if (longChatMedia || (!longChat && place == 0 && run < kMediaPerChat)) {
                    const MediaKind& kind = kMediaKinds[(longChat ? m / kLongChatMediaEvery : run) % 4];
                    message.type = kind.messageType;
                    message.mediaPath = "Media/" + jid + "/" + std::to_string(m) + "." + kind.extension;
                    media[message.mediaPath] = kind.messageType == kPictureType ? picture : bytes;
                } else if (!longChat && place == 3 && run * kCardsPerChat % kMediaPerChat < kCardsPerChat) {
                    const std::string name = "Card " + std::to_string(m) + " of chat " + std::to_string(c);
                    message.type = kContactType;
                    message.text.clear();
                    message.vcardName = name;
                    message.vcardString = "BEGIN:VCARD\nVERSION:3.0\nFN:" + name + "\nTEL;type=CELL:+49 170 "
                        + std::to_string(1000000 + c * 1000 + m) + "\nEND:VCARD";
                } else if (!longChat && place == 6 && run * kLocationsPerChat % kMediaPerChat < kLocationsPerChat) {
                    message.type = kLocationType;
                    message.text.clear();
                    message.title = "Place " + std::to_string(m) + " of chat " + std::to_string(c);
                    message.latitude = 52.0 + c / 1000.0;
                    message.longitude = 13.0 + m / 10000.0;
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
    std::printf("Making a backup of %d messages in %d chats (%d groups) with %d media files, %d starred messages, "
                "%d contact cards and %d locations...\n",
                kChats * kMessagesPerChat, kChats, kChats / kGroupEvery, kChats * kMediaPerChat,
                kChats * ((kMessagesPerChat + kStarredEvery - 6) / kStarredEvery), kChats * kCardsPerChat,
                kChats * kLocationsPerChat);
    if (messagesOfChat(0) != kMessagesPerChat)
        std::printf("...its first chat holding %d messages instead, one in %d a media file\n", messagesOfChat(0),
                    kLongChatMediaEvery);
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
