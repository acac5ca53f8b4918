// Previews a large backup again and again through the backup preview page, as
// a user who opens it several times does, and prints the resident memory
// after each preview. Each new preview frees the last one's trees and the
// next scan reuses their memory, so the figure stays near the first.
//
//   bench_previewmemory [folder]
//
// Without a folder the backup of 200,000 messages in 200 chats is made first.

#include "ProcessStatus.h"
#include "QBackupPreviewWgt.h"
#include "QBaseDisplayWgt.h"
#include "QBaseIOSFileNode.h"
#include "QProcessMemory.h"
#include "QScanManager.h"
#include "QTransferSubject.h"
#include "ScanBenchBackup.h"

#include <QApplication>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr int kPreviews = 10;

// The chosen app, as the page switcher tells it.
class WhatsAppChoice : public QTransferSubject
{
public:
    int appType() override { return Wat_Ui::WhatsApp; }
    int projectype() override { return 2; }
};

// One preview as the flow runs it; false when the scan did not start.
bool preview(QBackupPreviewWgt& page, const QString& folder, qint64 size)
{
    QEventLoop loop;
    const auto finished = QObject::connect(page.scanManager(), &QScanManager::emitScanFinish, &loop, [&loop] {
        // The last trees arrive queued around the finish.
        QTimer::singleShot(0, &loop, &QEventLoop::quit);
    });
    page.setBackupFileInfo(folder, size);
    page.StartScanSet(true);
    const bool started = page.startScan(folder, QString(), QString());
    if (started)
        loop.exec();
    QObject::disconnect(finished);
    return started;
}

int measure(const QString& folder, const QStringList&)
{
    WhatsAppChoice choice;
    QBackupPreviewWgt page;
    choice.attach(&page);
    page.updateToChange();
    page.resize(1200, 760);
    page.showRecoveryModel(true);
    page.show();

    const long startKb = ProcessStatus::kilobytes("VmRSS:");
    std::printf("resident memory before the first preview: %.1f MB\n", startKb / 1024.0);
    long firstKb = 0;
    long furthest = 0;
    for (int run = 1; run <= kPreviews; ++run) {
        if (!preview(page, folder, 0)) {
            std::fprintf(stderr, "The scan did not start.\n");
            return 1;
        }
        const QBaseDisplayWgt* messages = page.getDisplayWgt(Wat_Ui::Classify_Messages);
        const long kb = ProcessStatus::kilobytes("VmRSS:");
        if (run == 1)
            firstKb = kb;
        else if (run > 2)
            furthest = std::max(furthest, std::labs(kb - firstKb));
        std::printf("preview %2d: %6d messages, resident memory %7.1f MB (%+6.1f MB against the first)\n", run,
                    messages ? messages->rootNode()->getFileCount() : 0, kb / 1024.0, (kb - firstKb) / 1024.0);
    }
    std::printf("largest distance from the first preview after the second: %.1f MB (target < 20 MB)\n",
                furthest / 1024.0);
    page.ReleaseScanData();
    std::printf("resident memory with the preview closed: %.1f MB\n", ProcessStatus::kilobytes("VmRSS:") / 1024.0);
    choice.detach(&page);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // As the program starts.
    QProcessMemory::shareWorkerHeap();
    return ScanBenchBackup::run(argc, argv, {}, measure, [](int& count, char** values) {
        return std::unique_ptr<QCoreApplication>(std::make_unique<QApplication>(count, values));
    });
}
