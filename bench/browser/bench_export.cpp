// Exports a large WhatsApp backup to HTML as the Export start page does (the
// export folder made by QExportPaths::makeExportFolder, then the manager's own
// scan, the pages, the media files and their thumbnails) and prints the time
// of each stage and the peak memory, beside the time `cp -r` takes to copy the
// backup in the same run (targets: at most 128 MB, at most 2 times the copy)
// and the chat-data check alone over its chat database, and what the scan's
// trees take a message.
//
//   bench_export [--browser] [--photo-library | --no-photo-library] [folder]
//
// Without a folder the backup of 200,000 messages in 200 chats (ScanBenchBackup,
// its pictures small ones that a page shows as they are) is made in a temporary
// folder first, by a child process; then, in a process of its own, the photo
// library (PhotoLibraryBackup: 2,000 photos of 12 megapixels, 200 HEIC photos
// as a phone's camera writes them, 100 videos, 20,000 messages) is exported
// the same way, unless --no-photo-library; --photo-library measures only
// that. The photo library is kept between runs in PARLOWE_BENCH_CACHE (the
// temporary folder's "parlowe-bench-cache" by default). For a folder given,
// PARLOWE_BENCH_MESSAGES names its number of messages.
// With --browser each page of the export is then opened in headless Chromium,
// and the time to its first screen (a screenshot of the window) printed beside
// that of an empty page, the median of several (target: every page within 3 s
// of an empty page). --largest opens only the largest page of each category
// (Photos, Messages, ...), the slowest to show of each. The bench backup's
// pictures are small stand-ins; --phone-photos puts photos of a phone's size
// (12 megapixels of detail and noise) in their place before the pages are
// opened, as a user's export holds them.
// PARLOWE_BENCH_EXPORT_TO names a folder to export into and keep (for a look
// at the pages); PARLOWE_BENCH_LANGUAGE a language of the translation table
// ("de") the pages are written in.
// With PARLOWE_BENCH_HEAVY_GB=<size> (0.5, 1, 2) the backup made is a heavy
// user's (ScanBenchBackup: 3,450,000 messages a gigabyte in 3,000 chats, one
// of 7.8 % of them) and the photo library is left out; its target is the
// export's at any size, at most 256 MB. `bench_export --make <folder>` with
// the same setting makes it once, for runs over that folder.

#include "ProcessStatus.h"
#include "PhotoLibraryBackup.h"
#include "QBackupExportManager.h"
#include "QExportFileCopier.h"
#include "QExportPaths.h"
#include "QExportThumbnails.h"
#include "QProcessMemory.h"
#include "QMadeFolders.h"
#include "QTKProjectPath.h"
#include "QTKTranslator.h"
#include "ScanBenchBackup.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QUrl>
#include <QtConcurrent/QtConcurrentMap>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr double kTargetMegabytes = 128.0;
constexpr double kHeavyTargetMegabytes = 256.0;
constexpr double kTargetTimesCopy = 2.0;
// The copy is timed several times, its median taken: one copy varies a lot.
constexpr int kCopies = 3;
// Seconds a page may take beyond an empty page.
constexpr double kTargetFirstScreen = 3.0;
// Times an empty page is opened: one opening varies a lot on a loaded machine.
constexpr int kEmptyPageRuns = 3;
const char kBrowserFlag[] = "--browser";
const char kLargestFlag[] = "--largest";
const char kPhonePhotosFlag[] = "--phone-photos";
const char kPhotoLibraryFlag[] = "--photo-library";
const char kNoPhotoLibraryFlag[] = "--no-photo-library";
const char kMakePhotoLibraryFlag[] = "--make-photo-library";
// Distinct photos the export's pictures are linked to, in turn.
constexpr int kPhonePhotos = 8;

// Seconds `cp -r` takes to copy the folder to target, with nothing left to
// write back from before, as for the export.
double copyTime(const QString& folder, const QString& target)
{
    ::sync();
    QElapsedTimer clock;
    clock.start();
    QProcess::execute(QStringLiteral("cp"), {QStringLiteral("-r"), folder, target});
    return clock.elapsed() / 1000.0;
}

// The median of kCopies timed copies of folder into work, each removed after.
double medianCopyTime(const QString& folder, const QTemporaryDir& work, std::vector<double>& times)
{
    for (int i = 0; i < kCopies; ++i) {
        const QString target = work.filePath(QStringLiteral("backup copy"));
        times.push_back(copyTime(folder, target));
        QDir(target).removeRecursively();
    }
    std::vector<double> sorted = times;
    std::sort(sorted.begin(), sorted.end());
    return sorted[sorted.size() / 2];
}

// The bytes the files below folder take on the disk, each file once however many names it has.
qint64 bytesOf(const QString& folder)
{
    QSet<QPair<quint64, quint64>> seen;
    qint64 bytes = 0;
    for (QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories); it.hasNext();) {
        struct stat status {};
        if (::lstat(QFile::encodeName(it.next()).constData(), &status) == 0
            && !seen.contains({quint64(status.st_dev), quint64(status.st_ino)})) {
            seen.insert({quint64(status.st_dev), quint64(status.st_ino)});
            bytes += qint64(status.st_blocks) * 512;
        }
    }
    return bytes;
}

int countFiles(const QString& folder)
{
    int count = 0;
    for (QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories); it.hasNext(); it.next())
        ++count;
    return count;
}

// The messages of the backup: those of the bench's own unless named.
long messagesOf()
{
    bool named = false;
    const long messages = qEnvironmentVariableIntValue("PARLOWE_BENCH_MESSAGES", &named);
    return named ? messages : ScanBenchBackup::messages();
}

// Seconds headless Chromium takes from its start to the screenshot of the
// page's first screen; negative when it failed. Headless Chromium loads every
// picture at once, lazy or not, so that its screenshots show them all; it is
// given back the lazy loading that a browser a user opens has.
double firstScreenTime(const QString& page, const QString& work)
{
    QTemporaryDir profile(work + QStringLiteral("/chromium-XXXXXX"));
    const QString shot = profile.filePath(QStringLiteral("shot.png"));
    const QStringList arguments = {QStringLiteral("--no-sandbox"), QStringLiteral("--headless"),
                                   QStringLiteral("--disable-gpu"), QStringLiteral("--disable-background-networking"),
                                   QStringLiteral("--disable-component-update"), QStringLiteral("--disable-sync"),
                                   QStringLiteral("--no-first-run"),
                                   QStringLiteral("--blink-settings=lazyLoadEnabled=true"),
                                   QStringLiteral("--user-data-dir=") + profile.filePath(QStringLiteral("profile")),
                                   QStringLiteral("--window-size=1280,900"), QStringLiteral("--screenshot=") + shot,
                                   QUrl::fromLocalFile(page).toString()};
    QElapsedTimer clock;
    clock.start();
    QProcess chromium;
    chromium.start(QStringLiteral("chromium"), arguments);
    if (!chromium.waitForFinished(600000)) {
        chromium.kill();
        chromium.waitForFinished();
        return -1.0;
    }
    const double seconds = clock.elapsed() / 1000.0;
    return QFileInfo(shot).size() > 0 ? seconds : -1.0;
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The median time of an empty page's first screen.
double emptyPageTime(const QString& work)
{
    const QString empty = work + QStringLiteral("/empty.html");
    QFile blank(empty);
    blank.open(QIODevice::WriteOnly);
    blank.write("<!DOCTYPE html><html><body></body></html>");
    blank.close();
    std::vector<double> times;
    for (int run = 0; run < kEmptyPageRuns; ++run)
        times.push_back(firstScreenTime(empty, work));
    std::printf("  an empty page: %.2f s, the median of", median(times));
    for (const double time : times)
        std::printf(" %.2f", time);
    std::printf(" s\n");
    return median(times);
}

// The category a page belongs to: "Photos" of "Photos_12.html".
QString categoryOf(const QString& page)
{
    return page.section(QLatin1Char('.'), 0, 0).section(QLatin1Char('_'), 0, 0);
}

// The pages to open: all, or the largest file of each category.
QStringList pagesToOpen(const QString& folder, bool largestOnly)
{
    const QStringList pages = QDir(folder).entryList({QStringLiteral("*.html")}, QDir::Files, QDir::Name);
    if (!largestOnly)
        return pages;
    QMap<QString, QString> largest;
    for (const QString& page : pages) {
        const QString category = categoryOf(page);
        const QString known = largest.value(category);
        if (known.isEmpty() || QFileInfo(folder + QLatin1Char('/') + page).size()
                > QFileInfo(folder + QLatin1Char('/') + known).size())
            largest.insert(category, page);
    }
    return largest.values();
}

// Opens the pages of the export in Chromium, one after the other; 1 when a
// page failed or took longer than the target beyond an empty page.
int timePagesInBrowser(const QString& folder, const QString& work, bool largestOnly)
{
    const double emptyTime = emptyPageTime(work);
    const QStringList pages = pagesToOpen(folder, largestOnly);
    std::vector<double> times;
    QString slowest;
    double worst = 0.0;
    int over = 0;
    for (const QString& page : pages) {
        const double time = firstScreenTime(folder + QLatin1Char('/') + page, work);
        const double beyond = time - emptyTime;
        const bool failed = time < 0.0 || beyond > kTargetFirstScreen;
        over += failed ? 1 : 0;
        // As it goes: a run over every page of the large export takes a while.
        std::printf("  %s (%lld KB): %.2f s, %.2f s beyond an empty page%s\n", qUtf8Printable(page),
                    QFileInfo(folder + QLatin1Char('/') + page).size() / 1024, time, beyond,
                    time < 0.0 ? " FAILED" : failed ? " OVER" : "");
        std::fflush(stdout);
        if (beyond > worst) {
            worst = beyond;
            slowest = page;
        }
        times.push_back(beyond);
    }
    std::printf("first screen in Chromium, %d pages: median %.2f s, slowest %.2f s (%s) beyond an empty page "
                "(%.2f s); %d over %.0f s\n",
                int(pages.size()), median(times), worst, qUtf8Printable(slowest), emptyTime, over, kTargetFirstScreen);
    return over == 0 ? 0 : 1;
}

// Makes the thumbnails of the pictures names of the export's Photos folder
// again, as the export makes them (on the shared pool), in place of those of
// the stand-ins, and prints the time they took.
bool remakeThumbnails(const QString& folder, const QStringList& names)
{
    const QString thumbnailFolder = folder + QLatin1Char('/') + QExportThumbnails::folderName(QStringLiteral("Photos"));
    for (const QString& name : names)
        QFile::remove(thumbnailFolder + QLatin1Char('/') + name + QStringLiteral(".jpg"));
    const int exportFolder = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (exportFolder < 0)
        return false;
    const std::atomic<bool> stop{false};
    const QExportFileCopier copier(stop);
    std::atomic<int> made{0};
    QElapsedTimer clock;
    clock.start();
    {
        QExportThumbnails thumbnails(copier, exportFolder, folder, QStringLiteral("Photos"));
        QtConcurrent::blockingMap(names, [&](const QString& name) {
            if (!thumbnails.write(folder + QStringLiteral("/Photos/") + name, name).isEmpty())
                ++made;
        });
    }
    const double seconds = clock.elapsed() / 1000.0;
    ::close(exportFolder);
    qint64 bytes = 0;
    for (const QString& name : names)
        bytes += QFileInfo(thumbnailFolder + QLatin1Char('/') + name + QStringLiteral(".jpg")).size();
    std::printf("their thumbnails, as the export makes them: %.2f s for %d (%.1f ms a photo on %d threads), "
                "%lld KB each on average\n",
                seconds, made.load(), made > 0 ? seconds * 1000.0 / made : 0.0,
                QThreadPool::globalInstance()->maxThreadCount(), made > 0 ? bytes / made / 1024 : 0);
    std::fflush(stdout);
    return made == names.size();
}

// Puts phone-size photos in place of every file in the export's Photos folder:
// each name a hard link to one of a few photos, so the disk holds only those.
bool usePhonePhotos(const QString& folder, const QString& work)
{
    QStringList photos;
    for (int i = 0; i < kPhonePhotos; ++i) {
        const QString path = work + QStringLiteral("/phone-photo-%1.jpg").arg(i);
        if (!PhotoLibraryBackup::photo(i).save(path, "JPEG", 92))
            return false;
        photos << path;
    }
    const QDir pictures(folder + QStringLiteral("/Photos"));
    const QStringList names = pictures.entryList(QDir::Files, QDir::Name);
    int next = 0;
    for (const QString& name : names) {
        const QByteArray target = QFile::encodeName(pictures.filePath(name));
        const QByteArray photo = QFile::encodeName(photos.at(next++ % kPhonePhotos));
        if (::unlink(target.constData()) != 0 || ::link(photo.constData(), target.constData()) != 0)
            return false;
    }
    std::printf("the %d files of Photos are now phone-size photos (%lld KB each on average)\n", int(names.size()),
                [&photos] {
                    qint64 bytes = 0;
                    for (const QString& photo : photos)
                        bytes += QFileInfo(photo).size();
                    return bytes / kPhonePhotos / 1024;
                }());
    return remakeThumbnails(folder, names);
}

// Pages written in the language named, as the program writes them in it.
void useLanguage(QTKTranslator& translator)
{
    const QString language = qEnvironmentVariable("PARLOWE_BENCH_LANGUAGE");
    if (language.isEmpty())
        return;
    translator.loadFile(QTKProjectPath::getResourcePath(QStringLiteral("/Language/Translate.xml")));
    translator.setCurLanCode(language);
    QCoreApplication::installTranslator(&translator);
}

int measure(const QString& backup, const QStringList& flags)
{
    QTemporaryDir work;
    const QString keptFolder = qEnvironmentVariable("PARLOWE_BENCH_EXPORT_TO");
    const QString root = keptFolder.isEmpty() ? work.filePath(QStringLiteral("export")) : keptFolder;
    QDir().mkpath(root);
    QTKTranslator translator;
    useLanguage(translator);
    // The copies first: the first one reads the backup from the disk, and the
    // export then reads it from the cache, as the copies the median keeps do.
    std::vector<double> copies;
    const double copy = medianCopyTime(backup, work, copies);
    const double startMegabytes = ProcessStatus::kilobytes("VmRSS:") / 1024.0;
    QBackupExportManager manager;
    QElapsedTimer clock;
    // The pages and files are written on the manager's own thread, started when the scan ends.
    std::atomic<qint64> scanEnd{-1};
    // The peak by then: what the scan takes, against what the pages and files add.
    std::atomic<long> scanPeakKilobytes{0};
    bool ok = false;
    QObject::connect(&manager, &QThread::started, &manager, [&] {
        scanEnd = clock.elapsed();
        scanPeakKilobytes = ProcessStatus::kilobytes("VmHWM:");
    }, Qt::DirectConnection);
    QEventLoop loop;
    QObject::connect(&manager, &QBackupExportManager::emitExportFinish, &loop, [&](bool result) {
        ok = result;
        loop.quit();
    });
    ::sync();
    clock.start();
    // As the Export start page runs it.
    int error = 0;
    const std::shared_ptr<QMadeFolders> made =
        QExportPaths::makeExportFolder(root, QStringLiteral("B"), Wat_Ui::WhatsApp, error);
    if (!made || !manager.startExport(backup, made, Wat_Ui::WhatsApp, work.filePath(QStringLiteral("decrypt")),
                                      QString(), Wat_Ui::Recovery_All)) {
        std::fprintf(stderr, "The export did not start.\n");
        return 1;
    }
    loop.exec();
    const double total = clock.elapsed() / 1000.0;
    // Read before anything of the benchmark's own adds to it.
    const double peakMegabytes = ProcessStatus::kilobytes("VmHWM:") / 1024.0;
    // The floor where the backup is almost all chat database: the export runs
    // the check beside its scan. Timed after, so that nothing of it stays in the export's memory.
    const double check = ScanBenchBackup::checkSeconds(backup);
    const double scan = scanEnd < 0 ? total : scanEnd / 1000.0;
    const QString folder = made->path();
    const int written = countFiles(folder);

    std::printf("export %s, %d files written\n", ok ? "succeeded" : "FAILED", written);
    std::printf("total: %.2f s\n", total);
    std::printf("  scan: %.2f s\n", scan);
    std::printf("  pages and media copy: %.2f s\n", total - scan);
    std::printf("cp -r of the backup: %.2f s, the median of", copy);
    for (const double time : copies)
        std::printf(" %.2f", time);
    std::printf(" s; the export took %.1f times as long (target: at most %.0f)\n", copy > 0 ? total / copy : 0.0,
                kTargetTimesCopy);
    std::printf("the chat-data check alone: %.2f s; the export took %.2f times as long\n", check,
                check > 0 ? total / check : 0.0);
    std::printf("bytes written: %.2f GB in %d files, the backup %.2f GB\n", bytesOf(folder) / 1e9, written,
                bytesOf(backup) / 1e9);
    std::printf("peak memory: %.1f MB, %.1f MB of it before the export began (target: at most %.0f MB)\n",
                peakMegabytes, startMegabytes,
                ScanBenchBackup::heavyGigabytes() > 0 ? kHeavyTargetMegabytes : kTargetMegabytes);
    const long messages = messagesOf();
    std::printf("  peak by the end of the scan: %.1f MB; the scan's %.1f MB are %.0f bytes a message (%ld messages)\n",
                scanPeakKilobytes / 1024.0, scanPeakKilobytes / 1024.0 - startMegabytes,
                messages > 0 ? (scanPeakKilobytes * 1024.0 - startMegabytes * 1048576.0) / messages : 0.0, messages);
    std::printf("pages: at most %d rows each; %d pages of Messages\n", int(QBackupExportManager::kPageRows),
                int(QDir(folder).entryList({QStringLiteral("Messages*.html")}, QDir::Files).size()));
    std::fflush(stdout);
    if (flags.contains(QLatin1String(kPhonePhotosFlag)) && !usePhonePhotos(folder, work.path())) {
        std::fprintf(stderr, "The phone-size photos could not be put in place.\n");
        return 1;
    }
    const int browser = flags.contains(QLatin1String(kBrowserFlag))
        ? timePagesInBrowser(folder, work.path(), flags.contains(QLatin1String(kLargestFlag)))
        : 0;
    return ok ? browser : 1;
}

// The photo library, made or taken from the cache, exported the same way.
int measurePhotoLibrary(const QStringList& flags)
{
    const QString cache = qEnvironmentVariableIsSet("PARLOWE_BENCH_CACHE")
        ? qEnvironmentVariable("PARLOWE_BENCH_CACHE")
        : QDir::temp().filePath(QStringLiteral("parlowe-bench-cache"));
    // Its HEIC photos grids since version 2.
    const QString backup = cache + QStringLiteral("/photo-library-2");
    if (!PhotoLibraryBackup::provide(QCoreApplication::applicationFilePath(), backup))
        return 1;
    std::printf("The photo library: %d photos of 12 megapixels, %d HEIC photos, %d videos, %d messages\n",
                PhotoLibraryBackup::kPhotos, PhotoLibraryBackup::kHeicPhotos, PhotoLibraryBackup::kVideos,
                PhotoLibraryBackup::kChats * PhotoLibraryBackup::kMessagesPerChat);
    std::fflush(stdout);
    qputenv("PARLOWE_BENCH_MESSAGES",
            QByteArray::number(PhotoLibraryBackup::kChats * PhotoLibraryBackup::kMessagesPerChat));
    return measure(backup, flags);
}

} // namespace

int main(int argc, char** argv)
{
    // As the program starts.
    QProcessMemory::setHeapPolicy();
    if (argc == 3 && std::strcmp(argv[1], kMakePhotoLibraryFlag) == 0) {
        QGuiApplication application(argc, argv);
        return PhotoLibraryBackup::make(QString::fromLocal8Bit(argv[2])) ? 0 : 1;
    }
    bool photoLibraryOnly = false;
    bool photoLibrary = true;
    for (int i = 1; i < argc; ++i) {
        // The pages link the thumbnails the export made: the phone photos' take their place.
        if (std::strcmp(argv[i], kPhonePhotosFlag) == 0)
            qputenv("PARLOWE_BENCH_READABLE_PICTURES", "1");
        photoLibraryOnly = photoLibraryOnly || std::strcmp(argv[i], kPhotoLibraryFlag) == 0;
        photoLibrary = photoLibrary && std::strcmp(argv[i], kNoPhotoLibraryFlag) != 0;
    }
    // Pictures that read, as a phone's do.
    qputenv("PARLOWE_BENCH_READABLE_PICTURES", "1");
    const QStringList flags = {QLatin1String(kBrowserFlag), QLatin1String(kLargestFlag),
                               QLatin1String(kPhonePhotosFlag), QLatin1String(kPhotoLibraryFlag),
                               QLatin1String(kNoPhotoLibraryFlag)};
    if (photoLibraryOnly) {
        QCoreApplication application(argc, argv);
        QStringList given;
        for (const QString& flag : flags) {
            if (application.arguments().contains(flag))
                given << flag;
        }
        return measurePhotoLibrary(given);
    }
    return ScanBenchBackup::run(argc, argv, flags, [&](const QString& folder, const QStringList& given) {
        const int result = measure(folder, given);
        if (!photoLibrary || ScanBenchBackup::heavyGigabytes() > 0 || !QCoreApplication::arguments().mid(1).filter(QRegularExpression("^[^-]")).isEmpty())
            return result;
        // In a process of its own: its peak is its own.
        std::printf("\n");
        std::fflush(stdout);
        const int library = QProcess::execute(QCoreApplication::applicationFilePath(),
                                              QStringList(given) << QLatin1String(kPhotoLibraryFlag));
        return result != 0 ? result : library;
    });
}
