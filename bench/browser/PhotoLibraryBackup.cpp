/*
 * Builds a WhatsApp backup for the photo-library benchmark: a few hundred distinct media files are
 * drawn or encoded once, in parallel, then written many times over under names made unique by
 * cheap byte-level changes. make draws the JPEG photos, has ffmpeg, heif-enc and a grid-writer
 * script produce the HEIC photos and videos, and keeps every distinct file in a parts folder so
 * that a later attempt reuses it. It then hands WhatsAppBackupWriter a fill step that records
 * chats, messages and the media list, and a media step that streams the bytes for that list in the
 * same order. provide runs make in a child process and accepts only a folder holding the
 * "complete" marker, which make writes last.
 */
#include "PhotoLibraryBackup.h"

#include "ChatStorageBuilder.h"
#include "WhatsAppBackupWriter.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtConcurrent/QtConcurrentMap>

#include <cstdio>
#include <vector>

namespace PhotoLibraryBackup {

namespace {

using ravel::fixtures::ChatStorageBuilder;

// Distinct bases that the 2,000 photos, 200 HEIC photos and 100 videos are drawn from: photo
// number n reuses base n % 200.
constexpr int kDistinctPhotos = 200;
constexpr int kDistinctHeics = 8;
constexpr int kDistinctVideos = 4;
// Name of the empty marker file written after a successful make; provide takes its presence as
// proof that the folder is whole.
const char kComplete[] = "complete";
// Of every 23 media files: 20 photos, 2 HEIC photos, 1 video.
constexpr int kMediaCycle = 23;
// Every eighth message of a chat carries a media file while any remain: 125 slots a chat.
constexpr int kMessagesPerMedia = 8;

// Encodes into memory through a QBuffer; when saving fails the array stays empty, which make's
// check later treats as a file not made.
QByteArray encoded(const QImage& picture, const char* format, int quality)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, format, quality);
    return bytes;
}

// jpeg with a comment segment naming it after its start marker and, for an
// orientation other than 1, an EXIF segment turning it.
QByteArray variant(const QByteArray& jpeg, int number, int orientation)
{
    const QByteArray text = "photo " + QByteArray::number(number);
    QByteArray comment = QByteArray::fromHex("fffe");
    // The segment's two-byte big-endian length counts itself plus the text: for "photo 7" (7
    // bytes) it is 9, written as 0x00 0x09.
    comment.append(char((text.size() + 2) >> 8)).append(char((text.size() + 2) & 0xFF)).append(text);
    QByteArray exif;
    if (orientation != 1) {
        exif = QByteArray::fromHex("ffe100224578696600004d4d002a00000008000101120003000000010000000000000000");
        // Byte 31 of the fixed segment takes the orientation value; every other byte is the same
        // for each turned photo.
        exif[31] = char(orientation);
    }
    // The first two bytes are the JPEG start marker, so the new segments go right after it, ahead
    // of the encoder's own.
    return jpeg.left(2) + exif + comment + jpeg.mid(2);
}

// An ISO media file (HEIC, MP4) made distinct by a free box at its end.
QByteArray withFreeBox(const QByteArray& file, int number)
{
    const QByteArray text = "file " + QByteArray::number(number);
    // The box's 32-bit big-endian size includes its 8-byte header: for "file 12" it is 8 + 7 = 15.
    const int size = 8 + text.size();
    QByteArray box;
    box.append(char(size >> 24)).append(char(size >> 16)).append(char(size >> 8)).append(char(size)).append("free");
    return file + box + text;
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    // Empty both for a missing file and for a failed open, so callers cannot tell an empty file
    // from no file.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Each of count files made by make, in parallel, and kept in parts as name
// followed by its number: a later making takes them from there.
QList<QByteArray> madeInParallel(const QString& parts, const QString& name, int count,
                                 const std::function<QByteArray(int)>& make)
{
    // Each slot carries its index, so the results come back in index order whatever order the
    // threads finish in.
    QVector<QPair<int, QByteArray>> made;
    for (int i = 0; i < count; ++i)
        made.append({i, QByteArray()});
    QtConcurrent::blockingMap(made, [&](QPair<int, QByteArray>& file) {
        const QString kept = parts + QLatin1Char('/') + name.arg(file.first);
        file.second = readAll(kept);
        // A non-empty kept file counts as done; an empty or missing one is made again.
        if (!file.second.isEmpty())
            return;
        file.second = make(file.first);
        QFile keep(kept);
        // An empty result is never kept, so a failed making is retried on the next run and reaches
        // the caller as empty.
        if (!file.second.isEmpty() && keep.open(QIODevice::WriteOnly))
            keep.write(file.second);
    });
    QList<QByteArray> files;
    for (const auto& file : made)
        files << file.second;
    return files;
}

// True when the tool (its program first) ran and ended well.
bool ranTool(QStringList arguments)
{
    // arguments is taken by value, so removing the program leaves the caller's list alone.
    const QString program = arguments.takeFirst();
    QProcess tool;
    tool.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    tool.start(program, arguments);
    // No time limit; a tool that does not start makes waitForFinished return false, and a crash or
    // a nonzero exit also count as failure.
    return tool.waitForFinished(-1) && tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
}

// Files made by a tool (heif-enc, ffmpeg) in work, count of them, in parallel.
QList<QByteArray> madeByTool(const QString& parts, const QString& work, int count, const QString& suffix,
                             const std::function<QStringList(int, const QString&)>& command)
{
    return madeInParallel(parts, QStringLiteral("%1.") + suffix, count, [&](int i) {
        const QString out = work + QStringLiteral("/made-%1.%2").arg(i).arg(suffix);
        // The tool's result is not checked here: a failure shows as an empty readAll of out, which
        // madeInParallel then does not keep.
        ranTool(command(i, out));
        return readAll(out);
    });
}

// A HEIC photo as a phone's camera writes it: 4032 x 3024 in 8 x 6 tiles of
// 512 x 512 (the last column and row cropped), each tile an intra picture of
// one encoder run in JFIF's colours, with a stored thumbnail of 320 x 240,
// turned by irot where turns names a transform (as the test fixtures' grid
// writer names them). Empty where a tool failed.
QByteArray phoneHeic(const QImage& picture, const QString& work, const QString& turns)
{
    // Every intermediate file has a fixed name inside work, so each call needs a work folder of
    // its own.
    const QString png = work + QStringLiteral("/photo.png");
    const auto path = [&work](const char* name) { return work + QLatin1Char('/') + QLatin1String(name); };
    if (!picture.save(png, "PNG", 100))
        return QByteArray();
    // The picture is padded to 4096 x 3072, exactly 8 x 6 tiles of 512, and cut by untile into 48
    // frames; the grid's declared size of 4032 x 3024 crops the last column by 64 and the last row
    // by 48 pixels. The top-left tile and a 320 x 240 thumbnail go to separate PNGs for heif-enc.
    const QString tiles = QStringLiteral("[0]split=3[whole][corner][small];"
                                         "[whole]pad=4096:3072,scale=out_range=full:out_color_matrix=bt601,"
                                         "format=yuv420p,untile=8x6[tiles];[corner]crop=512:512:0:0[tile];"
                                         "[small]scale=320:240[thumbnail]");
    const QStringList ffmpeg{QStringLiteral("ffmpeg"), QStringLiteral("-nostdin"), QStringLiteral("-loglevel"),
                             QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-i"), png,
                             QStringLiteral("-filter_complex"), tiles, QStringLiteral("-map"),
                             QStringLiteral("[tiles]"), QStringLiteral("-frames:v"), QStringLiteral("48"),
                             QStringLiteral("-color_range"), QStringLiteral("pc"), QStringLiteral("-colorspace"),
                             QStringLiteral("smpte170m"), QStringLiteral("-c:v"), QStringLiteral("libx265"),
                             QStringLiteral("-preset"), QStringLiteral("fast"), QStringLiteral("-crf"),
                             QStringLiteral("10"), QStringLiteral("-x265-params"),
                             QStringLiteral("keyint=1:info=0:repeat-headers=0:log-level=error"),
                             path("tiles.hevc"), QStringLiteral("-map"), QStringLiteral("[tile]"),
                             QStringLiteral("-frames:v"), QStringLiteral("1"), path("tile.png"),
                             QStringLiteral("-map"), QStringLiteral("[thumbnail]"), QStringLiteral("-frames:v"),
                             QStringLiteral("1"), path("thumbnail.png")};
    const QString out = path("photo.heic");
    // turns is appended only when given, so an unturned photo passes no transform argument.
    QStringList grid{QStringLiteral("python3"), QStringLiteral(PARLOWE_GRID_WRITER), QStringLiteral("photo"),
                     path("tiles.hevc"), path("tile.heic"), QStringLiteral("6"), QStringLiteral("8"),
                     QStringLiteral("4032"), QStringLiteral("3024"), out,
                     QStringLiteral("thumbnail=") + path("thumbnail.heic")};
    if (!turns.isEmpty())
        grid << turns;
    // The chain stops at the first failed tool, and out is read only when all four succeeded.
    const bool made = ranTool(ffmpeg)
        && ranTool({QStringLiteral("heif-enc"), QStringLiteral("-q"), QStringLiteral("45"), QStringLiteral("-o"),
                    path("tile.heic"), path("tile.png")})
        && ranTool({QStringLiteral("heif-enc"), QStringLiteral("-q"), QStringLiteral("50"), QStringLiteral("-o"),
                    path("thumbnail.heic"), path("thumbnail.png")})
        && ranTool(grid);
    return made ? readAll(out) : QByteArray();
}

} // namespace

// Deterministic for each seed, since the generator is seeded from it; the HEIC sources use seeds
// from 1000 up, away from the JPEGs' 0 to 199.
QImage photo(int seed)
{
    QImage picture(4032, 3024, QImage::Format_RGB32);
    QRandomGenerator noise(quint32(seed + 1));
    for (int y = 0; y < picture.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < picture.width(); ++x) {
            // Grain lies in -12..11.
            const int grain = int(noise.bounded(24)) - 12;
            // Alternates ±10 over cells 2 + seed % 5 pixels wide and 3 + seed % 3 high: seed 0
            // gives cells of 2 x 3.
            const int detail = ((x / (2 + seed % 5)) + (y / (3 + seed % 3))) % 2 == 0 ? 10 : -10;
            const auto channel = [&](int base) { return qBound(0, base + grain + detail, 255); };
            // Red rises across the width from a seed offset, green down the height, and blue
            // repeats every 4,096 pixels of x + y; qBound keeps each channel in 0..255. For seed 0
            // at x = 4031, red's base is 4031 * 255 / 4032 = 254.
            line[x] = qRgb(channel((x + seed * 13) * 255 / (picture.width() + seed * 13)),
                           channel(y * 255 / picture.height()), channel((seed * 37 + (x + y) / 16) % 256));
        }
    }
    return picture;
}

bool provide(const QString& executable, const QString& folder)
{
    // Only the marker counts: a folder left without it by a failed or interrupted making is
    // removed below and made anew.
    if (QFileInfo::exists(folder + QLatin1Char('/') + QLatin1String(kComplete)))
        return true;
    std::printf("Making the photo library backup in %s (kept for later runs)...\n", qUtf8Printable(folder));
    std::fflush(stdout);
    QDir(folder).removeRecursively();
    QDir().mkpath(QFileInfo(folder).path());
    if (QProcess::execute(executable, {QStringLiteral("--make-photo-library"), folder}) == 0)
        return true;
    std::fprintf(stderr, "Could not make the photo library backup.\n");
    return false;
}

bool make(const QString& folder)
{
    QTemporaryDir work;
    // The distinct files, kept beside the backup for a making after a failed one.
    const QString parts = QFileInfo(folder).path() + QStringLiteral("/photo-library-parts");
    QDir().mkpath(parts);
    const QList<QByteArray> photos = madeInParallel(parts, QStringLiteral("%1.jpg"), kDistinctPhotos,
                                                    [](int seed) { return encoded(photo(seed), "JPG", 88); });
    // One in four turned a quarter, as a phone held upright stores it.
    const QList<QByteArray> heics = madeInParallel(parts, QStringLiteral("grid-%1.heic"), kDistinctHeics, [&](int i) {
        // phoneHeic reuses fixed file names, so each parallel making gets its own temporary folder
        // under work, removed when own goes out of scope after phoneHeic has read its result.
        QTemporaryDir own(work.filePath(QStringLiteral("heic-XXXXXX")));
        // i % 4 == 1 turns indices 1 and 5 of the eight.
        return phoneHeic(photo(1000 + i), own.path(), i % 4 == 1 ? QStringLiteral("rotate-270") : QString());
    });
    const QList<QByteArray> videos = madeByTool(parts, work.path(), kDistinctVideos, QStringLiteral("mp4"),
                                                [](int i, const QString& out) {
        // Clip i lasts 6 + i seconds, 6 to 9 s of 1080p at 30 frames, with noise that changes from
        // frame to frame.
        return QStringList{QStringLiteral("ffmpeg"), QStringLiteral("-nostdin"), QStringLiteral("-loglevel"),
                           QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-f"),
                           QStringLiteral("lavfi"), QStringLiteral("-i"),
                           QStringLiteral("testsrc2=size=1920x1080:rate=30:duration=%1,noise=alls=6:allf=t")
                               .arg(6 + i),
                           QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-preset"),
                           QStringLiteral("veryfast"), QStringLiteral("-crf"), QStringLiteral("23"),
                           QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), out};
    });
    // Any file still empty here means a tool or an encoder failed even with the kept parts;
    // nothing is written then.
    for (const QList<QByteArray>* made : {&photos, &heics, &videos}) {
        for (const QByteArray& file : *made) {
            if (file.isEmpty()) {
                std::fprintf(stderr, "A photo, HEIC photo or video could not be made.\n");
                return false;
            }
        }
    }
    // The media files in the order the messages name them: made one at a time as they are stored.
    struct MediaFile
    {
        std::string path;
        int kind;
        int number;
    };
    // Filled by fill in message order and read by media, so media has something to stream only
    // once fill has run.
    std::vector<MediaFile> files;
    const auto fill = [&files](ChatStorageBuilder& db) {
        int counts[3] = {0, 0, 0};
        // 2,300 files. Media slots number 125 a chat, 2,500 in all, so the list fills at 2,300: 18
        // chats give 2,250, chat 18 adds 50 more, and every later message stays text.
        const int total = kPhotos + kHeicPhotos + kVideos;
        for (int c = 0; c < kChats; ++c) {
            const std::string jid = std::to_string(4917600000000LL + c) + "@s.whatsapp.net";
            const auto chat = db.addChat(jid, "Friend " + std::to_string(c), false);
            for (int m = 0; m < kMessagesPerChat; ++m) {
                ChatStorageBuilder::Message message;
                message.fromMe = m % 3 == 0;
                message.date = 700000000.0 + c * 100000 + m * 60;
                message.text = "Message " + std::to_string(m) + " of chat " + std::to_string(c) + ".";
                if (m % kMessagesPerMedia == 0 && int(files.size()) < total) {
                    const int cycle = int(files.size()) % kMediaCycle;
                    // Positions 0 to 19 of each 23 are photos, 20 and 21 HEIC photos, 22 a video;
                    // the 100 cycles of 2,300 files give exactly 2,000, 200 and 100.
                    const int kind = cycle < 20 ? 0 : cycle < 22 ? 1 : 2;
                    const int number = counts[kind]++;
                    const char* const names[] = {"IMG_1%1.JPG", "IMG_2%1.HEIC", "VID_3%1.MP4"};
                    // The number within its kind, padded to four digits: photo 7 becomes
                    // "IMG_10007.JPG", and the highest, 1,999, still fits.
                    const QString name = QString::fromLatin1(names[kind]).arg(number, 4, 10, QLatin1Char('0'));
                    files.push_back({"Media/" + jid + "/" + name.toStdString(), kind, number});
                    // Type 2 for a video, 1 for both photo kinds; a media message carries no text.
                    message.type = kind == 2 ? 2 : 1;
                    message.text.clear();
                    message.mediaPath = files.back().path;
                }
                db.addMessage(chat, message);
            }
        }
    };
    const auto media = [&](const WhatsAppBackupWriter::AddMedia& add) {
        // One in five photos turned by EXIF: a quarter either way, or upside down.
        const int turns[] = {1, 6, 1, 3, 1, 8, 1, 1, 1, 1};
        for (const MediaFile& file : files) {
            // Photo n uses base n % 200 with n in its comment segment and orientation turns[n %
            // 10]; HEIC photo and video n take base n % 8 or n % 4 with n in a free box, so files
            // sharing a base still differ.
            const QByteArray bytes = file.kind == 0
                ? variant(photos.at(file.number % kDistinctPhotos), file.number, turns[file.number % 10])
                : withFreeBox((file.kind == 1 ? heics : videos).at(file.number % (file.kind == 1 ? kDistinctHeics
                                                                                                  : kDistinctVideos)),
                              file.number);
            // A refused file stops the streaming at once with false.
            if (!add(file.path, bytes.toStdString()))
                return false;
        }
        return true;
    };
    std::string error;
    // The writer's error text is printed as it is and no marker is written, so the next call of
    // provide starts over.
    if (!WhatsAppBackupWriter::writeStreaming(folder.toStdString(), fill, media, nullptr, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return false;
    }
    // Opening for writing creates the empty marker; whether that succeeds is make's result.
    QFile complete(folder + QLatin1Char('/') + QLatin1String(kComplete));
    return complete.open(QIODevice::WriteOnly);
}

} // namespace PhotoLibraryBackup
