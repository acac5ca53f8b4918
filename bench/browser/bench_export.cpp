// Exports a large WhatsApp backup to HTML by the route from disk (the manager's
// own scan, then the pages and the media files) and prints the time of each
// stage and the peak memory, beside the time `cp -r` takes to copy the backup
// in the same run (targets: under 160 MB, at most 3 times the copy), and what
// the scan's trees take a message.
//
//   bench_export [folder]
//
// Without a folder the backup of 200,000 messages in 200 chats (ScanBenchBackup)
// is made in a temporary folder first, by a child process. For a folder given,
// PARLOWE_BENCH_MESSAGES names its number of messages.

#include "ProcessStatus.h"
#include "QBackupExportManager.h"
#include "QProcessMemory.h"
#include "ScanBenchBackup.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <vector>

#include <unistd.h>

namespace {

constexpr double kTargetMegabytes = 160.0;
constexpr double kTargetTimesCopy = 3.0;
// The copy is timed several times, its median taken: one copy varies a lot.
constexpr int kCopies = 3;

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
    return named ? messages : long(ScanBenchBackup::kChats) * ScanBenchBackup::kMessagesPerChat;
}

int measure(const QString& backup, const QStringList&)
{
    QTemporaryDir work;
    const QString folder = work.filePath(QStringLiteral("export/B/WhatsApp"));
    QDir().mkpath(folder);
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
    if (!manager.startExport(backup, folder, Wat_Ui::WhatsApp, work.filePath(QStringLiteral("decrypt")), QString(),
                             Wat_Ui::Recovery_All)) {
        std::fprintf(stderr, "The export did not start.\n");
        return 1;
    }
    loop.exec();
    const double total = clock.elapsed() / 1000.0;
    // Read before anything of the benchmark's own adds to it.
    const double peakMegabytes = ProcessStatus::kilobytes("VmHWM:") / 1024.0;
    const double scan = scanEnd < 0 ? total : scanEnd / 1000.0;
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
    std::printf("peak memory: %.1f MB, %.1f MB of it before the export began (target: under %.0f MB)\n",
                peakMegabytes, startMegabytes, kTargetMegabytes);
    const long messages = messagesOf();
    std::printf("  peak by the end of the scan: %.1f MB; the scan's %.1f MB are %.0f bytes a message (%ld messages)\n",
                scanPeakKilobytes / 1024.0, scanPeakKilobytes / 1024.0 - startMegabytes,
                messages > 0 ? (scanPeakKilobytes * 1024.0 - startMegabytes * 1048576.0) / messages : 0.0, messages);
    return ok ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    // As the program starts.
    QProcessMemory::setHeapPolicy();
    return ScanBenchBackup::run(argc, argv, {}, measure);
}
