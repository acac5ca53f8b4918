#include "ScanBenchBackup.h"

#include "ChatStorageBuilder.h"
#include "WhatsAppBackupWriter.h"
#include "ravel_backup_archive.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <cstring>
#include <cmath>
#include <queue>
#include <utility>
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
// The heavy backup's messages span eight years.
constexpr double kHeavySpan = 8 * 365 * 86400.0;
constexpr double kHeavyFirstDate = 500000000.0;
// The longest texts' length beyond the short ones'.
constexpr unsigned kHeavyLongText = 700;

// The media files a backup holds: their paths, and whether each is a picture.
using MediaFiles = std::vector<std::pair<std::string, bool>>;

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

long heavyMessages()
{
    return std::lround(heavyGigabytes() * kHeavyMessagesPerGigabyte);
}

// A chat as written: its key, its JID and the members of a group.
struct WrittenChat
{
    std::int64_t key = 0;
    std::string jid;
    std::vector<std::int64_t> members;
};

WrittenChat addChat(ChatStorageBuilder& db, int c)
{
    const bool group = c % kGroupEvery == 0;
    WrittenChat chat;
    chat.jid = std::to_string(4915100000000LL + c) + (group ? "@g.us" : "@s.whatsapp.net");
    chat.key = db.addChat(chat.jid, "Chat " + std::to_string(c), group);
    for (int p = 0; group && p < kGroupMembers; ++p)
        chat.members.push_back(db.addGroupMember(chat.key, "49170" + std::to_string(c * kGroupMembers + p) + "@s.whatsapp.net",
                                                 "Member " + std::to_string(p) + " of chat " + std::to_string(c)));
    return chat;
}

// Message m of chat c, sent at date, a text message of text.
ChatStorageBuilder::Message textMessage(const WrittenChat& chat, int m, double date, std::string text)
{
    ChatStorageBuilder::Message message;
    message.fromMe = m % 3 == 0;
    message.date = date;
    message.text = std::move(text);
    message.member = !chat.members.empty() && !message.fromMe ? chat.members[static_cast<size_t>(m) % chat.members.size()] : 0;
    message.starred = m % kStarredEvery == 5;
    return message;
}

void makeMedia(ChatStorageBuilder::Message& message, const WrittenChat& chat, int m, const MediaKind& kind,
               MediaFiles& media)
{
    message.type = kind.messageType;
    message.mediaPath = "Media/" + chat.jid + "/" + std::to_string(m) + "." + kind.extension;
    media.emplace_back(message.mediaPath, kind.messageType == kPictureType);
}

void makeCard(ChatStorageBuilder::Message& message, int c, int m)
{
    const std::string name = "Card " + std::to_string(m) + " of chat " + std::to_string(c);
    message.type = kContactType;
    message.text.clear();
    message.vcardName = name;
    message.vcardString = "BEGIN:VCARD\nVERSION:3.0\nFN:" + name + "\nTEL;type=CELL:+49 170 "
        + std::to_string(1000000 + c * 1000 + m) + "\nEND:VCARD";
}

void makeLocation(ChatStorageBuilder::Message& message, int c, int m)
{
    message.type = kLocationType;
    message.text.clear();
    message.title = "Place " + std::to_string(m) + " of chat " + std::to_string(c);
    message.latitude = 52.0 + c / 1000.0;
    message.longitude = 13.0 + m / 10000.0;
}

void fillUsual(ChatStorageBuilder& db, MediaFiles& media)
{
    for (int c = 0; c < kChats; ++c) {
        const WrittenChat chat = addChat(db, c);
        const int messages = messagesOfChat(c);
        const bool longChat = messages != kMessagesPerChat;
        for (int m = 0; m < messages; ++m) {
            ChatStorageBuilder::Message message =
                textMessage(chat, m, 700000000.0 + c * 100000 + m * (longChat ? kLongChatSecondsApart : 60),
                            "Message " + std::to_string(m) + " of chat " + std::to_string(c)
                                + ", a line of usual length.");
            // Runs of nine messages: a media file first, then maybe a
            // contact card and a location, spread over the chat.
            const int run = m / 9;
            const int place = m % 9;
            const bool longChatMedia = longChat && m % kLongChatMediaEvery == 0;
            if (longChatMedia || (!longChat && place == 0 && run < kMediaPerChat))
                makeMedia(message, chat, m, kMediaKinds[(longChat ? m / kLongChatMediaEvery : run) % 4], media);
            else if (!longChat && place == 3 && run * kCardsPerChat % kMediaPerChat < kCardsPerChat)
                makeCard(message, c, m);
            else if (!longChat && place == 6 && run * kLocationsPerChat % kMediaPerChat < kLocationsPerChat)
                makeLocation(message, c, m);
            db.addMessage(chat.key, message);
        }
    }
}

// A text of one of the lengths people write: seven in ten short, the rest up
// to a few lines: 155 characters on average, a row of about 310 bytes.
std::string heavyText(int c, int m)
{
    static const std::string kWords = [] {
        std::string words;
        while (words.size() < 900)
            words += "and then we went on to talk of what to do next week, ";
        return words;
    }();
    std::string text = "Message " + std::to_string(m) + " of chat " + std::to_string(c) + ": ";
    const unsigned spread = (static_cast<unsigned>(m) * 2654435761u + static_cast<unsigned>(c) * 40503u) >> 8;
    const std::size_t length = spread % 10 < 7 ? 10 + spread / 10 % 60 : 70 + spread / 10 % kHeavyLongText;
    if (length > text.size())
        text += kWords.substr(0, length - text.size());
    return text;
}

// Per hundred messages: six media files, a contact card and a location.
void makeHeavyMediaRow(ChatStorageBuilder::Message& message, const WrittenChat& chat, int c, int m,
                       MediaFiles& media)
{
    const int place = m % 100;
    if (place % 50 == 0 || place % 50 == 17 || place % 50 == 33)
        makeMedia(message, chat, m, kMediaKinds[(m / 17) % 4], media);
    else if (place == 40)
        makeCard(message, c, m);
    else if (place == 90)
        makeLocation(message, c, m);
}

// The heavy user's messages, in the order they were sent: each chat's spread
// evenly over the years, the chats' interleaved.
void fillHeavy(ChatStorageBuilder& db, MediaFiles& media)
{
    std::vector<WrittenChat> written;
    using Next = std::pair<double, int>;  // the date of a chat's next message, the chat
    std::priority_queue<Next, std::vector<Next>, std::greater<Next>> next;
    for (int c = 0; c < kHeavyChats; ++c) {
        written.push_back(addChat(db, c));
        next.push({kHeavyFirstDate + c * 37.0, c});
    }
    std::vector<int> sent(kHeavyChats, 0);
    const bool textsOnly = qEnvironmentVariableIntValue(kHeavyTextsOnlyVariable) == 1;
    while (!next.empty()) {
        const Next due = next.top();
        next.pop();
        const int c = due.second;
        const int m = sent[static_cast<size_t>(c)]++;
        const WrittenChat& chat = written[static_cast<size_t>(c)];
        ChatStorageBuilder::Message message = textMessage(chat, m, due.first, heavyText(c, m));
        if (!textsOnly)
            makeHeavyMediaRow(message, chat, c, m, media);
        db.addMessage(chat.key, message);
        const int messages = messagesOfChat(c);
        if (m + 1 < messages)
            next.push({due.first + kHeavySpan / messages, c});
    }
}

} // namespace

double heavyGigabytes()
{
    bool ok = false;
    const double size = qEnvironmentVariable(kHeavySizeVariable).toDouble(&ok);
    return ok && size > 0 ? size : 0.0;
}

int chats()
{
    return heavyGigabytes() > 0 ? kHeavyChats : kChats;
}

int messagesOfChat(int chat)
{
    if (heavyGigabytes() > 0) {
        const long largest = std::lround(heavyMessages() * kHeavyLargestShare);
        if (chat == 0)
            return static_cast<int>(largest);
        // The others share the rest evenly.
        const long rest = heavyMessages() - largest;
        return static_cast<int>(rest / (kHeavyChats - 1) + (chat <= rest % (kHeavyChats - 1) ? 1 : 0));
    }
    const int longest = qEnvironmentVariableIntValue(kLargestChatVariable);
    return chat == 0 && longest > 0 ? longest : kMessagesPerChat;
}

long messages()
{
    long all = 0;
    for (int c = 0; c < chats(); ++c)
        all += messagesOfChat(c);
    return all;
}

double checkSeconds(const QString& folder)
{
    QElapsedTimer clock;
    clock.start();
    ravel::BackupReader reader;
    if (!reader.open(folder.toStdString())
        || reader.checkChatDatabase("net.whatsapp.WhatsApp", [] { return true; }) != ravel::ChatDatabaseState::Sound) {
        std::fprintf(stderr, "The check failed: %s\n", reader.errorText().c_str());
        return -1.0;
    }
    return clock.elapsed() / 1000.0;
}

bool make(const std::string& folder)
{
    MediaFiles media;
    const std::string bytes(2048, 'm');
    // Stand-ins a reader can decode only when asked: each costs the export a thumbnail.
    const std::string picture = qEnvironmentVariableIsSet("PARLOWE_BENCH_READABLE_PICTURES") ? smallPicture() : bytes;
    const auto fill = [&media](ChatStorageBuilder& db) {
        if (heavyGigabytes() > 0)
            fillHeavy(db, media);
        else
            fillUsual(db, media);
    };
    const auto addMedia = [&](const WhatsAppBackupWriter::AddMedia& add) {
        for (const auto& file : media) {
            if (!add(file.first, file.second ? picture : bytes))
                return false;
        }
        return true;
    };
    std::string error;
    if (!WhatsAppBackupWriter::writeStreaming(folder, fill, addMedia, nullptr, error)) {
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
// What the backup made in this process's environment holds.
void describe()
{
    if (heavyGigabytes() > 0) {
        std::printf("Making a heavy user's backup: a chat database of about %.2f GB, %ld messages in %d chats, "
                    "the largest %d, 8 %% of them with a media row...\n",
                    heavyGigabytes(), messages(), chats(), messagesOfChat(0));
        return;
    }
    std::printf("Making a backup of %d messages in %d chats (%d groups) with %d media files, %d starred messages, "
                "%d contact cards and %d locations...\n",
                kChats * kMessagesPerChat, kChats, kChats / kGroupEvery, kChats * kMediaPerChat,
                kChats * ((kMessagesPerChat + kStarredEvery - 6) / kStarredEvery), kChats * kCardsPerChat,
                kChats * kLocationsPerChat);
    if (messagesOfChat(0) != kMessagesPerChat)
        std::printf("...its first chat holding %d messages instead, one in %d a media file\n", messagesOfChat(0),
                    kLongChatMediaEvery);
}

// An empty folder becomes a new backup inside the temporary folder, made by
// running the current executable as that child; false when that failed.
bool provide(QString& folder, const QTemporaryDir& temporary)
{
    if (!folder.isEmpty())
        return true;
    folder = temporary.filePath("backup");
    describe();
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
