// Previews a large backup again and again through the backup preview page, as
// a user who opens it several times does, and prints the resident memory
// after each preview. Each new preview frees the last one's trees and the
// next scan reuses their memory, so the figure stays near the first.
//
//   bench_previewmemory [--export-flow] [folder]
//
// With --export-flow it goes the Export function's way instead: the backup
// listed, previewed, an export of the preview that fails and one that is
// stopped, each followed by Back to the list, and prints the memory at the
// list before and after: the preview's trees must not outlive the preview.
//
// Without a folder the backup of 200,000 messages in 200 chats is made first.
//
// With PARLOWE_BENCH_HEAVY_GB=<size> (0.5, 1, 2) it measures a heavy user's
// backup instead (ScanBenchBackup: 3,450,000 messages a gigabyte in 3,000
// chats): the chat-data check first, then one preview, and prints the
// preview's time to its first chat shown and to its end against the check's
// (target: at most 2 times) and its peak memory (target: under 1 GB). Such a
// backup takes a while to make; `bench_previewmemory --make <folder>` with the
// same setting makes it once, for runs over that folder.

#include "PreviewBench.h"
#include "ProcessStatus.h"
#include "QBackupChunk.h"
#include "QBackupFileListWgt.h"
#include "QBackupFileSortModel.h"
#include "QBackupHistoryManager.h"
#include "QBackupPreviewWgt.h"
#include "QBaseDisplayWgt.h"
#include "QBaseIOSFileNode.h"
#include "QExportFailWgt.h"
#include "QExportInitWgt.h"
#include "QExportStartWgt.h"
#include "QFileModel.h"
#include "QProcessMemory.h"
#include "QProjectSetting.h"
#include "QTKBaseButton.h"
#include "QTKProjectSetting.h"
#include "QTransferSubject.h"
#include "QTreeRelease.h"
#include "ScanBenchBackup.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>

namespace {

constexpr int kPreviews = 10;
// The heavy user's backup: its preview against the chat-data check.
constexpr double kTargetTimesCheck = 2.0;
constexpr double kTargetPeakMegabytes = 1024.0;

using PreviewBench::preview;
using PreviewBench::WhatsAppChoice;

double residentMb()
{
    QProcessMemory::giveBackFreed();
    return ProcessStatus::kilobytes("VmRSS:") / 1024.0;
}

// Runs the event loop until done() or the bound; false on the bound.
bool waitFor(const std::function<bool()>& done, int ms = 600000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    return true;
}

// The list's row of the backup in folder, as an index of its actions column.
QModelIndex rowOfBackup(QBackupFileListWgt& list, const QString& folder)
{
    const QString wanted = QFileInfo(folder).canonicalFilePath();
    for (int row = 0; row < list.sortModel()->rowCount(); ++row) {
        const QModelIndex index = list.sortModel()->index(row, QFileModel::ColumnActions);
        const auto* backup = static_cast<QBackupChunk*>(list.sortModel()->mapToSource(index).internalPointer());
        if (backup && QFileInfo(QString::fromStdString(backup->getBackupPath())).canonicalFilePath() == wanted)
            return index;
    }
    return QModelIndex();
}

// The Export function from the list through the preview to an export that
// ends without success, and Back to the list.
int measureExportFlow(const QString& folder)
{
    QTemporaryDir exports;
    auto* setting = new QProjectSetting;
    QTKProjectSetting::projectInstance()->setProDataConfig(setting);
    WhatsAppChoice choice;
    QBackupHistoryManager history;
    std::vector<IBaseChunk*> records;
    QExportStartWgt flow;
    QList<QBaseOperateWgt*> pages;
    flow.getOperateList(pages);
    choice.attach(&flow);
    for (QBaseOperateWgt* page : pages)
        choice.attach(page);
    choice.notify();
    flow.setFileDatas(&records);
    flow.setBackupHistoryManager(&history);
    flow.resize(1200, 760);
    flow.show();
    flow.showExportSate(QExportStartWgt::ExportList);
    flow.addBackupFile(QFileInfo(folder).absolutePath());
    QModelIndex row;
    if (!waitFor([&] { return (row = rowOfBackup(*flow.fileListWgt(), folder)).isValid(); }, 120000)) {
        std::fprintf(stderr, "The backup was not listed.\n");
        return 1;
    }
    const double listMb = residentMb();
    const double listFileMb = ProcessStatus::kilobytes("RssFile:") / 1024.0;
    const double listHeapMb = ProcessStatus::heapInUseKilobytes() / 1024.0;
    std::printf("resident memory at the list:                     %7.1f MB\n", listMb);

    QExportInitWgt* start = flow.startWgt();
    double furthest = 0;
    double firstBackMb = 0;
    for (const bool stop : {false, true}) {
        // The list's rows are laid out anew each time it shows.
        row = rowOfBackup(*flow.fileListWgt(), folder);
        bool finished = false;
        const auto connection = QObject::connect(flow.previewWgt(), &QBackupPreviewWgt::emitScanShown,
                                                 [&finished] { finished = true; });
        flow.fileListWgt()->onBtnPreview(row);
        if (!waitFor([&] { return finished; })) {
            std::fprintf(stderr, "The preview did not end.\n");
            return 1;
        }
        QObject::disconnect(connection);
        QCoreApplication::processEvents();
        std::printf("resident memory with the preview:                %7.1f MB (target: under 250 MB)\n", residentMb());
        flow.previewWgt()->exportButton()->click();
        if (stop) {
            setting->m_exportOutPath = exports.path();
            start->startButton()->click();
            start->StopOperate(true);
        } else {
            // An export root that is a file: the export fails.
            const QString blocked = exports.filePath(QStringLiteral("blocked"));
            QFile file(blocked);
            file.open(QIODevice::WriteOnly);
            file.close();
            setting->m_exportOutPath = blocked;
            start->startButton()->click();
        }
        if (!waitFor([&] { return !start->isRuning(); })) {
            std::fprintf(stderr, "The export did not end.\n");
            return 1;
        }
        std::printf("resident memory after the %s export:        %7.1f MB\n", stop ? "stopped" : "failed ",
                    residentMb());
        // Back from the fail page to the start page, and Back to the list.
        if (flow.exportState() == QExportStartWgt::ExportFail)
            emit flow.failWgt()->emitBack();
        emit start->emitBack();
        if (flow.exportState() != QExportStartWgt::ExportList) {
            std::fprintf(stderr, "Back did not lead to the list.\n");
            return 1;
        }
        const double backMb = residentMb();
        furthest = std::max(furthest, backMb - listMb);
        std::printf("resident memory back at the list:                %7.1f MB (%+6.1f MB against the list)\n",
                    backMb, backMb - listMb);
        // Pages of libraries the preview used first (media probing for the thumbnails)
        // are the files' code, shared and dropped by the system at need.
        const double fileMb = ProcessStatus::kilobytes("RssFile:") / 1024.0 - listFileMb;
        const double inUseMb = ProcessStatus::heapInUseKilobytes() / 1024.0 - listHeapMb;
        std::printf("  of it libraries' pages first used:            %+7.1f MB; the heap %+.1f MB: in use %+.1f MB,\n"
                    "  pages it keeps for what is left among them    %+7.1f MB\n",
                    fileMb, backMb - listMb - fileMb, inUseMb, backMb - listMb - fileMb - inUseMb);
        if (stop)
            std::printf("the second time against the first:             %+7.1f MB\n", backMb - firstBackMb);
        firstBackMb = backMb;
    }
    // The first visit of the preview and the export pages leaves their own
    // lasting share (widgets, pictures, the heap's layout).
    std::printf("largest rise over the list's level after Back: %.1f MB (target: a few MB)\n", furthest);
    for (QBaseOperateWgt* page : pages)
        choice.detach(page);
    choice.detach(&flow);
    for (IBaseChunk* record : records)
        history.removeChunk(static_cast<QBackupChunk*>(record));
    qDeleteAll(records);
    return 0;
}

// Opens the page's largest chat, as a click on its row does, and prints its
// time until its rows show and what it costs in memory.
void openLargestChat(QBackupPreviewWgt& page)
{
    page.showWorkDlg(Wat_Ui::Classify_Messages);
    QBaseDisplayWgt* messages = page.getDisplayWgt(Wat_Ui::Classify_Messages);
    auto* list = messages ? messages->findChild<QMsgTableView*>() : nullptr;
    QWhatsappMessageNode* largest = messages ? PreviewBench::largestChat(*messages) : nullptr;
    const QModelIndex row = list && largest ? PreviewBench::chatRow(*list, largest) : QModelIndex();
    if (!row.isValid())
        return;
    const double beforeMb = residentMb();
    QElapsedTimer clock;
    clock.start();
    list->setCurrentIndex(row);
    PreviewBench::waitForChat(*largest);
    const double read = clock.elapsed() / 1000.0;
    PreviewBench::waitForChatRows(*messages, *largest);
    const double seconds = clock.elapsed() / 1000.0;
    std::printf("the largest chat, %d messages, read after %.2f s, its rows shown after %.2f s: resident %.1f MB "
                "(%.1f MB before), peak %.1f MB\n",
                largest->getFileCount(), read, seconds, residentMb(), beforeMb,
                ProcessStatus::kilobytes("VmHWM:") / 1024.0);
    std::fflush(stdout);
}

int measureHeavy(const QString& folder)
{
    const double check = ScanBenchBackup::checkSeconds(folder);
    if (check < 0)
        return 1;
    std::printf("the chat-data check: %.2f s\n", check);
    std::fflush(stdout);
    PreviewBench::ShownPage shown;
    QBackupPreviewWgt& page = shown.page;
    const double beforeMb = residentMb();
    const double beforeInUseMb = ProcessStatus::heapInUseKilobytes() / 1024.0;
    const double beforeFileMb = ProcessStatus::kilobytes("RssFile:") / 1024.0;
    QElapsedTimer clock;
    clock.start();
    // When the first chat shows, as often as the GUI thread lets it look.
    qint64 firstChat = -1;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, [&] {
        const QBaseDisplayWgt* messages = page.getDisplayWgt(Wat_Ui::Classify_Messages);
        if (firstChat < 0 && messages && messages->rootNode() && messages->rootNode()->getFileCount() > 0)
            firstChat = clock.elapsed();
    });
    look.start(20);
    if (!preview(page, folder, 0)) {
        std::fprintf(stderr, "The scan did not start.\n");
        return 1;
    }
    const double seconds = clock.elapsed() / 1000.0;
    look.stop();
    const double peakMb = ProcessStatus::kilobytes("VmHWM:") / 1024.0;
    const double endMb = ProcessStatus::kilobytes("VmRSS:") / 1024.0;
    const double endFileMb = ProcessStatus::kilobytes("RssFile:") / 1024.0;
    const double inUseMb = ProcessStatus::heapInUseKilobytes() / 1024.0;
    const QBaseDisplayWgt* messages = page.getDisplayWgt(Wat_Ui::Classify_Messages);
    const long shownMessages = messages ? messages->rootNode()->getFileCount() : 0;
    std::printf("the first chat shown after %.2f s\n", firstChat < 0 ? seconds : firstChat / 1000.0);
    std::printf("the preview: %.2f s, %.2f times the check (target: at most %.0f)\n", seconds, seconds / check,
                kTargetTimesCheck);
    std::printf("peak memory: %.1f MB (target: under %.0f MB), %.1f MB before the preview\n", peakMb,
                kTargetPeakMegabytes, beforeMb);
    std::printf("  %ld messages shown (%ld in the backup): %.0f bytes a message over the memory before it\n",
                shownMessages, ScanBenchBackup::messages(),
                shownMessages > 0 ? (peakMb - beforeMb) * 1048576.0 / shownMessages : 0.0);
    // What the heap keeps free among what is in use is what the parse let go
    // in heaps the trees' threads do not allocate from.
    std::printf("  at its end: resident %.1f MB: the heap in use %.1f MB (%.1f MB before), files' pages %.1f MB (%.1f MB "
                "before), the rest %.1f MB (%.1f MB before)\n",
                endMb, inUseMb, beforeInUseMb, endFileMb, beforeFileMb, endMb - inUseMb - endFileMb,
                beforeMb - beforeInUseMb - beforeFileMb);
    std::printf("  with the heap's free pages handed back: resident %.1f MB\n", residentMb());
    std::fflush(stdout);
    openLargestChat(page);
    QElapsedTimer closing;
    closing.start();
    page.ReleaseScanData();
    const double closed = closing.elapsed() / 1000.0;
    // As the program leaves it: no hand-back of the heap's free pages asked.
    for (int half = 1; half <= 4; ++half) {
        waitFor([&] { return closing.elapsed() >= half * 500; });
        std::printf("  %.1f s after the close: resident %.1f MB\n", half / 2.0,
                    ProcessStatus::kilobytes("VmRSS:") / 1024.0);
    }
    // The trees are freed on a thread of their own after the page let them go.
    QTreeRelease::waitForAll();
    std::printf("the preview closed in %.2f s, its trees freed after %.2f s, resident memory then %.1f MB\n", closed,
                closing.elapsed() / 1000.0, residentMb());
    std::printf("%s\n", seconds <= kTargetTimesCheck * check && peakMb < kTargetPeakMegabytes
                            ? "within both targets" : "OVER a target");
    return 0;
}

int measure(const QString& folder, const QStringList& flags)
{
    if (flags.contains(QStringLiteral("--export-flow")))
        return measureExportFlow(folder);
    if (ScanBenchBackup::heavyGigabytes() > 0)
        return measureHeavy(folder);

    PreviewBench::ShownPage shown;
    QBackupPreviewWgt& page = shown.page;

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
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // As the program starts.
    QProcessMemory::setHeapPolicy();
    return ScanBenchBackup::run(argc, argv, {QStringLiteral("--export-flow")}, measure, [](int& count, char** values) {
        return std::unique_ptr<QCoreApplication>(std::make_unique<QApplication>(count, values));
    });
}
