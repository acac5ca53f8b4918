// The export manager over backups made by the backup writer: its folder layout,
// names made unique, HEIC pictures, avatars, chat blocks, progress, stop, copy
// failures and names from a backup that try to leave the export folder.

#include "AppChatFixture.h"
#include "ChatBackupFixture.h"
#include "EventWait.h"
#include "ExifTurn.h"
#include "ExportTree.h"
#include "ChatStorageBuilder.h"
#include "PeakMemory.h"
#include "PreviewTrees.h"
#include "MMLog.h"
#include "MediaFixtures.h"
#include "QBackupExportManager.h"
#include "QDataParserObject.h"
#include "QExportFileBatch.h"
#include "QExportFileCopier.h"
#include "QExportFolder.h"
#include "QExportPages.h"
#include "QExportPaths.h"
#include "QExportThumbnails.h"
#include "QExportWrite.h"
#include "QFileUtil.h"
#include "QMadeFolders.h"
#include "QScanManager.h"
#include "QWhatsappMessageNode.h"
#include "TemporaryFolderAt.h"
#include "WhatsAppBackupWriter.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <fcntl.h>
#include <climits>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <random>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>
#include <webp/demux.h>
#include <libheif/heif.h>

using ravel::fixtures::ChatStorageBuilder;

namespace {

// The app folder of a new export, or empty when it could not be made.
QString madeExportFolder(const QString& root, const QString& backupName, int app)
{
    int error = 0;
    const std::shared_ptr<QMadeFolders> folders = QExportPaths::makeExportFolder(root, backupName, app, error);
    return folders ? folders->path() : QString();
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString pageText(const QString& path) { return QString::fromUtf8(readAll(path)); }

// Every entry below folder, relative to it, sorted.
bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

ChatStorageBuilder::Message textMessage(const std::string& text, int day, int minute)
{
    ChatStorageBuilder::Message message;
    message.text = text;
    message.date = ChatStorageBuilder::appleTime(2024, 5, day, 12, minute);
    return message;
}

ChatStorageBuilder::Message pictureMessage(const std::string& mediaPath, int minute)
{
    ChatStorageBuilder::Message message;
    message.type = 1;
    message.date = ChatStorageBuilder::appleTime(2024, 5, 9, 10, minute);
    message.mediaPath = mediaPath;
    return message;
}

// Anna: 10 texts over 3 days. Ben: two pictures named a.jpg, a real and a
// broken HEIC picture, and a picture the backup does not hold.
bool writeMixedBackup(const QString& folder, const QByteArray& heic, std::string& error)
{
    const std::map<std::string, std::string> media = {
        {"Media/ben/1/a.jpg", "first a"},
        {"Media/ben/2/a.jpg", "second a"},
        {"Media/ben/3/x.heic", heic.toStdString()},
        {"Media/ben/3/y.heic", "not a picture"},
    };
    return WhatsAppBackupWriter::write(
        folder.toStdString(),
        [](ChatStorageBuilder& db) {
            const auto anna = db.addChat("491511@s.whatsapp.net", "Anna");
            int minute = 0;
            for (int day : {1, 1, 1, 1, 2, 2, 2, 3, 3, 3}) {
                db.addMessage(anna, textMessage("text " + std::to_string(minute), day, minute));
                ++minute;
            }
            const auto ben = db.addChat("491522@s.whatsapp.net", "Ben");
            db.addMessage(ben, pictureMessage("Media/ben/1/a.jpg", 1));
            db.addMessage(ben, pictureMessage("Media/ben/2/a.jpg", 2));
            db.addMessage(ben, pictureMessage("Media/ben/3/x.heic", 3));
            db.addMessage(ben, pictureMessage("Media/ben/3/y.heic", 4));
            db.addMessage(ben, pictureMessage("Media/ben/4/missing.jpg", 5));
        },
        media, nullptr, error);
}

// One chat of count pictures of size bytes each, so each is in Messages and Photos.
bool writePicturesBackup(const QString& folder, int count, int size, std::string& error)
{
    std::map<std::string, std::string> media;
    for (int i = 0; i < count; ++i)
        media["Media/p/" + std::to_string(i) + ".jpg"] = std::string(static_cast<size_t>(size), char('a' + i % 26));
    return WhatsAppBackupWriter::write(
        folder.toStdString(),
        [count](ChatStorageBuilder& db) {
            const auto chat = db.addChat("491533@s.whatsapp.net", "Carla");
            for (int i = 0; i < count; ++i)
                db.addMessage(chat, pictureMessage("Media/p/" + std::to_string(i) + ".jpg", i % 60));
        },
        media, nullptr, error);
}

// Lena: count texts "lena <n>" over days of ten, two at each minute, every
// seventh starred, every eleventh with a picture; Max: a text every fifth
// of them, the rows interleaved in the order sent.
bool writeLongChatBackup(const QString& folder, int count, std::string& error)
{
    std::map<std::string, std::string> media;
    for (int i = 0; i < count; i += 11)
        media["Media/l/" + std::to_string(i) + ".jpg"] = "picture " + std::to_string(i);
    return WhatsAppBackupWriter::write(
        folder.toStdString(),
        [count](ChatStorageBuilder& db) {
            const auto lena = db.addChat("491566@s.whatsapp.net", "Lena");
            const auto max = db.addChat("491577@s.whatsapp.net", "Max");
            for (int i = 0; i < count; ++i) {
                ChatStorageBuilder::Message message = textMessage("lena " + std::to_string(i), 1 + i / 10, (i % 10) / 2);
                message.starred = i % 7 == 3;
                message.fromMe = i % 3 == 0;
                if (i % 11 == 0) {
                    message.type = 1;
                    message.mediaPath = "Media/l/" + std::to_string(i) + ".jpg";
                }
                db.addMessage(lena, message);
                if (i % 5 == 0)
                    db.addMessage(max, textMessage("max " + std::to_string(i), 1 + i / 10, 7));
            }
        },
        media, nullptr, error);
}

// The numbers of the rows "lena <n>" of the Messages pages, in page order.
QList<int> lenaRows(const QString& folder)
{
    QList<int> rows;
    const QRegularExpression row(QStringLiteral("<td>lena (\\d+)</td>"));
    for (int page = 1; QFileInfo::exists(folder + "/" + QExportPages("Messages", 1, 0).fileName(page)); ++page) {
        auto found = row.globalMatch(pageText(folder + "/" + QExportPages("Messages", 1, 0).fileName(page)));
        while (found.hasNext())
            rows << found.next().captured(1).toInt();
    }
    return rows;
}

// The rows "lena <n>" writeLongChatBackup(count) gives in page order: every
// message but the pictures, then the starred copies of them.
QList<int> lenaTextRows(int count)
{
    QList<int> rows;
    for (int i = 0; i < count; ++i) {
        if (i % 11 != 0)
            rows << i;
    }
    for (int i = 3; i < count; i += 7) {
        if (i % 11 != 0)
            rows << i;
    }
    return rows;
}

// A write that, at the first write to the file named name, asks manager on
// its own thread for what ask does and waits for it to be done.
QExportWrite::Function askingAtFirstWrite(QBackupExportManager& manager, const QString& name,
                                          std::function<void()> ask)
{
    auto asked = std::make_shared<QAtomicInt>(0);
    return [&manager, name, ask, asked](int fd, const void* data, size_t size) -> ssize_t {
        char path[PATH_MAX] = {};
        const QByteArray link = "/proc/self/fd/" + QByteArray::number(fd);
        if (::readlink(link.constData(), path, sizeof(path) - 1) > 0 && QFile::decodeName(path).endsWith("/" + name)
            && asked->testAndSetOrdered(0, 1)) {
            QSemaphore done;
            QMetaObject::invokeMethod(&manager, [&] {
                ask();
                done.release();
            }, Qt::QueuedConnection);
            done.acquire();
        }
        return ::write(fd, data, size);
    };
}

// A write that fails with error at the first write to the file named name,
// and at every write after it to that file.
QExportWrite::Function failingAtPage(const QString& name, int error)
{
    return [name, error](int fd, const void* data, size_t size) -> ssize_t {
        char path[PATH_MAX] = {};
        const QByteArray link = "/proc/self/fd/" + QByteArray::number(fd);
        if (::readlink(link.constData(), path, sizeof(path) - 1) > 0 && QFile::decodeName(path).endsWith("/" + name)) {
            errno = error;
            return -1;
        }
        return ::write(fd, data, size);
    };
}

// A phone's photo stored on its side (4032 x 3024, of noise over a red left
// half and a blue right half) that EXIF orientation 6 shows upright, its red
// half on top.
QByteArray turnedPhonePhoto()
{
    QImage stored(4032, 3024, QImage::Format_RGB32);
    std::mt19937 noise(6);
    for (int y = 0; y < stored.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(stored.scanLine(y));
        for (int x = 0; x < stored.width(); ++x) {
            const int grain = int(noise() % 64);
            line[x] = x < stored.width() / 2 ? qRgb(191 + grain, grain, grain) : qRgb(grain, grain, 191 + grain);
        }
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    stored.save(&buffer, "JPG", 92);
    return withExifOrientation6(bytes);
}

// A HEIC photo of stored's pixels, which orientation (EXIF's values, kept in
// the file as a turn and a mirror) shows turned; empty when it cannot be encoded.
QByteArray heicPhoto(const QImage& stored, heif_orientation orientation)
{
    const QImage rows = stored.convertToFormat(QImage::Format_RGB888);
    heif_context* context = heif_context_alloc();
    heif_encoder* encoder = nullptr;
    heif_image* image = nullptr;
    heif_encoding_options* options = heif_encoding_options_alloc();
    options->image_orientation = orientation;
    bool ok = heif_context_get_encoder_for_format(context, heif_compression_HEVC, &encoder).code == heif_error_Ok
        && heif_image_create(rows.width(), rows.height(), heif_colorspace_RGB, heif_chroma_interleaved_RGB, &image).code
            == heif_error_Ok
        && heif_image_add_plane(image, heif_channel_interleaved, rows.width(), rows.height(), 8).code == heif_error_Ok;
    if (ok) {
        int stride = 0;
        uint8_t* plane = heif_image_get_plane(image, heif_channel_interleaved, &stride);
        for (int y = 0; y < rows.height(); ++y)
            std::memcpy(plane + static_cast<size_t>(stride) * y, rows.constScanLine(y), size_t(rows.width()) * 3);
        ok = heif_context_encode_image(context, image, encoder, options, nullptr).code == heif_error_Ok;
    }
    QTemporaryDir work;
    const QString path = work.filePath("photo.heic");
    ok = ok && heif_context_write_to_file(context, QFile::encodeName(path).constData()).code == heif_error_Ok;
    heif_encoding_options_free(options);
    if (image)
        heif_image_release(image);
    if (encoder)
        heif_encoder_release(encoder);
    heif_context_free(context);
    return ok ? readAll(path) : QByteArray();
}

// A picture of width x height: red above, blue below, or when turned red on
// the left, blue on the right; rotated 180 degrees, the other way round.
QImage halves(int width, int height, bool turned, bool flipped)
{
    QImage picture(width, height, QImage::Format_RGB32);
    QPainter painter(&picture);
    const QColor first = flipped ? QColor(Qt::blue) : QColor(Qt::red);
    const QColor second = flipped ? QColor(Qt::red) : QColor(Qt::blue);
    if (turned) {
        painter.fillRect(0, 0, width / 2, height, first);
        painter.fillRect(width / 2, 0, width - width / 2, height, second);
    } else {
        painter.fillRect(0, 0, width, height / 2, first);
        painter.fillRect(0, height / 2, width, height - height / 2, second);
    }
    painter.end();
    return picture;
}

// One chat of one phone photo named name, so that it is in Messages and Photos.
bool writePhonePhotoBackup(const QString& folder, const std::string& name, const QByteArray& photo,
                           std::string& error)
{
    return WhatsAppBackupWriter::write(
        folder.toStdString(),
        [&name](ChatStorageBuilder& db) {
            const auto chat = db.addChat("491544@s.whatsapp.net", "Dora");
            db.addMessage(chat, pictureMessage("Media/d/" + name, 1));
        },
        {{"Media/d/" + name, photo.toStdString()}}, nullptr, error);
}

// One chat of a phone photo, a HEIC photo, a clip and a picture small enough
// to be its own thumbnail: each in Messages and in Photos or Videos.
bool writeSharedFilesBackup(const QString& folder, const QByteArray& heic, std::string& error)
{
    QImage small(120, 90, QImage::Format_RGB32);
    small.fill(Qt::darkGreen);
    QByteArray smallBytes;
    QBuffer buffer(&smallBytes);
    buffer.open(QIODevice::WriteOnly);
    small.save(&buffer, "PNG");
    ChatStorageBuilder::Message clip = pictureMessage("Media/e/clip.mp4", 3);
    clip.type = 2;
    return WhatsAppBackupWriter::write(
        folder.toStdString(),
        [&clip](ChatStorageBuilder& db) {
            const auto chat = db.addChat("491555@s.whatsapp.net", "Emil");
            db.addMessage(chat, pictureMessage("Media/e/IMG_0006.JPG", 1));
            db.addMessage(chat, pictureMessage("Media/e/x.heic", 2));
            db.addMessage(chat, clip);
            db.addMessage(chat, pictureMessage("Media/e/small.png", 4));
        },
        {{"Media/e/IMG_0006.JPG", turnedPhonePhoto().toStdString()},
         {"Media/e/x.heic", heic.toStdString()},
         {"Media/e/clip.mp4", std::string(300000, 'v')},
         {"Media/e/small.png", smallBytes.toStdString()}},
        nullptr, error);
}

// A disk of room bytes that refuses the write that finds it full with
// ENOSPC, then, when it fills only for a moment, has room again. Any thread.
struct FillingDisk
{
    explicit FillingDisk(qint64 room, bool moment)
        : room(room)
        , moment(moment)
    {
    }

    QExportWrite::Function function()
    {
        return [this](int fd, const void* data, size_t size) -> ssize_t {
            std::lock_guard<std::mutex> lock(mutex);
            if (full)
                noteFileAfterFull(fd);
            if (room == 0) {
                full = true;
                room = moment ? -1 : 0;
                errno = ENOSPC;
                return -1;
            }
            const size_t taken = room < 0 ? size : qMin(size, static_cast<size_t>(room));
            const ssize_t written = ::write(fd, data, taken);
            if (room > 0 && written > 0)
                room -= written;
            return written;
        };
    }

    // A file under way may take several writes to end; what counts is how many files.
    void noteFileAfterFull(int fd)
    {
        char name[PATH_MAX] = {};
        const QByteArray link = "/proc/self/fd/" + QByteArray::number(fd);
        if (::readlink(link.constData(), name, sizeof(name) - 1) > 0)
            filesAfterFull.insert(QFile::decodeName(name).section(QLatin1Char('/'), -2));
    }

    std::mutex mutex;
    qint64 room;
    const bool moment;
    bool full = false;
    QSet<QString> filesAfterFull;
};

QString logText(const QTemporaryDir& work) { return QString::fromUtf8(readAll(work.filePath("log.txt"))); }

// Where a backup keeps the file of domain and path.
QString storagePath(const QString& backup, const QString& domain, const QString& path)
{
    const QString id = QString::fromLatin1(
        QCryptographicHash::hash((domain + '-' + path).toUtf8(), QCryptographicHash::Sha1).toHex());
    return backup + '/' + id.left(2) + '/' + id;
}

const QString kClipPath = QStringLiteral("Message/Media/%1/4/2/clip.mp4").arg(ChatBackupFixture::kAnnaJid);

// One export and what it reported.
struct ExportWatch
{
    explicit ExportWatch(QBackupExportManager& manager)
        : progress(&manager, &QBackupExportManager::emitExportProgress)
        , finished(&manager, &QBackupExportManager::emitExportFinish)
    {
    }
    bool waitForEnd() { return finished.count() > 0 || finished.wait(EventWait::kDeadlineMs); }
    bool succeeded() const { return finished.count() == 1 && finished.at(0).at(0).toBool(); }
    QList<float> percents() const
    {
        QList<float> values;
        for (const QList<QVariant>& arguments : progress)
            values << arguments.at(0).toFloat();
        return values;
    }

    QSignalSpy progress;
    QSignalSpy finished;
};

// Exports the preview's trees into folder; whether the export succeeded.
bool exportsCleanly(const QBackupExportManager::CategoryTrees& trees, const QString& folder)
{
    QBackupExportManager manager;
    ExportWatch watch(manager);
    return manager.startExport(trees, folder) && watch.waitForEnd() && watch.succeeded();
}

// The rows of a category page.
int pageRows(const QString& page) { return pageText(page).count("<!-- Data Lists begin -->"); }

// Whether the export's percentages rise from the scan's share by one step a row
// written, evenly to 100, the export's end last.
bool stepsFollowRows(const QList<float>& percents, int rows)
{
    if (percents.isEmpty() || percents.last() != 100.0f)
        return false;
    QList<float> steps;
    for (int i = 0; i + 1 < percents.size(); ++i) {
        if (percents[i] < 0 || (i > 0 && percents[i] < percents[i - 1]))
            return false;
        if (percents[i] > 20)
            steps << percents[i];
    }
    if (steps.size() != rows) {
        qWarning("%d steps for %d rows", int(steps.size()), rows);
        return false;
    }
    for (int k = 0; k < steps.size(); ++k) {
        if (steps[k] != static_cast<float>(20.0 + 80.0 * (k + 1) / rows))
            return false;
    }
    return true;
}

// The picture a browser shows for the file (its first frame when it moves):
// Qt's readers, or libwebp for a WebP file, which Qt here does not read.
QImage shownPicture(const QString& path)
{
    QImage picture(path);
    if (!picture.isNull())
        return picture;
    const QByteArray bytes = readAll(path);
    WebPData data{reinterpret_cast<const uint8_t*>(bytes.constData()), static_cast<size_t>(bytes.size())};
    WebPAnimDecoderOptions options;
    if (!WebPAnimDecoderOptionsInit(&options))
        return QImage();
    options.color_mode = MODE_RGBA;
    WebPAnimDecoder* decoder = WebPAnimDecoderNew(&data, &options);
    WebPAnimInfo info;
    uint8_t* frame = nullptr;
    int time = 0;
    if (decoder && WebPAnimDecoderGetInfo(decoder, &info) && WebPAnimDecoderGetNext(decoder, &frame, &time)) {
        const int width = static_cast<int>(info.canvas_width);
        const int height = static_cast<int>(info.canvas_height);
        picture = QImage(frame, width, height, width * 4, QImage::Format_RGBA8888).copy();
    }
    WebPAnimDecoderDelete(decoder);
    return picture;
}

// Exports the backup from disk into folder; whether the export succeeded.
bool exportsCleanly(const QString& backup, const QString& folder, const QString& work, Wat_Ui::RecoveryTypes types,
                    Wat_Ui::RecoveryAppType app = Wat_Ui::WhatsApp)
{
    QBackupExportManager manager;
    ExportWatch watch(manager);
    return manager.startExport(backup, folder, app, work, QString(), types) && watch.waitForEnd() && watch.succeeded();
}

} // namespace

class TestExportManager : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void diskRouteWritesTheLayout();
    void diskRouteProgress();
    void diskRouteWithoutCategoryWritesNothing();
    void missingBackupDoesNotStart();
    void encryptedBackupExportsOnlyWithItsPassword_data();
    void encryptedBackupExportsOnlyWithItsPassword();
    void previewRouteWritesOnlyMarkedItems();
    void diskRouteWritesEveryChatAsThePreviewRouteDoes();
    void diskRouteWritesEveryFileAsThePreviewRouteDoes_data();
    void diskRouteWritesEveryFileAsThePreviewRouteDoes();
    void longChatIsReadAPageAtATimeIntoTheSamePages_data();
    void longChatIsReadAPageAtATimeIntoTheSamePages();
    void stopBetweenAChatsStretchesEndsTheExport();
    void manyPagesAreWrittenInRunsIntoTheSamePages_data();
    void manyPagesAreWrittenInRunsIntoTheSamePages();
    void failureOrStopInOneRunEndsEveryRun_data();
    void failureOrStopInOneRunEndsEveryRun();
    void databaseCutShortAfterTheScanIsNotReadAgain();
    void fullTemporaryFolderWhileTheMessagesAreKeptFailsTheExport();
    void previewKeepsEveryMessageAfterAnExport();
    void chatBlockSpansItsMessages();
    void groupChatsNameTheSenderOfEachIncomingMessage_data();
    void groupChatsNameTheSenderOfEachIncomingMessage();
    void avatarsOfOneNameAreNumbered();
    void emptyPreviewFinishesWithoutPages();
    void stopTakesBackEveryPageAndNeverSucceeds();
    void fileThatCannotBeCopiedFailsTheExport_data();
    void fileThatCannotBeCopiedFailsTheExport();
    void rowWithoutAFileIsNeverNamedNotCopied();
    void pageNeverTakesThePlaceOfWhatHoldsItsName_data();
    void pageNeverTakesThePlaceOfWhatHoldsItsName();
    void diskWithoutPermissionsStillExports_data();
    void diskWithoutPermissionsStillExports();
    void folderLeftBeforeMustBeMadePrivate();
    void fullDiskEndsTheExportAtOnce_data();
    void fullDiskEndsTheExportAtOnce();
    void fullTmpfsEndsTheExportAtOnce_data();
    void fullTmpfsEndsTheExportAtOnce();
    void backupGoneBeforeTheExportFailsIt();
    void exportPathsContainOnlyWhatIsInside_data();
    void exportPathsContainOnlyWhatIsInside();
    void relativeExportRootIsTakenFromTheCurrentFolder();
    void longNamesAreShortenedToFit_data();
    void longNamesAreShortenedToFit();
    void relativeBackupPathCopiesItsFiles();
    void encryptedBackupWithoutOneFileExportsTheRest_data();
    void encryptedBackupWithoutOneFileExportsTheRest();
    void avatarsTakeAnExtensionFromTheirContent();
    void hostileNamesStayInsideTheExport_data();
    void hostileNamesStayInsideTheExport();
    void hostileBackupNamesStayInsideTheRoot_data();
    void hostileBackupNamesStayInsideTheRoot();
    void uniqueNamesSplitAtTheFileNamesDot_data();
    void uniqueNamesSplitAtTheFileNamesDot();
    void exportFilesAreNeverWrittenThroughALink();
    void copierNeverWritesOverAFileNorThroughALink_data();
    void copierNeverWritesOverAFileNorThroughALink();
    void filesTakeTheNextNameWhenTheirsIsTaken();
    void secondNameNeverFollowsALinkInTheFirstsPlace_data();
    void secondNameNeverFollowsALinkInTheFirstsPlace();
    void folderMakesItsFilesInsideItselfOnly_data();
    void folderMakesItsFilesInsideItselfOnly();
    void phonePhotoShowsASmallUprightThumbnail_data();
    void phonePhotoShowsASmallUprightThumbnail();
    void heicPhotoIsConvertedOutsideTheProgram();
    void stickersShowAsThePhoneShowedThem_data();
    void stickersShowAsThePhoneShowedThem();
    void thumbnailNamesStayInsideTheirFolder_data();
    void thumbnailNamesStayInsideTheirFolder();
    void webpAndAvifPhotosHaveThumbnails_data();
    void webpAndAvifPhotosHaveThumbnails();
    void aFileOfTwoCategoriesIsWrittenOnce_data();
    void aFileOfTwoCategoriesIsWrittenOnce();
    void aPictureThatFitsTheBoxIsItsOwnThumbnail();

private:
    // The backup of writeSharedFilesBackup, written by the first test that needs it.
    QString sharedFilesBackup();
    // The backup of writeLongChatBackup of 130 messages, written by the first test that needs it.
    QString longChatBackup(int count = 130);

    QString newExportFolder();
    // Exports backup by the manager's own scan and by the preview's trees, in
    // pages of pageRows rows, into two new folders; false when either fails.
    bool exportsByBothRoutes(const QString& backup, Wat_Ui::RecoveryTypes types, int pageRows, QString& fromDisk,
                             QString& fromPreview);

    QTemporaryDir m_work;
    QString m_mixed;
    QString m_fixture;
    QString m_stickerExport; // written once by the first sticker row
    QString m_encrypted;
    QString m_apps; // written once by the first group chat row
    // The backups of writeLongChatBackup by their count.
    QMap<int, QString> m_longChats;
    int m_exports = 0;
};

void TestExportManager::initTestCase()
{
    QVERIFY(m_work.isValid());
    MMLogEnable(1);
    QCOMPARE(MMLogInit(qPrintable(m_work.path()), "log.txt"), 1);
    std::string error;
    MediaFixtures media;
    REQUIRE_MEDIA_FIXTURES(media);
    m_mixed = m_work.filePath("mixed");
    QVERIFY2(writeMixedBackup(m_mixed, readAll(media.path("photo.heic")), error), error.c_str());
    m_fixture = m_work.filePath("fixture");
    QVERIFY2(ChatBackupFixture::write(m_fixture.toStdString(), nullptr, error), error.c_str());
    m_encrypted = m_work.filePath("encrypted");
    const ravel::BackupEncryption lock{"open sesame", 1000, 10};
    QVERIFY2(ChatBackupFixture::write(m_encrypted.toStdString(), &lock, error), error.c_str());
}

QString TestExportManager::newExportFolder()
{
    const QString folder = m_work.filePath(QString("exports/%1/B/WhatsApp").arg(++m_exports));
    QDir().mkpath(folder);
    return folder;
}

void TestExportManager::diskRouteWritesTheLayout()
{
    const QString folder = newExportFolder();
    QBackupExportManager manager;
    ExportWatch watch(manager);
    QVERIFY(manager.startExport(m_mixed, folder, Wat_Ui::WhatsApp, m_work.filePath("decrypt"), QString(),
                                Wat_Ui::Recovery_All));
    QVERIFY(watch.waitForEnd());
    QVERIFY(watch.succeeded());
    // Only the picture that can be read has a thumbnail.
    QCOMPARE(listTree(folder),
             (QStringList{"Messages", "Messages.html", "Messages/a(1).jpg", "Messages/a.jpg", "Messages/x.JPG",
                          "Messages/y.heic", "Messages_thumbnails", "Messages_thumbnails/x.JPG.jpg", "Photos",
                          "Photos.html", "Photos/a(1).jpg", "Photos/a.jpg", "Photos/x.JPG", "Photos/y.heic",
                          "Photos_thumbnails", "Photos_thumbnails/x.JPG.jpg"}));
    QCOMPARE(QImageReader(folder + "/Photos_thumbnails/x.JPG.jpg").size(), QSize(200, 150));
    QCOMPARE(readAll(folder + "/Photos/a.jpg") + readAll(folder + "/Photos/a(1).jpg"), QByteArray("first asecond a"));
    QImageReader converted(folder + "/Photos/x.JPG");
    QCOMPARE(converted.format(), QByteArray("jpeg"));
    QCOMPARE(converted.size(), QSize(320, 240));
    QCOMPARE(readAll(folder + "/Photos/y.heic"), QByteArray("not a picture"));
    const QString photos = pageText(folder + "/Photos.html");
    QVERIFY(photos.contains("<h2>Photos(5)</h2>"));
    // The picture the backup does not hold keeps its row, named as missing; nothing links to it.
    QVERIFY(photos.contains("\n<td>missing.jpg</td>\n<td>missing.jpg (Not in the backup)</td>"));
    QVERIFY(!photos.contains("missing.jpg\""));
    QVERIFY(photos.contains("<td><a href=\"./Photos/a(1).jpg\" title=\"a.jpg\""));
    QVERIFY(photos.contains("<a href=\"./Photos/x.JPG\" title=\"x.heic\" target=\"_blank\">"
                            "<img src=\"./Photos_thumbnails/x.JPG.jpg\""));
    // What cannot be read shows as itself.
    QVERIFY(photos.contains("<a href=\"./Photos/y.heic\" title=\"y.heic\" target=\"_blank\"><img src=\"./Photos/y.heic\""));
    QVERIFY(photos.contains("<img src=\"./Photos/a(1).jpg\""));
    const QString messages = pageText(folder + "/Messages.html");
    QVERIFY(messages.contains("./Messages/a(1).jpg"));
    QVERIFY(messages.contains("<a href=\"./Messages/x.JPG\" title=\"x.heic\" target=\"_blank\">"
                              "<img src=\"./Messages_thumbnails/x.JPG.jpg\""));
    QVERIFY(messages.contains("<td>missing.jpg (Not in the backup)</td>"));
    QVERIFY(!messages.contains("./Messages/missing.jpg"));
    QCOMPARE(QThreadPool::globalInstance()->maxThreadCount(), QThread::idealThreadCount());
}

void TestExportManager::diskRouteProgress()
{
    const QString folder = newExportFolder();
    QBackupExportManager manager;
    ExportWatch watch(manager);
    QVERIFY(manager.startExport(m_mixed, folder, Wat_Ui::WhatsApp, m_work.filePath("decrypt"), QString(),
                                Wat_Ui::Recovery_Messages | Wat_Ui::Recovery_Photos));
    QVERIFY(watch.waitForEnd());
    QVERIFY(watch.succeeded());
    // Each step is one row written, a message or a file: a chat of many
    // messages moves the bar as far as as many files.
    const int messages = pageRows(folder + "/Messages.html");
    QCOMPARE(pageRows(folder + "/Photos.html"), 5);
    QVERIFY(messages > 2);
    QVERIFY(stepsFollowRows(watch.percents(), messages + 5));
}

void TestExportManager::diskRouteWithoutCategoryWritesNothing()
{
    const QString folder = newExportFolder();
    QBackupExportManager manager;
    ExportWatch watch(manager);
    if (manager.startExport(m_mixed, folder, Wat_Ui::WhatsApp, m_work.filePath("decrypt"), QString(),
                            Wat_Ui::RecoveryTypes())) {
        QVERIFY(watch.waitForEnd());
        QVERIFY(!watch.succeeded());
    }
    EventWait::letStraysShow(100);
    QVERIFY(!watch.succeeded());
    QCOMPARE(listTree(folder), QStringList());
}

void TestExportManager::encryptedBackupExportsOnlyWithItsPassword_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("succeeds");
    QTest::newRow("wrong password") << QString("open sesam") << false;
    QTest::newRow("right password") << QString("open sesame") << true;
    // Decrypted by the right password's row: the filled folder is no way around the check.
    QTest::newRow("wrong password after the right one") << QString("open sesam") << false;
}

void TestExportManager::encryptedBackupExportsOnlyWithItsPassword()
{
    QFETCH(QString, password);
    QFETCH(bool, succeeds);
    const QString folder = newExportFolder();
    QBackupExportManager manager;
    ExportWatch watch(manager);
    QVERIFY(manager.startExport(m_encrypted, folder, Wat_Ui::WhatsApp, m_work.filePath("decrypt-encrypted"), password,
                                Wat_Ui::Recovery_All));
    QVERIFY(watch.waitForEnd());
    QCOMPARE(watch.succeeded(), succeeds);
    QCOMPARE(QFileInfo::exists(folder + "/Messages.html"), succeeds);
    // A backup that does not open has its own reason.
    QCOMPARE(manager.failure(), succeeds ? QBackupExportManager::NoFailure : QBackupExportManager::BackupDamaged);
}

void TestExportManager::missingBackupDoesNotStart()
{
    QBackupExportManager manager;
    ExportWatch watch(manager);
    QVERIFY(!manager.startExport(m_work.filePath("no such backup"), newExportFolder(), Wat_Ui::WhatsApp,
                                 m_work.filePath("decrypt"), QString(), Wat_Ui::Recovery_All));
    EventWait::letStraysShow(100);
    QCOMPARE(watch.finished.count(), 0);
    QCOMPARE(manager.failure(), QBackupExportManager::BackupMissing);
}

void TestExportManager::previewRouteWritesOnlyMarkedItems()
{
    PreviewTrees preview(m_mixed, Wat_Ui::Recovery_All);
    QVERIFY(preview.ok);
    QTreeNode* photos = preview.rootOf(4);
    QCOMPARE(photos->getChildrenCount(), 5);
    for (int i = 0; i < photos->getChildrenCount(); ++i)
        static_cast<QBaseIOSFileNode*>(photos->getChildren(i))->setIsExport(false);
    QWhatsappMessageNode* ben = preview.chat("Ben");
    QVERIFY(ben);
    static_cast<QBaseIOSFileNode*>(ben->getChildren(0)->getChildren(0))->setIsExport(false);

    const QString folder = newExportFolder();
    QBackupExportManager manager;
    ExportWatch watch(manager);
    QVERIFY(manager.startExport(preview.trees, folder));
    QVERIFY(watch.waitForEnd());
    QVERIFY(watch.succeeded());
    // Unmarked rows are no part of the bar: it moves evenly to 100 with those written.
    QVERIFY(stepsFollowRows(watch.percents(), pageRows(folder + "/Messages.html")));
    // No page and no folder for a category without marked items.
    QVERIFY(!QFileInfo::exists(folder + "/Photos.html"));
    QVERIFY(!QFileInfo::exists(folder + "/Photos"));
    const QString messages = pageText(folder + "/Messages.html");
    QVERIFY(messages.contains("<td rowspan=\"4\">Ben</td>"));
    QCOMPARE(listTree(folder + "/Messages"), (QStringList{"a.jpg", "x.JPG", "y.heic"}));
    QCOMPARE(readAll(folder + "/Messages/a.jpg"), QByteArray("second a"));
}

// Each chat's messages, by chat, as the preview shows them.
static QStringList messagesByChat(QTreeNode* chats)
{
    QStringList counts;
    for (int i = 0; i < chats->getChildrenCount(); ++i) {
        auto* chat = static_cast<QWhatsappMessageNode*>(chats->getChildren(i));
        int messages = 0;
        for (int d = 0; d < chat->getChildrenCount(); ++d)
            messages += chat->getChildren(d)->getChildrenCount();
        counts << QStringLiteral("%1: %2").arg(QString::fromStdString(chat->getMessageName())).arg(messages);
    }
    return counts;
}

void TestExportManager::diskRouteWritesEveryChatAsThePreviewRouteDoes()
{
    // The disk route frees each chat's messages once written: every chat is still written in full.
    const QString fromDisk = newExportFolder();
    QVERIFY(exportsCleanly(m_fixture, fromDisk, m_work.filePath("decrypt"), Wat_Ui::Recovery_Messages));
    PreviewTrees preview(m_fixture, Wat_Ui::Recovery_Messages);
    QVERIFY(preview.ok);
    QVERIFY(preview.rootOf(1)->getChildrenCount() > 2);
    const QString fromPreview = newExportFolder();
    QVERIFY(exportsCleanly(preview.trees, fromPreview));
    QCOMPARE(listTree(fromDisk), listTree(fromPreview));
    QCOMPARE(pageText(fromDisk + "/Messages.html"), pageText(fromPreview + "/Messages.html"));
}

void TestExportManager::diskRouteWritesEveryFileAsThePreviewRouteDoes_data()
{
    QTest::addColumn<QString>("backup");
    QTest::addColumn<int>("pageRows");
    QTest::newRow("every kind of file, a page of 2 rows") << m_fixture << 2;
    QTest::newRow("pictures of one name, a missing one, a page of 1 row") << m_mixed << 1;
    QTest::newRow("every kind of file, one page") << m_fixture << 1000;
}

// The export's own scan keeps each file and starred entry as a record, not a
// node, and makes its node again while its page is written: the pages and
// files are those the preview's trees give.
void TestExportManager::diskRouteWritesEveryFileAsThePreviewRouteDoes()
{
    QFETCH(QString, backup);
    QFETCH(int, pageRows);
    QString fromDisk;
    QString fromPreview;
    QVERIFY(exportsByBothRoutes(backup, Wat_Ui::Recovery_All, pageRows, fromDisk, fromPreview));
    const QStringList written = listTree(fromDisk);
    QCOMPARE(written, listTree(fromPreview));
    QVERIFY(written.contains("Photos.html"));
    const QStringList pages = QDir(fromDisk).entryList({"*.html"});
    QVERIFY(pages.size() > 2);
    for (const QString& page : pages)
        QCOMPARE(pageText(fromDisk + "/" + page), pageText(fromPreview + "/" + page));
}

bool TestExportManager::exportsByBothRoutes(const QString& backup, Wat_Ui::RecoveryTypes types, int pageRows,
                                            QString& fromDisk, QString& fromPreview)
{
    fromDisk = newExportFolder();
    {
        QBackupExportManager manager;
        manager.setPageRows(pageRows);
        ExportWatch watch(manager);
        if (!manager.startExport(backup, fromDisk, Wat_Ui::WhatsApp, m_work.filePath("decrypt"), QString(), types)
            || !watch.waitForEnd() || !watch.succeeded())
            return false;
    }
    PreviewTrees preview(backup, types);
    if (!preview.ok)
        return false;
    fromPreview = newExportFolder();
    QBackupExportManager manager;
    manager.setPageRows(pageRows);
    ExportWatch watch(manager);
    return manager.startExport(preview.trees, fromPreview, backup) && watch.waitForEnd() && watch.succeeded();
}

QString TestExportManager::longChatBackup(int count)
{
    if (!m_longChats.contains(count)) {
        std::string error;
        const QString folder = m_work.filePath(QStringLiteral("long-chat-%1").arg(count));
        if (!writeLongChatBackup(folder, count, error)) {
            qWarning("%s", error.c_str());
            return QString();
        }
        m_longChats.insert(count, folder);
    }
    return m_longChats.value(count);
}

void TestExportManager::longChatIsReadAPageAtATimeIntoTheSamePages_data()
{
    QTest::addColumn<int>("pageRows");
    // Stretches that end inside a day and between two rows of one minute,
    // and a page's rows as many as a chat's.
    QTest::newRow("7 rows") << 7;
    QTest::newRow("40 rows") << 40;
    QTest::newRow("130 rows") << 130;
}

// The export's own scan keeps no message: each chat is read again a page's
// rows at a time as it is written, into the pages the preview's trees give.
void TestExportManager::longChatIsReadAPageAtATimeIntoTheSamePages()
{
    QFETCH(int, pageRows);
    const QString backup = longChatBackup();
    QVERIFY(!backup.isEmpty());
    QString fromDisk;
    QString fromPreview;
    QVERIFY(exportsByBothRoutes(backup, Wat_Ui::Recovery_Messages, pageRows, fromDisk, fromPreview));
    QCOMPARE(listTree(fromDisk), listTree(fromPreview));
    const QStringList pages = QDir(fromDisk).entryList({"*.html"});
    // Lena's 130 rows, Max's 26 and the 19 starred copies.
    QCOMPARE(pages.size(), (130 + 26 + 19 + pageRows - 1) / pageRows);
    for (const QString& page : pages)
        QCOMPARE(pageText(fromDisk + "/" + page), pageText(fromPreview + "/" + page));
    // Every message once, in order, then the starred copies; a picture's row names its file.
    QCOMPARE(lenaRows(fromDisk), lenaTextRows(130));
    if (pages.size() > 1) {
        const QString first = pageText(fromDisk + "/Messages.html");
        QVERIFY(first.contains(QStringLiteral("Page 1 of %1").arg(pages.size())));
        // Max's last message is the later: his chat comes first.
        QVERIFY(first.contains("<a href=\"Messages.html#group-1\">Max</a>"));
        const int lenaPage = 26 / pageRows + 1;
        QVERIFY2(first.contains(QStringLiteral("<a href=\"%1#group-2\">Lena</a>")
                                    .arg(QExportPages("Messages", 1, 0).fileName(lenaPage))),
                 qPrintable(first));
    }
}

// A stop asked for while a chat's rows are written, part way through the
// chat, ends the export: what it wrote is taken back, as a failed export's is.
void TestExportManager::stopBetweenAChatsStretchesEndsTheExport()
{
    const QString backup = longChatBackup();
    QVERIFY(!backup.isEmpty());
    const QString folder = newExportFolder();
    QBackupExportManager manager;
    manager.setPageRows(5);
    // Max's 26 rows first, then Lena's from the sixth page on.
    QStringList pagesAtTheStop;
    QList<int> written;
    manager.setWriteFunction(askingAtFirstWrite(manager, "Messages_9.html", [&] {
        pagesAtTheStop = QDir(folder).entryList({"*.html"});
        written = lenaRows(folder);
        manager.stopExport();
    }));
    ExportWatch watch(manager);
    QVERIFY(manager.startExport(backup, folder, Wat_Ui::WhatsApp, m_work.filePath("decrypt"), QString(),
                                Wat_Ui::Recovery_Messages));
    QVERIFY(watch.waitForEnd());
    QVERIFY(manager.isStopped());
    QVERIFY(!watch.succeeded());
    QCOMPARE(pagesAtTheStop.size(), 9);
    QCOMPARE(listTree(folder), QStringList());
    QList<int> first;
    for (int i = 0; first.size() < written.size(); ++i) {
        if (i % 11 != 0)
            first << i;
    }
    QCOMPARE(written, first);
    QVERIFY(!written.isEmpty());
    QVERIFY(written.size() < 20);
}

void TestExportManager::manyPagesAreWrittenInRunsIntoTheSamePages_data()
{
    QTest::addColumn<int>("pageRows");
    // Runs that begin inside a chat, and on pages of the usual size.
    QTest::newRow("7 rows") << 7;
    QTest::newRow("1000 rows") << int(QBackupExportManager::kPageRows);
}

// Lena's 16,000 rows, Max's 3,200 and 2,078 starred copies: pages enough for
// the Messages pages to be written in several runs at once.
constexpr int kManyPagesChat = 16000;

// The export's own scan keeps the messages as records, which several runs of
// pages read at once: the pages are those one writer writes from the preview's trees.
void TestExportManager::manyPagesAreWrittenInRunsIntoTheSamePages()
{
    QFETCH(int, pageRows);
    const QString backup = longChatBackup(kManyPagesChat);
    QVERIFY(!backup.isEmpty());
    QString fromDisk;
    QString fromPreview;
    QVERIFY(exportsByBothRoutes(backup, Wat_Ui::Recovery_Messages, pageRows, fromDisk, fromPreview));
    QVERIFY(logText(m_work).contains("export writes the Messages pages in 4 runs"));
    QCOMPARE(listTree(fromDisk), listTree(fromPreview));
    const QStringList pages = QDir(fromDisk).entryList({"*.html"});
    QCOMPARE(pages.size(), (kManyPagesChat + 3200 + 2078 + pageRows - 1) / pageRows);
    for (const QString& page : pages)
        QCOMPARE(pageText(fromDisk + "/" + page), pageText(fromPreview + "/" + page));
    QCOMPARE(lenaRows(fromDisk), lenaTextRows(kManyPagesChat));
}

void TestExportManager::failureOrStopInOneRunEndsEveryRun_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<int>("error");
    QTest::addColumn<int>("failure");
    // Pages of 7 rows, 3,040 of them: pages of the second run and of the last;
    // no error: a stop asked for at the page's first write.
    QTest::newRow("second run, disk full") << "Messages_800.html" << ENOSPC << int(QBackupExportManager::NoSpace);
    QTest::newRow("last run, write failed") << "Messages_2400.html" << EIO << int(QBackupExportManager::WriteFailed);
    QTest::newRow("last run, stopped") << "Messages_2400.html" << 0 << int(QBackupExportManager::NoFailure);
}

// A page of one run that cannot be written, or a stop, ends the others as
// they write: the export fails and takes back every page of every run.
void TestExportManager::failureOrStopInOneRunEndsEveryRun()
{
    QFETCH(QString, page);
    QFETCH(int, error);
    QFETCH(int, failure);
    const QString backup = longChatBackup(kManyPagesChat);
    QVERIFY(!backup.isEmpty());
    const QString folder = newExportFolder();
    QVERIFY(writeFile(folder + "/placed before.txt", "mine"));
    QBackupExportManager manager;
    manager.setPageRows(7);
    manager.setWriteFunction(error != 0 ? failingAtPage(page, error)
                                        : askingAtFirstWrite(manager, page, [&manager] { manager.stopExport(); }));
    ExportWatch watch(manager);
    QVERIFY(manager.startExport(backup, folder, Wat_Ui::WhatsApp, m_work.filePath("decrypt"), QString(),
                                Wat_Ui::Recovery_Messages));
    QVERIFY(watch.waitForEnd());
    QVERIFY(!watch.succeeded());
    QCOMPARE(manager.isStopped(), error == 0);
    QCOMPARE(int(manager.failure()), failure);
    QCOMPARE(listTree(folder), QStringList{"placed before.txt"});
}

// The chat database cut short under the scan's held descriptor once the scan
// has read it, and the check judged it: the pages are written from what the
// scan read, which is all of every chat, and the database is not read again.
void TestExportManager::databaseCutShortAfterTheScanIsNotReadAgain()
{
    const QString backup = m_work.filePath("cut-after-the-scan");
    std::string error;
    // Larger than the library's page cache: a chat read again would read the file.
    const int count = 20000;
    QVERIFY2(writeLongChatBackup(backup, count, error), error.c_str());
    const QString database = storagePath(backup, ChatBackupFixture::kWhatsAppDomain, "ChatStorage.sqlite");
    QVERIFY(QFileInfo(database).size() > 0);
    const QString folder = newExportFolder();
    QBackupExportManager manager;
    // The first page is written before any chat's rows are.
    manager.setWriteFunction(askingAtFirstWrite(manager, "Messages.html", [&database] {
        QCOMPARE(::truncate(QFile::encodeName(database).constData(), 0), 0);
    }));
    ExportWatch watch(manager);
    QVERIFY(manager.startExport(backup, folder, Wat_Ui::WhatsApp, m_work.filePath("decrypt"), QString(),
                                Wat_Ui::Recovery_Messages | Wat_Ui::Recovery_Photos));
    QVERIFY(watch.waitForEnd());
    QVERIFY(watch.succeeded());
    QCOMPARE(QFileInfo(database).size(), 0);
    QCOMPARE(lenaRows(folder), lenaTextRows(count));
}

// The scan keeps each chat's messages in the temporary folder for its pages:
// when that folder's disk is full they cannot be read back, and the export
// fails for want of room there, not as a damaged backup, leaving nothing.
void TestExportManager::fullTemporaryFolderWhileTheMessagesAreKeptFailsTheExport()
{
    const QString backup = m_work.filePath("kept-on-a-full-disk");
    std::string error;
    // Rows SQLite sorts in memory, and records of them larger than the disk.
    QVERIFY2(writeLongChatBackup(backup, 3000, error), error.c_str());
    QTemporaryDir disk;
    if (::mount("tmpfs", QFile::encodeName(disk.path()).constData(), "tmpfs", 0, "size=64k,mode=0700") != 0)
        QSKIP("no small file system can be mounted here");
    const auto unmount = qScopeGuard([&] { ::umount2(QFile::encodeName(disk.path()).constData(), MNT_DETACH); });
    const QString folder = newExportFolder();
    const int logged = logText(m_work).size();
    QBackupExportManager manager;
    ExportWatch watch(manager);
    const TemporaryFolderAt temporary(disk.path());
    QVERIFY(manager.startExport(backup, folder, Wat_Ui::WhatsApp, m_work.filePath("decrypt"), QString(),
                                Wat_Ui::Recovery_Messages));
    QVERIFY(watch.waitForEnd());
    QVERIFY(!watch.succeeded());
    QCOMPARE(manager.failure(), QBackupExportManager::NoSpace);
    QCOMPARE(manager.fullFolder(), disk.path());
    QVERIFY(logText(m_work).mid(logged).contains("[UI] export failed: temporary folder"));
    QCOMPARE(listTree(folder), QStringList());
    QCOMPARE(listTree(disk.path()), QStringList());
}

void TestExportManager::previewKeepsEveryMessageAfterAnExport()
{
    PreviewTrees preview(m_fixture, Wat_Ui::Recovery_Messages);
    QVERIFY(preview.ok);
    const QStringList before = messagesByChat(preview.rootOf(1));
    QVERIFY(before.size() > 2);
    // The preview shows the trees again, and a second export writes them again.
    for (int round = 0; round < 2; ++round) {
        QVERIFY(exportsCleanly(preview.trees, newExportFolder()));
        QCOMPARE(messagesByChat(preview.rootOf(1)), before);
    }
}

void TestExportManager::chatBlockSpansItsMessages()
{
    PreviewTrees preview(m_mixed, Wat_Ui::Recovery_Messages);
    QVERIFY(preview.ok);
    QWhatsappMessageNode* anna = preview.chat("Anna");
    QVERIFY(anna);
    QCOMPARE(anna->getChildrenCount(), 3);
    const QString folder = newExportFolder();
    QBackupExportManager manager;
    ExportWatch watch(manager);
    QTreeNode* chats = preview.rootOf(1);
    for (int i = 0; i < chats->getChildrenCount(); ++i)
        static_cast<QBaseIOSFileNode*>(chats->getChildren(i))->setIsExport(chats->getChildren(i) == anna);
    QVERIFY(manager.startExport(preview.trees, folder));
    QVERIFY(watch.waitForEnd());
    QVERIFY(watch.succeeded());
    const QString page = pageText(folder + "/Messages.html");
    QCOMPARE(page.count("<!-- Data Lists begin -->"), 10);
    QCOMPARE(page.count("rowspan=\"10\""), 4);
    QVERIFY(page.contains("<h2>Messages(1)</h2>"));
    QVERIFY(page.contains("<td rowspan=\"10\">1</td>"));
}

void TestExportManager::groupChatsNameTheSenderOfEachIncomingMessage_data()
{
    QTest::addColumn<int>("app");
    QTest::addColumn<int>("category");
    QTest::newRow("WhatsApp") << int(Wat_Ui::WhatsApp) << int(DEVDATA_CATEGORY_WHATSAPP);
    QTest::newRow("WhatsApp Business") << int(Wat_Ui::WhatsAppBusiness) << int(DEVDATA_CATEGORY_WHATSAPP_BUSINESS);
    QTest::newRow("Kik") << int(Wat_Ui::Kik) << int(DEVDATA_CATEGORY_KIK);
    QTest::newRow("Viber") << int(Wat_Ui::Viber) << int(DEVDATA_CATEGORY_VIBER);
    QTest::newRow("LINE") << int(Wat_Ui::Line) << int(DEVDATA_CATEGORY_LINE);
}

// In a group "Incoming" alone loses who said what: the row names its sender.
// A one-to-one chat's rows stay as they were, its name says it.
void TestExportManager::groupChatsNameTheSenderOfEachIncomingMessage()
{
    QFETCH(int, app);
    QFETCH(int, category);
    if (m_apps.isEmpty()) {
        const QString apps = m_work.filePath("apps");
        std::string error;
        QVERIFY2(AppChatFixture::write(apps.toStdString(),
                                       DEVDATA_CATEGORY_WHATSAPP | DEVDATA_CATEGORY_WHATSAPP_BUSINESS
                                           | DEVDATA_CATEGORY_KIK | DEVDATA_CATEGORY_VIBER | DEVDATA_CATEGORY_LINE,
                                       nullptr, error),
                 error.c_str());
        m_apps = apps;
    }
    const QString folder = newExportFolder();
    QVERIFY(exportsCleanly(m_apps, folder, m_work.filePath("decrypt"), Wat_Ui::Recovery_Messages,
                           static_cast<Wat_Ui::RecoveryAppType>(app)));
    const QString page = pageText(folder + "/Messages.html");
    const AppChatFixture::People people = AppChatFixture::peopleOf(static_cast<devdata_data_category_t>(category));
    // "Dinner at 8?" and "Yes!", from the group's two members.
    for (const std::string& member : {people.memberA.name, people.memberB.name})
        QVERIFY2(page.contains(QStringLiteral("\n<td>Incoming<br>%1</td>").arg(QString::fromStdString(member))),
                 member.c_str());
    QVERIFY(page.contains("\n<td>Incoming</td>"));
    QVERIFY(!page.contains("Incoming<br>" + QString::fromStdString(people.partner.name)));
    QVERIFY(!page.contains("Outgoing<br>"));
}

void TestExportManager::avatarsOfOneNameAreNumbered()
{
    PreviewTrees preview(m_fixture, Wat_Ui::Recovery_Messages);
    QVERIFY(preview.ok);
    QWhatsappMessageNode* anna = preview.chat("Anna");
    QWhatsappMessageNode* family = preview.chat("Family");
    QVERIFY(anna && family);
    QVERIFY(!anna->getHeadImageSource().empty());
    // Family's avatar: another file of the same name.
    QTemporaryDir other;
    const QString picture = other.filePath(QFileInfo(QString::fromStdString(anna->getHeadImageSource())).fileName());
    QFile file(picture);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write("family") == 6);
    file.close();
    family->setHeadImageSource(picture.toStdString());

    const QString folder = newExportFolder();
    QBackupExportManager manager;
    ExportWatch watch(manager);
    QVERIFY(manager.startExport(preview.trees, folder));
    QVERIFY(watch.waitForEnd());
    QVERIFY(watch.succeeded());
    // The backup stores its files under hash names without a suffix.
    const QString name = QFileInfo(picture).fileName();
    QVERIFY(!name.contains('.'));
    const QString first = "./Messages/" + name;
    const QString second = "./Messages/" + name + "(1)";
    // The chat written first takes the plain name.
    QTreeNode* chats = preview.rootOf(1);
    const bool annaFirst = chats->indexOf(anna) < chats->indexOf(family);
    QCOMPARE(QString::fromStdString(anna->getHeadImageRecoveryPath()), annaFirst ? first : second);
    QCOMPARE(QString::fromStdString(family->getHeadImageRecoveryPath()), annaFirst ? second : first);
    QCOMPARE(readAll(folder + (annaFirst ? second : first).mid(1)), QByteArray("family"));
    QCOMPARE(readAll(folder + (annaFirst ? first : second).mid(1)),
             QByteArray::fromStdString(ChatBackupFixture::mediaBytes("anna")));
    const QString page = pageText(folder + "/Messages.html");
    QVERIFY(page.contains("<a href=\"" + first + "\" title=\"\" target=\"_blank\"><img src=\"" + first + "\" loading=\"lazy\" width=\"100\" height=\"100\"/>"));
    QVERIFY(page.contains("<img src=\"" + second + "\" loading=\"lazy\" width=\"100\" height=\"100\"/>"));
}

void TestExportManager::emptyPreviewFinishesWithoutPages()
{
    const QString folder = newExportFolder();
    QBackupExportManager manager;
    ExportWatch watch(manager);
    QVERIFY(manager.startExport(QBackupExportManager::CategoryTrees(), folder));
    QVERIFY(watch.waitForEnd());
    QVERIFY(watch.succeeded());
    QCOMPARE(watch.percents(), QList<float>{100.0f});
    QCOMPARE(listTree(folder), QStringList());
}

// A stop while the categories are written never succeeds and takes back every
// page and file the export wrote.
void TestExportManager::stopTakesBackEveryPageAndNeverSucceeds()
{
    PreviewTrees preview(m_mixed, Wat_Ui::Recovery_All);
    QVERIFY(preview.ok);
    const QString folder = newExportFolder();
    QBackupExportManager manager;
    ExportWatch watch(manager);
    // The first finished item waits on its thread until the stop has been asked for.
    QStringList writtenAtTheStop;
    QSemaphore stopped;
    QAtomicInt steps;
    connect(&manager, &QBackupExportManager::emitExportProgress, &manager, [&](float) {
        if (steps.fetchAndAddOrdered(1) != 0)
            return;
        QMetaObject::invokeMethod(&manager, [&] {
            writtenAtTheStop = listTree(folder);
            manager.stopExport();
            stopped.release();
        }, Qt::QueuedConnection);
        stopped.acquire();
    }, Qt::DirectConnection);
    QVERIFY(manager.startExport(preview.trees, folder));
    QVERIFY(watch.waitForEnd());
    QVERIFY(manager.isStopped());
    QVERIFY(!watch.succeeded());
    QVERIFY(!watch.percents().contains(100.0f));
    QVERIFY(!writtenAtTheStop.filter(".html").isEmpty());
    QCOMPARE(listTree(folder), QStringList());
}

void TestExportManager::fileThatCannotBeCopiedFailsTheExport_data()
{
    QTest::addColumn<bool>("memory");
    // A regular file that is there but cannot be read: the process's own memory
    // reads as an I/O error from its first, unmapped, address.
    QTest::newRow("read fails") << true;
    // Refused where its copy is written, through the export's write: also as root.
    QTest::newRow("write refused") << false;
}

void TestExportManager::fileThatCannotBeCopiedFailsTheExport()
{
    QFETCH(bool, memory);
    PreviewTrees preview(m_mixed, Wat_Ui::Recovery_Photos);
    QVERIFY(preview.ok);
    const QString locked = m_work.filePath("locked.jpg");
    QVERIFY(writeFile(locked, "locked"));
    auto* photo = static_cast<QBaseIOSFileNode*>(preview.rootOf(4)->getChildren(1));
    photo->setItemName("unreadable.jpg");
    photo->setSourceFilePath(memory ? "/proc/self/mem" : locked.toStdString());
    const QString folder = newExportFolder();
    QBackupExportManager manager;
    if (!memory) {
        manager.setWriteFunction([](int fd, const void* data, size_t size) -> ssize_t {
            const QString target = QFile::symLinkTarget(QStringLiteral("/proc/self/fd/%1").arg(fd));
            if (target.endsWith("/unreadable.jpg")) {
                errno = EACCES;
                return -1;
            }
            return ::write(fd, data, size);
        });
    }
    ExportWatch watch(manager);
    QVERIFY(manager.startExport(preview.trees, folder, m_mixed));
    QVERIFY(watch.waitForEnd());
    QVERIFY(!watch.succeeded());
    QVERIFY(!manager.isStopped());
    QCOMPARE(manager.failure(), QBackupExportManager::FilesNotCopied);
    const QString log = logText(m_work);
    QVERIFY(log.contains("[UI] export failed: file"));
    QVERIFY(log.contains(memory ? qt_error_string(EIO) : qt_error_string(EACCES)));
    const QString page = pageText(folder + "/Photos.html");
    QVERIFY(page.endsWith("</html>"));
    // The others are written all the same; the one that failed links nowhere,
    // leaves nothing and is named as held but not copied.
    QCOMPARE(readAll(folder + "/Photos/a.jpg"), QByteArray("first a"));
    QVERIFY(!page.contains("./Photos/unreadable"));
    QVERIFY(page.contains("<td>unreadable.jpg (could not be copied)</td>"));
    // The picture the backup never held stays named so.
    QVERIFY(page.contains("<td>missing.jpg (Not in the backup)</td>"));
    QVERIFY(!QFileInfo::exists(folder + "/Photos/unreadable.jpg"));
}

// The "could not be copied" of one row is never carried to the next row, which
// has no file at all.
void TestExportManager::rowWithoutAFileIsNeverNamedNotCopied()
{
    PreviewTrees preview(m_mixed, Wat_Ui::Recovery_Messages);
    QVERIFY(preview.ok);
    QList<QMessageNode*> messages;
    QTreeNode* chats = preview.rootOf(Wat_Ui::Classify_Messages);
    for (int c = 0; c < chats->getChildrenCount(); ++c) {
        for (int d = 0; d < chats->getChildren(c)->getChildrenCount(); ++d) {
            QTreeNode* day = chats->getChildren(c)->getChildren(d);
            for (int m = 0; m < day->getChildrenCount(); ++m) {
                if (auto* message = dynamic_cast<QMessageNode*>(day->getChildren(m)))
                    messages << message;
            }
        }
    }
    QMessageNode* second = nullptr;
    QMessageNode* next = nullptr;
    for (int i = 0; i + 1 < messages.size(); ++i) {
        if (!second && i > 0 && messages[i]->getFileName() == "a.jpg" && messages[i - 1]->getFileName() == "a.jpg") {
            second = messages[i];
            next = messages[i + 1];
        }
    }
    QVERIFY(second && next);
    QCOMPARE(QString::fromStdString(next->getFileName()), QString("x.heic"));
    second->setSourceFilePath("/proc/self/mem");
    next->setSourceFilePath("");
    const QString folder = newExportFolder();
    QBackupExportManager manager;
    ExportWatch watch(manager);
    QVERIFY(manager.startExport(preview.trees, folder, m_mixed));
    QVERIFY(watch.waitForEnd());
    QCOMPARE(manager.failure(), QBackupExportManager::FilesNotCopied);
    const QString page = pageText(folder + "/Messages.html");
    QVERIFY(page.contains("a.jpg (could not be copied)"));
    QVERIFY2(page.contains("x.heic (Not in the backup)"), qPrintable(page));
}

// A page is a new file of the export's own: a hard link or a link that holds
// its name fails the export, and the file behind it is never written.
void TestExportManager::pageNeverTakesThePlaceOfWhatHoldsItsName_data()
{
    QTest::addColumn<bool>("hardLink");
    QTest::addColumn<QString>("page");
    QTest::newRow("a hard link") << true << "Photos.html";
    QTest::newRow("a link") << false << "Photos.html";
    // The second page of a row each: the first, made, is taken back.
    QTest::newRow("a hard link, second page") << true << "Photos_2.html";
    QTest::newRow("a link, second page") << false << "Photos_2.html";
}

void TestExportManager::pageNeverTakesThePlaceOfWhatHoldsItsName()
{
    QFETCH(bool, hardLink);
    QFETCH(QString, page);
    PreviewTrees preview(m_mixed, Wat_Ui::Recovery_Photos);
    QVERIFY(preview.ok);
    const QString folder = newExportFolder();
    const QString victim = m_work.filePath(hardLink ? "someone's file" : "someone's other file");
    QVERIFY(writeFile(victim, "theirs"));
    if (hardLink)
        QCOMPARE(::link(QFile::encodeName(victim).constData(), QFile::encodeName(folder + "/" + page).constData()), 0);
    else
        QVERIFY(QFile::link(victim, folder + "/" + page));
    QBackupExportManager manager;
    manager.setPageRows(1);
    ExportWatch watch(manager);
    QVERIFY(manager.startExport(preview.trees, folder, m_mixed));
    QVERIFY(watch.waitForEnd());
    QVERIFY(!watch.succeeded());
    QCOMPARE(manager.failure(), QBackupExportManager::WriteFailed);
    QCOMPARE(readAll(victim), QByteArray("theirs"));
    // What was there stays; what the export made went.
    QCOMPARE(listTree(folder), QStringList{page});
}

void TestExportManager::diskWithoutPermissionsStillExports_data()
{
    QTest::addColumn<int>("error");
    QTest::addColumn<bool>("exports");
    // How file systems without permissions refuse the change: FAT through
    // FUSE, a kernel vfat mount, others.
    QTest::newRow("not implemented") << ENOSYS << true;
    QTest::newRow("not permitted") << EPERM << true;
    QTest::newRow("not supported") << EOPNOTSUPP << true;
    // Any other failure is the disk's own: the export fails.
    QTest::newRow("input/output error") << EIO << false;
    QTest::newRow("read-only") << EROFS << false;
}

void TestExportManager::diskWithoutPermissionsStillExports()
{
    QFETCH(int, error);
    QFETCH(bool, exports);
    const QString folder = newExportFolder();
    QBackupExportManager manager;
    QAtomicInt refusals(0);
    manager.setModeFunction([&refusals, error](int, mode_t) {
        refusals.fetchAndAddOrdered(1);
        errno = error;
        return -1;
    });
    ExportWatch watch(manager);
    QVERIFY(manager.startExport(m_mixed, folder, Wat_Ui::WhatsApp, m_work.filePath("decrypt"), QString(),
                                Wat_Ui::Recovery_All));
    QVERIFY(watch.waitForEnd());
    QVERIFY(refusals.loadRelaxed() > 0);
    QCOMPARE(watch.succeeded(), exports);
    if (exports) {
        QCOMPARE(listTree(folder),
                 (QStringList{"Messages", "Messages.html", "Messages/a(1).jpg", "Messages/a.jpg", "Messages/x.JPG",
                              "Messages/y.heic", "Messages_thumbnails", "Messages_thumbnails/x.JPG.jpg", "Photos",
                              "Photos.html", "Photos/a(1).jpg", "Photos/a.jpg", "Photos/x.JPG", "Photos/y.heic",
                              "Photos_thumbnails", "Photos_thumbnails/x.JPG.jpg"}));
        QVERIFY(logText(m_work).contains(
            QStringLiteral("%1/Photos keeps no permissions (%2)").arg(folder, qt_error_string(error))));
    } else {
        QCOMPARE(manager.failure(), QBackupExportManager::WriteFailed);
        // The first folder refused halts the export; which one it is depends on the pool.
        const QRegularExpression refused(QStringLiteral("export failed: folder %1/(Messages|Photos): %2")
                                             .arg(QRegularExpression::escape(folder),
                                                  QRegularExpression::escape(qt_error_string(error))));
        QVERIFY(refused.match(logText(m_work)).hasMatch());
        QCOMPARE(listTree(folder), QStringList());
    }
}

// Only a folder just made 0700 is taken as private where the change is
// refused: one that was there before may be anyone's, and stays as it was.
void TestExportManager::folderLeftBeforeMustBeMadePrivate()
{
    QTemporaryDir work;
    QVERIFY(QDir(work.path()).mkpath("Photos"));
    const auto refuse = [](int, mode_t) {
        errno = EPERM;
        return -1;
    };
    const QExportFolder left(work.path(), "Photos", refuse);
    QVERIFY(!left.isOpen());
    QCOMPARE(left.error(), EPERM);
    QVERIFY(QFileInfo(work.filePath("Photos")).isDir());
    const QExportFolder made(work.path(), "Videos", refuse);
    QVERIFY(made.isOpen());
    QCOMPARE(made.error(), 0);
    // One just made whose change fails otherwise is not left behind.
    const QExportFolder failed(work.path(), "Audios", [](int, mode_t) {
        errno = EIO;
        return -1;
    });
    QVERIFY(!failed.isOpen());
    QCOMPARE(failed.error(), EIO);
    QVERIFY(!QFileInfo::exists(work.filePath("Audios")));
}

void TestExportManager::fullDiskEndsTheExportAtOnce_data()
{
    QTest::addColumn<qint64>("room");
    QTest::addColumn<bool>("moment");
    // 300 pictures of 10,000 bytes, each in Messages and Photos, their bytes written once.
    QTest::newRow("full at the first file") << qint64(0) << false;
    QTest::newRow("full for a moment") << qint64(1500000) << true;
    QTest::newRow("full for good") << qint64(1500000) << false;
    QTest::newRow("full in the last pages") << qint64(3000000 + 60000) << true;
}

void TestExportManager::fullDiskEndsTheExportAtOnce()
{
    QFETCH(qint64, room);
    QFETCH(bool, moment);
    const QString backup = m_work.filePath("pictures");
    std::string error;
    if (!QFileInfo::exists(backup))
        QVERIFY2(writePicturesBackup(backup, 300, 10000, error), error.c_str());
    PreviewTrees preview(backup, Wat_Ui::Recovery_Messages | Wat_Ui::Recovery_Photos);
    QVERIFY(preview.ok);
    const QString folder = newExportFolder();
    QVERIFY(writeFile(folder + "/placed before.txt", "mine"));
    FillingDisk disk(room, moment);
    QBackupExportManager manager;
    manager.setWriteFunction(disk.function());
    ExportWatch watch(manager);
    QVERIFY(manager.startExport(preview.trees, folder, backup));
    QVERIFY(watch.waitForEnd());
    QVERIFY(!watch.succeeded());
    QCOMPARE(manager.failure(), QBackupExportManager::NoSpace);
    QVERIFY(disk.full);
    // Nothing but what was under way: a file on each copying thread and the
    // two pages' ends; no further file tried.
    QVERIFY2(int(disk.filesAfterFull.size()) <= QThreadPool::globalInstance()->maxThreadCount() + 2,
             qPrintable(QStringList(disk.filesAfterFull.values()).join(", ")));
    // Nothing the export made stays on the full disk; what was there before does.
    QCOMPARE(listTree(folder), QStringList{"placed before.txt"});
    QCOMPARE(readAll(folder + "/placed before.txt"), QByteArray("mine"));
    QVERIFY(logText(m_work).contains(qt_error_string(ENOSPC)));
}

void TestExportManager::fullTmpfsEndsTheExportAtOnce_data()
{
    QTest::addColumn<QString>("options");
    QTest::newRow("no room") << "size=1m";
    QTest::newRow("no inodes") << "size=64m,nr_inodes=40";
}

void TestExportManager::fullTmpfsEndsTheExportAtOnce()
{
    QFETCH(QString, options);
    const QString backup = m_work.filePath("pictures");
    std::string error;
    if (!QFileInfo::exists(backup))
        QVERIFY2(writePicturesBackup(backup, 300, 10000, error), error.c_str());
    QTemporaryDir disk;
    if (::mount("tmpfs", QFile::encodeName(disk.path()).constData(), "tmpfs", 0,
                options.toLatin1().constData()) != 0)
        QSKIP("no small file system can be mounted here");
    const auto unmount = qScopeGuard([&] { ::umount2(QFile::encodeName(disk.path()).constData(), MNT_DETACH); });
    PreviewTrees preview(backup, Wat_Ui::Recovery_Messages | Wat_Ui::Recovery_Photos);
    QVERIFY(preview.ok);
    int madeError = 0;
    const std::shared_ptr<QMadeFolders> made =
        QExportPaths::makeExportFolder(disk.path(), "B", Wat_Ui::WhatsApp, madeError);
    QVERIFY(made);
    const int logged = logText(m_work).size();
    QBackupExportManager manager;
    ExportWatch watch(manager);
    QVERIFY(manager.startExport(preview.trees, made, backup));
    QVERIFY(watch.waitForEnd());
    QVERIFY(!watch.succeeded());
    QCOMPARE(manager.failure(), QBackupExportManager::NoSpace);
    // The disk is as it was: the export's own folders went too.
    QCOMPARE(listTree(disk.path()), QStringList());
    // The log names the failures under way, not each file after them.
    const QString log = logText(m_work).mid(logged);
    QVERIFY(log.contains(qt_error_string(ENOSPC)));
    QVERIFY2(log.count("Cannot copy") + log.count("Cannot create the export file")
                 <= QThreadPool::globalInstance()->maxThreadCount() + 2,
             qPrintable(log));
}

void TestExportManager::backupGoneBeforeTheExportFailsIt()
{
    const QString backup = m_work.filePath("going");
    std::string error;
    QVERIFY2(writeMixedBackup(backup, QByteArray("heic"), error), error.c_str());
    PreviewTrees preview(backup, Wat_Ui::Recovery_All);
    QVERIFY(preview.ok);
    QVERIFY(QDir(backup).removeRecursively());
    const QString folder = newExportFolder();
    QBackupExportManager manager;
    ExportWatch watch(manager);
    QVERIFY(manager.startExport(preview.trees, folder, backup));
    QVERIFY(watch.waitForEnd());
    QVERIFY(!watch.succeeded());
    QCOMPARE(manager.failure(), QBackupExportManager::BackupMissing);
    QVERIFY(logText(m_work).contains("[UI] export failed: backup " + backup));
    // No page claims the files are not in the backup.
    QCOMPARE(listTree(folder), QStringList());
}

void TestExportManager::exportPathsContainOnlyWhatIsInside_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("inside");
    QTest::newRow("the backup's folder") << "exports/B/WhatsApp" << true;
    QTest::newRow("named from the root") << "B/WhatsApp" << true;
    QTest::newRow("a real folder on the way") << "exports/real/WhatsApp" << true;
    QTest::newRow("the root itself") << "exports" << false;
    QTest::newRow("a climbing name") << "exports/../outside/WhatsApp" << false;
    QTest::newRow("climbing from inside") << "exports/B/../../outside/WhatsApp" << false;
    QTest::newRow("climbing from the root") << "../outside" << false;
    QTest::newRow("a link as the backup's folder") << "exports/link/WhatsApp" << false;
    QTest::newRow("a link further down") << "exports/real/link/WhatsApp" << false;
    QTest::newRow("a sibling sharing the name") << "exports2/B/WhatsApp" << false;
}

void TestExportManager::exportPathsContainOnlyWhatIsInside()
{
    QFETCH(QString, path);
    QFETCH(bool, inside);
    QTemporaryDir work;
    QVERIFY(QDir().mkpath(work.filePath("exports/real")));
    QVERIFY(QDir().mkpath(work.filePath("outside")));
    QVERIFY(QFile::link(work.filePath("outside"), work.filePath("exports/link")));
    QVERIFY(QFile::link(work.filePath("outside"), work.filePath("exports/real/link")));
    const QExportPaths paths(work.filePath("exports"));
    // A path from the root is read from the export folder; the others are absolute.
    const QString asked = path.startsWith("exports") || path.startsWith("..") ? work.filePath(path) : path;
    QCOMPARE(paths.contains(path.startsWith("B/") ? path : asked), inside);
}

void TestExportManager::relativeExportRootIsTakenFromTheCurrentFolder()
{
    QTemporaryDir work;
    QVERIFY(QDir().mkpath(work.filePath("exports")));
    const QString before = QDir::currentPath();
    QVERIFY(QDir::setCurrent(work.path()));
    const QString made = madeExportFolder("exports", "B", Wat_Ui::WhatsApp);
    QDir::setCurrent(before);
    QCOMPARE(made, QDir(work.path()).canonicalPath() + "/exports/B/WhatsApp");
    QCOMPARE(listTree(work.path()), (QStringList{"exports", "exports/B", "exports/B/WhatsApp"}));
}

void TestExportManager::longNamesAreShortenedToFit_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("written");
    QTest::addColumn<QString>("second");
    const QString accents = QString(126, QChar(0xE9));
    QTest::newRow("126 accented letters") << accents + ".png" << QString(125, QChar(0xE9)) + ".png"
                                          << QString(124, QChar(0xE9)) + "(1).png";
    QTest::newRow("300 letters") << QString(300, 'p') + ".jpg" << QString(251, 'p') + ".jpg"
                                 << QString(248, 'p') + "(1).jpg";
    // A letter and its accent stay together.
    const QString accented = QString("e\u0301");
    QTest::newRow("combining accents") << accented.repeated(84) + ".png" << accented.repeated(83) + ".png"
                                       << accented.repeated(82) + "(1).png";
    QTest::newRow("arg markers") << "%1%2.jpg" << "%1%2.jpg" << "%1%2(1).jpg";
    // One character longer than a name can be keeps its letter: never a hidden ".jpg".
    const QString buried = "a" + QString(200, QChar(0x0301));
    QTest::newRow("a letter under 200 accents") << buried + ".jpg" << buried.left(126) + ".jpg"
                                                << buried.left(124) + "(1).jpg";
}

void TestExportManager::longNamesAreShortenedToFit()
{
    QFETCH(QString, name);
    QFETCH(QString, written);
    QFETCH(QString, second);
    PreviewTrees preview(m_mixed, Wat_Ui::Recovery_Messages | Wat_Ui::Recovery_Photos);
    QVERIFY(preview.ok);
    QTreeNode* photos = preview.rootOf(4);
    for (int i = 0; i < 2; ++i)
        photos->getChildren(i)->setItemName(name.toStdString());
    QWhatsappMessageNode* ben = preview.chat("Ben");
    QVERIFY(ben);
    static_cast<QBaseIOSFileNode*>(ben->getChildren(0)->getChildren(0))->setFileName(name.toStdString());
    const QString folder = newExportFolder();
    QVERIFY(exportsCleanly(preview.trees, folder));
    QCOMPARE(readAll(folder + "/Photos/" + written) + readAll(folder + "/Photos/" + second),
             QByteArray("first asecond a"));
    QCOMPARE(readAll(folder + "/Messages/" + written), QByteArray("first a"));
    const QString page = pageText(folder + "/Photos.html");
    for (const QString& file : {written, second}) {
        QVERIFY(file.toUtf8().size() <= 255);
        QVERIFY2(page.contains("<a href=\"./Photos/" + QString(file).replace("%", "%25") + "\""), qPrintable(file));
    }
}

void TestExportManager::relativeBackupPathCopiesItsFiles()
{
    const QString before = QDir::currentPath();
    QVERIFY(QDir::setCurrent(m_work.path()));
    const QString folder = newExportFolder();
    QBackupExportManager manager;
    ExportWatch watch(manager);
    const bool started = manager.startExport(QFileInfo(m_mixed).fileName(), folder, Wat_Ui::WhatsApp,
                                             QStringLiteral("decrypt"), QString(), Wat_Ui::Recovery_Photos);
    QDir::setCurrent(before);
    QVERIFY(started);
    QVERIFY(watch.waitForEnd());
    QVERIFY(watch.succeeded());
    QCOMPARE(readAll(folder + "/Photos/a.jpg") + readAll(folder + "/Photos/a(1).jpg"), QByteArray("first asecond a"));
}

void TestExportManager::encryptedBackupWithoutOneFileExportsTheRest_data()
{
    QTest::addColumn<QString>("inItsPlace");
    QTest::newRow("file missing") << "nothing";
    QTest::newRow("a FIFO in its place") << "fifo";
    // Stored shorter than the manifest records: the backup does not hold it whole.
    QTest::newRow("file cut short") << "cut";
}

void TestExportManager::encryptedBackupWithoutOneFileExportsTheRest()
{
    QFETCH(QString, inItsPlace);
    // The same backup plain and encrypted, each without the same video.
    QStringList exported;
    for (const bool encrypted : {false, true}) {
        const QString backup = m_work.filePath(QString("lacking-%1-%2").arg(inItsPlace).arg(encrypted));
        std::string error;
        const ravel::BackupEncryption lock{"open sesame", 1000, 10};
        QVERIFY2(ChatBackupFixture::write(backup.toStdString(), encrypted ? &lock : nullptr, error), error.c_str());
        const QString clip = storagePath(backup, ChatBackupFixture::kWhatsAppDomain, kClipPath);
        if (inItsPlace == "cut") {
            QFile stored(clip);
            QVERIFY(stored.size() > 16);
            QVERIFY(stored.resize(stored.size() / 2));
        } else {
            QVERIFY(QFile::remove(clip));
        }
        if (inItsPlace == "fifo")
            QCOMPARE(::mkfifo(QFile::encodeName(clip).constData(), 0600), 0);
        const QString folder = newExportFolder();
        QBackupExportManager manager;
        ExportWatch watch(manager);
        QVERIFY(manager.startExport(backup, folder, Wat_Ui::WhatsApp, backup + "-decrypted",
                                    encrypted ? QString("open sesame") : QString(), Wat_Ui::Recovery_All));
        QVERIFY(watch.waitForEnd());
        QVERIFY(watch.succeeded());
        QVERIFY(pageText(folder + "/Messages.html").contains("clip.mp4 (Not in the backup)"));
        exported << listTree(folder).join('\n');
    }
    QVERIFY(exported.at(0).contains("Messages/photo.jpg"));
    QVERIFY(!exported.at(0).contains("clip.mp4"));
    QCOMPARE(exported.at(1), exported.at(0));
}

void TestExportManager::avatarsTakeAnExtensionFromTheirContent()
{
    PreviewTrees preview(m_fixture, Wat_Ui::Recovery_Messages);
    QVERIFY(preview.ok);
    QWhatsappMessageNode* anna = preview.chat("Anna");
    QWhatsappMessageNode* family = preview.chat("Family");
    QVERIFY(anna && family);
    QTemporaryDir pictures;
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::red);
    QVERIFY(picture.save(pictures.filePath("0a1b2c3d"), "JPG"));
    anna->setHeadImageSource(pictures.filePath("0a1b2c3d").toStdString());
    QVERIFY(picture.save(pictures.filePath("family.thumb"), "PNG"));
    family->setHeadImageSource(pictures.filePath("family.thumb").toStdString());
    QString folder = newExportFolder();
    QVERIFY(exportsCleanly(preview.trees, folder));
    QCOMPARE(QString::fromStdString(anna->getHeadImageRecoveryPath()), QString("./Messages/0a1b2c3d.jpg"));
    QCOMPARE(QImageReader(folder + "/Messages/0a1b2c3d.jpg").format(), QByteArray("jpeg"));
    QCOMPARE(QString::fromStdString(family->getHeadImageRecoveryPath()), QString("./Messages/family.thumb.png"));

    // A FIFO where a picture should be is neither looked into nor copied.
    QCOMPARE(::mkfifo(QFile::encodeName(pictures.filePath("4e5f")).constData(), 0600), 0);
    family->setHeadImageSource(pictures.filePath("4e5f").toStdString());
    folder = newExportFolder();
    QVERIFY(exportsCleanly(preview.trees, folder));
    QCOMPARE(QString::fromStdString(family->getHeadImageRecoveryPath()), QString());
}

void TestExportManager::hostileNamesStayInsideTheExport_data()
{
    QTest::addColumn<QString>("name");
    for (const char* name : {"../../x", "a/b", "..\\..\\x", ".", "..", "", "/etc/passwd", "x/../../../y"})
        QTest::newRow(name[0] ? name : "empty") << QString::fromUtf8(name);
}

void TestExportManager::hostileNamesStayInsideTheExport()
{
    QFETCH(QString, name);
    const std::string hostile = name.toStdString();
    PreviewTrees preview(m_fixture, Wat_Ui::Recovery_Messages | Wat_Ui::Recovery_Photos);
    QVERIFY(preview.ok);
    QTreeNode* photos = preview.rootOf(4);
    QVERIFY(photos->getChildrenCount() > 0);
    for (int i = 0; i < photos->getChildrenCount(); ++i)
        photos->getChildren(i)->setItemName(hostile);
    QWhatsappMessageNode* anna = preview.chat("Anna");
    QVERIFY(anna);
    for (int d = 0; d < anna->getChildrenCount(); ++d) {
        for (int m = 0; m < anna->getChildren(d)->getChildrenCount(); ++m)
            static_cast<QBaseIOSFileNode*>(anna->getChildren(d)->getChildren(m))->setFileName(hostile);
    }
    // An avatar file whose own name is hostile, where a file can be named so.
    QTemporaryDir avatars;
    const QString avatarName = name.isEmpty() || name == "." || name == ".." ? "x" : name.section('/', -1);
    const QString avatar = avatars.filePath(avatarName);
    QFile(avatar).open(QIODevice::WriteOnly);
    anna->setHeadImageSource(QString(avatars.path() + "/" + name).toStdString());

    QTemporaryDir root;
    const QString folder = root.filePath("deep/er/B/WhatsApp");
    QVERIFY(QDir().mkpath(folder));
    const QStringList before = listTree(root.path());
    QBackupExportManager manager;
    ExportWatch watch(manager);
    QVERIFY(manager.startExport(preview.trees, folder));
    QVERIFY(watch.waitForEnd());
    QVERIFY(watch.succeeded());
    QStringList added = listTree(root.path());
    for (const QString& entry : before)
        added.removeOne(entry);
    QVERIFY(!added.isEmpty());
    for (const QString& entry : added)
        QVERIFY2(entry.startsWith("deep/er/B/WhatsApp/"), qPrintable(entry));
    QVERIFY(QFileInfo::exists(folder + "/Photos.html"));
    int held = 0;
    for (int i = 0; i < photos->getChildrenCount(); ++i)
        held += QFileInfo(QString::fromStdString(static_cast<QBaseIOSFileNode*>(photos->getChildren(i))->getSourceFilePath()))
                    .isFile();
    QVERIFY(held > 0);
    QCOMPARE(QDir(folder + "/Photos").entryList(QDir::Files | QDir::Hidden).size(), held);
}

void TestExportManager::hostileBackupNamesStayInsideTheRoot_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("second");
    QTest::newRow("climbing") << "../../x" << ".._.._x" << ".._.._x(1)";
    QTest::newRow("nested") << "a/b" << "a_b" << "a_b(1)";
    QTest::newRow("backslashes") << "..\\..\\x" << ".._.._x" << ".._.._x(1)";
    QTest::newRow("dot") << "." << "NewDirectory" << "NewDirectory(1)";
    QTest::newRow("dot dot") << ".." << "NewDirectory" << "NewDirectory(1)";
    QTest::newRow("empty") << "" << "NewDirectory" << "NewDirectory(1)";
    QTest::newRow("only slashes") << "//" << "__" << "__(1)";
    QTest::newRow("ordinary") << "Anna's iPhone" << "Anna's iPhone" << "Anna's iPhone(1)";
    QTest::newRow("question and colon") << "B?1:2" << "B_1_2" << "B_1_2(1)";
    QTest::newRow("control character") << "B\tC" << "B_C" << "B_C(1)";
    QTest::newRow("arg markers") << "%1%2" << "%1%2" << "%1%2(1)";
    QTest::newRow("300 letters") << QString(300, 'x') << QString(255, 'x') << QString(252, 'x') + "(1)";
    QTest::newRow("86 CJK letters") << QString(86, QChar(0x5B57)) << QString(85, QChar(0x5B57))
                                    << QString(84, QChar(0x5B57)) + "(1)";
}

void TestExportManager::hostileBackupNamesStayInsideTheRoot()
{
    QFETCH(QString, name);
    QFETCH(QString, folder);
    QFETCH(QString, second);
    QTemporaryDir work;
    const QString root = work.filePath("exports");
    QVERIFY(QDir().mkpath(root));
    const QString made = madeExportFolder(root, name, Wat_Ui::WhatsApp);
    QCOMPARE(made, root + "/" + folder + "/WhatsApp");
    QCOMPARE(listTree(work.path()), (QStringList{"exports", "exports/" + folder, "exports/" + folder + "/WhatsApp"}));
    // A second export of the same backup gets its own folder.
    QCOMPARE(madeExportFolder(root, name, Wat_Ui::Line), root + "/" + second + "/LINE");
}

void TestExportManager::uniqueNamesSplitAtTheFileNamesDot_data()
{
    QTest::addColumn<QString>("taken");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("unique");
    QTest::newRow("free") << QString() << "f.d/b.png" << "f.d/b.png";
    QTest::newRow("taken") << "f.d/b.png" << "f.d/b.png" << "f.d/b(1).png";
    QTest::newRow("no dot in the name") << "f.d/b" << "f.d/b" << "f.d/b(1)";
    QTest::newRow("last dot") << "f.d/a.b.c" << "f.d/a.b.c" << "f.d/a.b(1).c";
}

void TestExportManager::uniqueNamesSplitAtTheFileNamesDot()
{
    QFETCH(QString, taken);
    QFETCH(QString, path);
    QFETCH(QString, unique);
    QTemporaryDir work;
    QVERIFY(QDir(work.path()).mkpath("f.d"));
    if (!taken.isEmpty())
        QFile(work.filePath(taken)).open(QIODevice::WriteOnly);
    QExportFolder folder(work.path(), "f.d");
    QVERIFY(folder.isOpen());
    QCOMPARE(folder.uniqueName(QFileInfo(path).fileName(), true), QFileInfo(unique).fileName());
}

void TestExportManager::exportFilesAreNeverWrittenThroughALink()
{
    PreviewTrees preview(m_mixed, Wat_Ui::Recovery_Photos);
    QVERIFY(preview.ok);
    const QString folder = newExportFolder();
    QTemporaryDir outside;
    // A link where the category folder goes, pointing out of the export.
    QVERIFY(QFile::link(outside.path(), folder + "/Photos"));
    QBackupExportManager manager;
    ExportWatch watch(manager);
    QVERIFY(manager.startExport(preview.trees, folder));
    QVERIFY(watch.waitForEnd());
    QVERIFY(!watch.succeeded());
    QCOMPARE(listTree(outside.path()), QStringList());
}

void TestExportManager::copierNeverWritesOverAFileNorThroughALink_data()
{
    QTest::addColumn<QString>("planted");
    QTest::newRow("nothing there") << QString();
    QTest::newRow("a file") << "file";
    QTest::newRow("a link to a file") << "link";
    QTest::newRow("a link to nothing yet") << "dangling";
}

void TestExportManager::copierNeverWritesOverAFileNorThroughALink()
{
    QFETCH(QString, planted);
    QTemporaryDir work;
    const QString source = work.filePath("photo.jpg");
    const QString target = work.filePath("export.jpg");
    const QString victim = work.filePath("victim.txt");
    QVERIFY(writeFile(source, "from the backup"));
    if (planted == "file")
        QVERIFY(writeFile(target, "kept"));
    if (planted == "link")
        QVERIFY(writeFile(victim, "kept"));
    if (planted == "link" || planted == "dangling")
        QVERIFY(QFile::link(victim, target));

    const std::atomic<bool> stop{false};
    const QExportFileCopier copier(stop);
    const QExportFolder folder(QFileInfo(work.path()).dir().path(), QFileInfo(work.path()).fileName());
    QVERIFY(folder.isOpen());
    const QExportFileCopier::Result result = copier.copy(source, folder, "export.jpg");
    if (planted.isEmpty()) {
        QCOMPARE(result, QExportFileCopier::Copied);
        QCOMPARE(readAll(target), QByteArray("from the backup"));
        QCOMPARE(QFile(target).permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
        return;
    }
    QCOMPARE(result, QExportFileCopier::NameTaken);
    QCOMPARE(readAll(planted == "file" ? target : victim), planted == "dangling" ? QByteArray() : QByteArray("kept"));
    QCOMPARE(QFileInfo::exists(victim), planted == "link");
    QCOMPARE(QFileInfo(target).isSymLink(), planted != "file");
}

void TestExportManager::filesTakeTheNextNameWhenTheirsIsTaken()
{
    QTemporaryDir work;
    QVERIFY(QDir(work.path()).mkpath("backup") && QDir(work.path()).mkpath("export/Photos"));
    for (const char* name : {"1", "2", "3"})
        QVERIFY(writeFile(work.filePath("backup/") + name, QByteArray("photo ") + name));
    // Taken before the export: a file, and a link to a file elsewhere.
    QVERIFY(writeFile(work.filePath("export/Photos/a.jpg"), "kept"));
    QVERIFY(writeFile(work.filePath("victim.txt"), "kept"));
    QVERIFY(QFile::link(work.filePath("victim.txt"), work.filePath("export/Photos/b.jpg")));

    const std::atomic<bool> stop{false};
    const QExportFileCopier copier(stop);
    QExportFolder folder(work.filePath("export"), "Photos");
    QExportFileBatch batch(copier, folder);
    const int first = batch.add(work.filePath("backup/1"), "a.jpg", true);
    const int second = batch.add(work.filePath("backup/2"), "b.jpg", true);
    const int third = batch.add(work.filePath("backup/3"), "a.jpg", true);
    batch.start();
    batch.wait();
    // Names handed out stay with their files; the ones found taken move on.
    QCOMPARE(batch.writtenName(first), QString("a(2).jpg"));
    QCOMPARE(batch.writtenName(second), QString("b(1).jpg"));
    QCOMPARE(batch.writtenName(third), QString("a(1).jpg"));
    QCOMPARE(readAll(work.filePath("export/Photos/a(2).jpg")), QByteArray("photo 1"));
    QCOMPARE(readAll(work.filePath("export/Photos/b(1).jpg")), QByteArray("photo 2"));
    QCOMPARE(readAll(work.filePath("export/Photos/a(1).jpg")), QByteArray("photo 3"));
    QCOMPARE(readAll(work.filePath("export/Photos/a.jpg")), QByteArray("kept"));
    QCOMPARE(readAll(work.filePath("victim.txt")), QByteArray("kept"));
    QVERIFY(QFileInfo(work.filePath("export/Photos/b.jpg")).isSymLink());
}

void TestExportManager::secondNameNeverFollowsALinkInTheFirstsPlace_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("relative");
    QTest::newRow("the backup's file") << "backup/photo" << false;
    QTest::newRow("a decrypted copy, by a relative link") << "decrypt/photo" << true;
}

// Between a file's first copy and its second name, something puts a link to a
// file the export must not hold in the first copy's place. The second name is
// that link (or refused), never a hard link to the file it points to: the
// export then holds no name of the backup's file, nor of a decrypted copy.
void TestExportManager::secondNameNeverFollowsALinkInTheFirstsPlace()
{
    QFETCH(QString, target);
    QFETCH(bool, relative);
    QTemporaryDir work;
    for (const char* folder : {"backup", "decrypt", "export/Messages", "export/Photos"})
        QVERIFY(QDir(work.path()).mkpath(folder));
    const QString kept = work.filePath(target);
    QVERIFY(writeFile(kept, "not for the export"));
    QVERIFY(writeFile(work.filePath("source"), "the photo"));

    const std::atomic<bool> stop{false};
    const QExportFileCopier copier(stop);
    const QExportFolder first(work.filePath("export"), "Messages");
    const QExportFolder second(work.filePath("export"), "Photos");
    QCOMPARE(copier.copy(work.filePath("source"), first, "x.JPG"), QExportFileCopier::Copied);
    const QString firstCopy = work.filePath("export/Messages/x.JPG");
    QVERIFY(QFile::remove(firstCopy));
    QVERIFY(QFile::link(relative ? "../../" + target : kept, firstCopy));
    QVERIFY(QFileInfo(firstCopy).canonicalFilePath() == QFileInfo(kept).canonicalFilePath());

    copier.link(first, "x.JPG", second, "x.JPG");
    struct stat keptStatus {};
    QVERIFY(::stat(QFile::encodeName(kept).constData(), &keptStatus) == 0);
    QCOMPARE(keptStatus.st_nlink, nlink_t(1));
    struct stat secondName {};
    if (::lstat(QFile::encodeName(work.filePath("export/Photos/x.JPG")).constData(), &secondName) == 0) {
        QVERIFY2(S_ISLNK(secondName.st_mode), "the second name is not the planted link");
        QVERIFY(secondName.st_ino != keptStatus.st_ino);
    }
}

void TestExportManager::folderMakesItsFilesInsideItselfOnly_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("made");
    QTest::newRow("a plain name") << "photo.jpg" << true;
    QTest::newRow("up a level") << "../photo.jpg" << false;
    QTest::newRow("a sub-folder") << "sub/photo.jpg" << false;
    QTest::newRow("the parent") << ".." << false;
    QTest::newRow("itself") << "." << false;
}

void TestExportManager::folderMakesItsFilesInsideItselfOnly()
{
    QFETCH(QString, name);
    QFETCH(bool, made);
    QTemporaryDir work;
    QVERIFY(QDir(work.path()).mkpath("export/Photos/sub"));
    QExportFolder folder(work.filePath("export"), "Photos");
    QVERIFY(folder.isOpen());
    QCOMPARE(QFileInfo(work.filePath("export/Photos")).permissions() & (QFile::ReadGroup | QFile::ReadOther),
             QFile::Permissions());
    // The folder's path swapped for a link to elsewhere once it is open.
    QTemporaryDir outside;
    QVERIFY(QDir(work.path()).rename("export/Photos", "export/Photos.kept"));
    QVERIFY(QFile::link(outside.path(), work.filePath("export/Photos")));

    const int fd = folder.createFile(name);
    if (fd >= 0)
        ::close(fd);
    QCOMPARE(fd >= 0, made);
    const QStringList madeFiles = listTree(work.filePath("export/Photos.kept"));
    QCOMPARE(madeFiles, made ? QStringList({"photo.jpg", "sub"}) : QStringList({"sub"}));
    QCOMPARE(listTree(outside.path()), QStringList());
    QVERIFY(!QFileInfo::exists(work.filePath("export/photo.jpg")));
}

void TestExportManager::phonePhotoShowsASmallUprightThumbnail_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("photo");
    QTest::addColumn<QString>("exported");
    QTest::addColumn<QSize>("upright");
    QTest::newRow("JPEG, EXIF orientation 6") << "IMG_0006.JPG" << turnedPhonePhoto() << "IMG_0006.JPG" << QSize();
    // Written as JPEG, its pixels upright: no browser needs to turn them.
    QTest::newRow("HEIC, orientation 1") << "IMG_0006.HEIC" << heicPhoto(halves(600, 800, false, false),
                                                                         heif_orientation_normal)
                                         << "IMG_0006.JPG" << QSize(600, 800);
    QTest::newRow("HEIC, orientation 3") << "IMG_0006.HEIC" << heicPhoto(halves(600, 800, false, true),
                                                                         heif_orientation_rotate_180)
                                         << "IMG_0006.JPG" << QSize(600, 800);
    QTest::newRow("HEIC, orientation 6") << "IMG_0006.HEIC" << heicPhoto(halves(800, 600, true, false),
                                                                         heif_orientation_rotate_90_cw)
                                         << "IMG_0006.JPG" << QSize(600, 800);
    QTest::newRow("HEIC, orientation 8") << "IMG_0006.HEIC" << heicPhoto(halves(800, 600, true, true),
                                                                         heif_orientation_rotate_270_cw)
                                         << "IMG_0006.JPG" << QSize(600, 800);
}

// Red above blue, as the photo shows: the picture, read without any turn of its own.
void verifyUprightHalves(const QString& path, const QSize& size)
{
    QImageReader reader(path);
    reader.setAutoTransform(false);
    QCOMPARE(reader.format(), QByteArray("jpeg"));
    const QImage shown = reader.read();
    QCOMPARE(shown.size(), size);
    const int x = size.width() / 2;
    QVERIFY(qRed(shown.pixel(x, size.height() / 5)) > 150 && qBlue(shown.pixel(x, size.height() / 5)) < 100);
    QVERIFY(qBlue(shown.pixel(x, size.height() * 4 / 5)) > 150 && qRed(shown.pixel(x, size.height() * 4 / 5)) < 100);
}

void TestExportManager::phonePhotoShowsASmallUprightThumbnail()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, photo);
    QFETCH(QString, exported);
    QFETCH(QSize, upright);
    QVERIFY(!photo.isEmpty());
    const QString backup = m_work.filePath("phone");
    QDir(backup).removeRecursively();
    std::string error;
    QVERIFY2(writePhonePhotoBackup(backup, name.toStdString(), photo, error), error.c_str());
    const QString folder = newExportFolder();
    QVERIFY(exportsCleanly(backup, folder, m_work.filePath("decrypt"), Wat_Ui::Recovery_Messages | Wat_Ui::Recovery_Photos));
    for (const QString category : {"Photos", "Messages"}) {
        // The page shows the thumbnail and links the photo as it was.
        const QString page = pageText(folder + "/" + category + ".html");
        const QString link
            = "<a href=\"./" + category + "/" + exported + "\" title=\"" + name + "\" target=\"_blank\">";
        QVERIFY2(page.contains(link + "<img src=\"./" + category + "_thumbnails/" + exported + ".jpg\" loading=\"lazy\""),
                 qPrintable(page));
        const QString thumbnail = folder + "/" + category + "_thumbnails/" + exported + ".jpg";
        QVERIFY(QFileInfo(thumbnail).size() < 30 * 1024);
        QCOMPARE(QFileInfo(thumbnail).permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
        QCOMPARE(QFileInfo(QFileInfo(thumbnail).path()).permissions() & (QFile::ReadGroup | QFile::ReadOther),
                 QFile::Permissions());
        // Upright in its pixels: no browser needs to turn it.
        verifyUprightHalves(thumbnail, QSize(150, 200));
        if (upright.isValid())
            verifyUprightHalves(folder + "/" + category + "/" + exported, upright);
        if (QTest::currentTestFailed())
            return;
    }
}

// A phone's HEIC photo of 12 megapixels, turned by its orientation, becomes
// an upright JPEG without the program ever holding its 48 MB of pixels: it
// is decoded and encoded in a media worker, and its JPEG written from there
// a block at a time.
void TestExportManager::heicPhotoIsConvertedOutsideTheProgram()
{
    const QByteArray heic = heicPhoto(halves(4032, 3024, true, false), heif_orientation_rotate_90_cw);
    QVERIFY(!heic.isEmpty());
    QTemporaryDir work;
    QVERIFY(writeFile(work.filePath("IMG_0001.HEIC"), heic));
    QVERIFY(QDir(work.path()).mkpath("export/Photos"));
    QExportFolder folder(work.filePath("export"), "Photos");
    QVERIFY(folder.isOpen());
    const std::atomic<bool> stop{false};
    const QExportFileCopier copier(stop);
    QString name = "IMG_0001.HEIC";
    // The peak from here on.
    QVERIFY(writeFile("/proc/self/clear_refs", "5"));
    const long before = PeakMemory::statusKilobytes("VmRSS:");
    QCOMPARE(copier.copyPicture(work.filePath("IMG_0001.HEIC"), folder, name, "IMG_0001.JPG"),
             QExportFileCopier::Copied);
    const long peak = PeakMemory::statusKilobytes("VmHWM:");
    QCOMPARE(name, QString("IMG_0001.JPG"));
    QVERIFY2(before > 0 && peak - before < 16 * 1024, qPrintable(QString("%1 kB more").arg(peak - before)));
    verifyUprightHalves(work.filePath("export/Photos/IMG_0001.JPG"), QSize(3024, 4032));
}

void TestExportManager::stickersShowAsThePhoneShowedThem_data()
{
    QTest::addColumn<QString>("category");
    QTest::addColumn<QString>("sticker");
    for (const char* category : {"Messages", "Stickers"}) {
        QTest::newRow(qPrintable(QString("%1: still").arg(category))) << category << "still.webp";
        QTest::newRow(qPrintable(QString("%1: moving").arg(category))) << category << "moving.webp";
    }
}

// A chat's stickers (a blue square on a transparent canvas whose hidden colour
// is red; one still, one moving that starts blue) in the written export: the
// picture its page shows, laid over the page's white, is the blue square with
// white around it, neither a coloured square nor nothing.
void TestExportManager::stickersShowAsThePhoneShowedThem()
{
    QFETCH(QString, category);
    QFETCH(QString, sticker);
    if (m_stickerExport.isEmpty()) {
        MediaFixtures media;
        REQUIRE_MEDIA_FIXTURES(media);
        const std::map<std::string, std::string> files = {
            {"Media/s/still.webp", readAll(media.path("sticker.webp")).toStdString()},
            {"Media/s/moving.webp", readAll(media.path("sticker-moving.webp")).toStdString()}};
        const QString backup = m_work.filePath("stickers");
        std::string error;
        QVERIFY2(WhatsAppBackupWriter::write(
                     backup.toStdString(),
                     [](ChatStorageBuilder& db) {
                         const auto chat = db.addChat("4915100000001@s.whatsapp.net", "Stickers");
                         int minute = 0;
                         for (const char* name : {"Media/s/still.webp", "Media/s/moving.webp"}) {
                             ChatStorageBuilder::Message message = pictureMessage(name, ++minute);
                             message.type = 15;
                             db.addMessage(chat, message);
                         }
                     },
                     files, nullptr, error),
                 error.c_str());
        const QString folder = newExportFolder();
        QVERIFY(exportsCleanly(backup, folder, m_work.filePath("decrypt"),
                               Wat_Ui::Recovery_Messages | Wat_Ui::Recovery_Stickers));
        m_stickerExport = folder;
    }
    const QString page = pageText(m_stickerExport + "/" + category + ".html");
    const QRegularExpression shownBy("title=\"" + QRegularExpression::escape(sticker)
                                     + "\" target=\"_blank\"><img src=\"\\./([^\"]+)\"");
    const QRegularExpressionMatch found = shownBy.match(page);
    QVERIFY2(found.hasMatch(), qPrintable(page));
    const QImage picture = shownPicture(m_stickerExport + "/" + found.captured(1));
    QVERIFY2(!picture.isNull(), qPrintable(found.captured(1)));
    QImage shown(picture.size(), QImage::Format_RGB32);
    shown.fill(Qt::white);
    QPainter(&shown).drawImage(0, 0, picture);
    const int side = shown.width();
    QCOMPARE(shown.height(), side);
    const auto say = [&](const QPoint& at) {
        return QString("%1 at %2,%3 of %4").arg(QColor(shown.pixel(at)).name()).arg(at.x()).arg(at.y()).arg(found.captured(1)).toUtf8();
    };
    // The square: blue, the first frame of the moving one.
    const QPoint middle(side / 2, side / 2);
    QVERIFY2(qBlue(shown.pixel(middle)) > 180 && qRed(shown.pixel(middle)) < 80 && qGreen(shown.pixel(middle)) < 80,
             say(middle).constData());
    // Around it, the canvas the phone left transparent: the page's white.
    for (const QPoint& at : {QPoint(side / 8, side / 2), QPoint(side / 2, side / 8), QPoint(side - 2, side - 2)})
        QVERIFY2(qRed(shown.pixel(at)) > 230 && qGreen(shown.pixel(at)) > 230 && qBlue(shown.pixel(at)) > 230, say(at).constData());
}

void TestExportManager::thumbnailNamesStayInsideTheirFolder_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("link");
    QTest::newRow("a picture's name") << "a.png" << "./Photos_thumbnails/a.png.jpg";
    QTest::newRow("up a folder") << "../a.png" << "";
    QTest::newRow("up to the export's root") << "../../a.png" << "";
    QTest::newRow("into a folder") << "Photos/a.png" << "";
    QTest::newRow("absolute") << "/tmp/a.png" << "";
}

void TestExportManager::thumbnailNamesStayInsideTheirFolder()
{
    QFETCH(QString, name);
    QFETCH(QString, link);
    QTemporaryDir work;
    QVERIFY(QDir(work.path()).mkpath("export/Photos_thumbnails/Photos"));
    const QString picture = work.filePath("picture.png");
    QImage small(40, 30, QImage::Format_RGB32);
    small.fill(Qt::green);
    QVERIFY(small.save(picture));
    const int exportFolder = ::open(QFile::encodeName(work.filePath("export")).constData(), O_RDONLY | O_DIRECTORY);
    QVERIFY(exportFolder >= 0);
    const std::atomic<bool> stop{false};
    const QExportFileCopier copier(stop);
    {
        QExportThumbnails thumbnails(copier, exportFolder, work.filePath("export"), "Photos");
        QCOMPARE(thumbnails.write(picture, name), link);
    }
    ::close(exportFolder);
    const QStringList written = listTree(work.path());
    QCOMPARE(written.filter(".jpg"), link.isEmpty() ? QStringList() : QStringList{"export/Photos_thumbnails/a.png.jpg"});
}

void TestExportManager::webpAndAvifPhotosHaveThumbnails_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("tool");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("thumbnail");
    QTest::newRow("WebP photo") << "photo.webp" << "ffmpeg"
                                << QStringList{"-v", "error", "-i", "photo.png", "-c:v", "libwebp", "photo.webp"}
                                << true;
    QTest::newRow("AVIF photo") << "photo.avif" << "heif-enc"
                                << QStringList{"-A", "-q", "80", "-o", "photo.avif", "photo.png"} << true;
    // Its transparency is for the browser to draw: the page shows the file.
    QTest::newRow("WebP sticker") << "sticker.webp" << "ffmpeg"
                                  << QStringList{"-v", "error", "-i", "sticker.png", "-c:v", "libwebp", "sticker.webp"}
                                  << false;
}

void TestExportManager::webpAndAvifPhotosHaveThumbnails()
{
    QFETCH(QString, name);
    QFETCH(QString, tool);
    QFETCH(QStringList, arguments);
    QFETCH(bool, thumbnail);
    QTemporaryDir work;
    QVERIFY(QDir(work.path()).mkpath("export/Photos"));
    QImage photo(800, 600, QImage::Format_RGB32);
    photo.fill(Qt::darkGreen);
    QVERIFY(photo.save(work.filePath("photo.png")));
    QImage sticker(512, 512, QImage::Format_ARGB32);
    sticker.fill(Qt::transparent);
    QVERIFY(sticker.save(work.filePath("sticker.png")));
    QProcess encoder;
    encoder.setWorkingDirectory(work.path());
    encoder.start(tool, arguments);
    QVERIFY2(encoder.waitForFinished(EventWait::kDeadlineMs) && encoder.exitCode() == 0, qPrintable(tool));
    const int exportFolder = ::open(QFile::encodeName(work.filePath("export")).constData(), O_RDONLY | O_DIRECTORY);
    QVERIFY(exportFolder >= 0);
    const std::atomic<bool> stop{false};
    const QExportFileCopier copier(stop);
    QString link;
    {
        QExportFolder folder(work.filePath("export"), "Photos");
        QExportThumbnails thumbnails(copier, exportFolder, work.filePath("export"), "Photos");
        QExportFileBatch batch(copier, folder, &thumbnails);
        const int file = batch.add(work.filePath(name), name, true);
        batch.start();
        batch.wait();
        QCOMPARE(batch.writtenName(file), name);
        link = batch.thumbnailLink(file);
    }
    ::close(exportFolder);
    QCOMPARE(link.isEmpty(), !thumbnail);
    if (thumbnail)
        QCOMPARE(QImageReader(work.filePath("export/" + link)).size(), QSize(200, 150));
}

QString TestExportManager::sharedFilesBackup()
{
    const QString backup = m_work.filePath("shared");
    if (QFileInfo::exists(backup))
        return backup;
    MediaFixtures media;
    std::string error;
    if (!media.ready() || !writeSharedFilesBackup(backup, readAll(media.path("photo.heic")), error))
        return QString();
    return backup;
}

void TestExportManager::aFileOfTwoCategoriesIsWrittenOnce_data()
{
    QTest::addColumn<bool>("linking");
    QTest::newRow("a file system that links") << true;
    // Photos and Videos on file systems of their own: a link to Messages is refused there, as FAT refuses any.
    QTest::newRow("linking refused") << false;
}

// Each name the pages link, its bytes written once where the file system
// links; where it refuses, a copy of the same bytes. Private either way, and
// the thumbnail made once for both pages.
void TestExportManager::aFileOfTwoCategoriesIsWrittenOnce()
{
    QFETCH(bool, linking);
    const QString backup = sharedFilesBackup();
    QVERIFY(!backup.isEmpty());
    const QString folder = newExportFolder();
    QStringList mounts;
    const auto unmount = qScopeGuard([&] {
        for (const QString& mount : qAsConst(mounts))
            ::umount2(QFile::encodeName(mount).constData(), MNT_DETACH);
    });
    for (const char* category : {"Photos", "Photos_thumbnails", "Videos"}) {
        const QString mount = folder + "/" + QLatin1String(category);
        if (linking)
            continue;
        QVERIFY(QDir().mkpath(mount));
        if (::mount("tmpfs", QFile::encodeName(mount).constData(), "tmpfs", 0, "size=64m,mode=0700") != 0)
            QSKIP("no file system can be mounted here");
        mounts << mount;
    }
    QVERIFY(exportsCleanly(backup, folder, m_work.filePath("decrypt"), Wat_Ui::Recovery_All));
    const QStringList pairs = {"Messages/IMG_0006.JPG", "Photos/IMG_0006.JPG",
                               "Messages/x.JPG", "Photos/x.JPG",
                               "Messages/clip.mp4", "Videos/clip.mp4",
                               "Messages_thumbnails/IMG_0006.JPG.jpg", "Photos_thumbnails/IMG_0006.JPG.jpg"};
    for (int i = 0; i < pairs.size(); i += 2) {
        struct stat first {};
        struct stat second {};
        QVERIFY2(::lstat(QFile::encodeName(folder + "/" + pairs[i]).constData(), &first) == 0, qPrintable(pairs[i]));
        QVERIFY2(::lstat(QFile::encodeName(folder + "/" + pairs[i + 1]).constData(), &second) == 0,
                 qPrintable(pairs[i + 1]));
        QVERIFY(S_ISREG(first.st_mode) && S_ISREG(second.st_mode));
        QCOMPARE(first.st_mode & 07777, mode_t(0600));
        QCOMPARE(second.st_mode & 07777, mode_t(0600));
        if (linking) {
            QVERIFY2(first.st_dev == second.st_dev && first.st_ino == second.st_ino, qPrintable(pairs[i + 1]));
            QCOMPARE(first.st_nlink, nlink_t(2));
        } else {
            QVERIFY(first.st_dev != second.st_dev);
            QCOMPARE(first.st_nlink, nlink_t(1));
            QCOMPARE(second.st_nlink, nlink_t(1));
            QVERIFY2(readAll(folder + "/" + pairs[i]) == readAll(folder + "/" + pairs[i + 1]), qPrintable(pairs[i + 1]));
        }
    }
    QCOMPARE(QImageReader(folder + "/Photos/x.JPG").format(), QByteArray("jpeg"));
    // Each page links its own names.
    for (const QString category : {"Photos", "Messages"}) {
        const QString page = pageText(folder + "/" + category + ".html");
        QVERIFY2(page.contains("<img src=\"./" + category + "_thumbnails/IMG_0006.JPG.jpg\""), qPrintable(page));
        QVERIFY(page.contains("<a href=\"./" + category + "/x.JPG\""));
    }
    QVERIFY(pageText(folder + "/Videos.html").contains("./Videos/clip.mp4"));
}

// A picture no larger than a thumbnail is shown as it is: no thumbnail is made for it.
void TestExportManager::aPictureThatFitsTheBoxIsItsOwnThumbnail()
{
    const QString backup = sharedFilesBackup();
    QVERIFY(!backup.isEmpty());
    const QString folder = newExportFolder();
    QVERIFY(exportsCleanly(backup, folder, m_work.filePath("decrypt"), Wat_Ui::Recovery_Messages | Wat_Ui::Recovery_Photos));
    for (const QString category : {"Photos", "Messages"}) {
        QVERIFY(QFileInfo::exists(folder + "/" + category + "/small.png"));
        QVERIFY(!QFileInfo::exists(folder + "/" + category + "_thumbnails/small.png.jpg"));
        const QString page = pageText(folder + "/" + category + ".html");
        QVERIFY2(page.contains("<img src=\"./" + category + "/small.png\""), qPrintable(page));
    }
}

QTEST_GUILESS_MAIN(TestExportManager)
#include "tst_exportmanager.moc"
