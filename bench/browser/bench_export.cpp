// Exports a large WhatsApp backup to HTML by the route from disk (the manager's
// own scan, then the pages and the media files) and prints the time of each
// stage, the peak memory, and the time `cp -r` takes to copy the backup in the
// same run: the export should take at most three times that copy.
//
//   bench_export [folder]
//
// Without a folder a backup of 200,000 messages in 200 chats with 20,000 media
// files is made in a temporary folder first, by a child process.

#include "ProcessStatus.h"
#include "QBackupExportManager.h"
#include "QFileUtil.h"
#include "ScanBenchBackup.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// Seconds `cp -r` takes to copy the folder into target.
double copyTime(const QString& folder, const QString& target)
{
    QElapsedTimer clock;
    clock.start();
    QProcess::execute(QStringLiteral("cp"), {QStringLiteral("-r"), folder, target});
    return clock.elapsed() / 1000.0;
}

int measure(const QString& backup, const QStringList&)
{
    QTemporaryDir work;
    const QString folder = work.filePath(QStringLiteral("export/B/WhatsApp"));
    QDir().mkpath(folder);
    QBackupExportManager manager;
    QElapsedTimer clock;
    qint64 scanEnd = -1;
    qint64 scanPeak = 0;
    bool ok = false;
    QObject::connect(&manager, &QBackupExportManager::emitExportProgress, &manager, [&](float percent) {
        if (scanEnd < 0 && percent > 20.0f)
        {
            scanEnd = clock.elapsed();
            scanPeak = ProcessStatus::kilobytes("VmHWM:");
        }
    });
    QEventLoop loop;
    QObject::connect(&manager, &QBackupExportManager::emitExportFinish, &loop, [&](bool result) {
        ok = result;
        loop.quit();
    });
    clock.start();
    if (!manager.startExport(backup, folder, Wat_Ui::WhatsApp, work.filePath(QStringLiteral("decrypt")), QString(),
                             Wat_Ui::Recovery_All)) {
        std::fprintf(stderr, "The export did not start.\n");
        return 1;
    }
    loop.exec();
    const double total = clock.elapsed() / 1000.0;
    const double scan = scanEnd < 0 ? total : scanEnd / 1000.0;
    const double exportSeconds = total - scan;
    QStringList files;
    QFileUtil::listFilesRecursively(QDir(folder), files);

    std::printf("export %s, %d files written\n", ok ? "succeeded" : "FAILED", static_cast<int>(files.size()));
    std::printf("total: %.2f s\n", total);
    std::printf("  scan (to the first exported item): %.2f s\n", scan);
    std::printf("  pages and media copy (4 categories in parallel on 3 threads): %.2f s\n", exportSeconds);
    std::printf("peak memory: %.1f MB (target < 200 MB), %.1f MB of it reached by the end of the scan\n",
                ProcessStatus::kilobytes("VmHWM:") / 1024.0, scanPeak / 1024.0);
    const double copy = copyTime(backup, work.filePath(QStringLiteral("backup-copy")));
    std::printf("cp -r of the backup: %.2f s; the export took %.1fx (target at most 3x)\n", copy,
                copy > 0 ? total / copy : 0.0);
    return ok ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) { return ScanBenchBackup::run(argc, argv, {}, measure); }
