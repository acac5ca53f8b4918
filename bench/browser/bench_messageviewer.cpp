// Shows a large scanned backup in the message viewer as the preview does:
// the chats arrive one by one, then the largest chat is shown, a text is
// searched and a date range is set. Prints each step's time and the memory
// it added over the scanned nodes.
//
//   bench_messageviewer [folder]
//
// Without a folder the backup of 200,000 messages in 200 chats is made first.

#include "QBaseDisplayWgt.h"
#include "QBaseMessageWgt.h"
#include "QDataParserObject.h"
#include "QFileUtil.h"
#include "QMessageTreeView.h"
#include "QMsgTableView.h"
#include "QScanManager.h"
#include "QWhatsappMessageNode.h"
#include "BenchSteps.h"
#include "ProcessStatus.h"
#include "ScanBenchBackup.h"

#include <QApplication>
#include <QEventLoop>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

// The classify value for chats: it sorts the scanned nodes below and picks the page the factory
// builds.
constexpr int kMessages = 1;

// Runs one scan to its end in a local event loop, collecting chat nodes into chats and all other
// nodes into others. Both connections are made before startScan so that no node or the finish
// signal is missed. When startScan fails it returns before the loop, which would otherwise wait
// forever for emitScanFinish.
bool scan(const QString& folder, std::vector<QTreeNode*>& chats, std::vector<QTreeNode*>& others)
{
    QScanManager manager;
    QObject::connect(manager.scanFileObject(), &QDataParserObject::emitParserData, &manager,
                     [&](int classify, QTreeNode* node) {
                         (classify == kMessages ? chats : others).push_back(node);
                     });
    QEventLoop loop;
    QObject::connect(&manager, &QScanManager::emitScanFinish, &loop, &QEventLoop::quit);
    if (!manager.startScan(Wat_Ui::WhatsApp, folder, QString(), QString(), Wat_Ui::Recovery_All, true))
        return false;
    loop.exec();
    return true;
}

int measure(const QString& folder, const QStringList&)
{
    std::vector<QTreeNode*> chats;
    std::vector<QTreeNode*> others;
    if (!scan(folder, chats, others)) {
        std::fprintf(stderr, "The scan did not start.\n");
        return 1;
    }
    // Picks the non-starred chat with the most files; on a tie the earlier chat stays, and with no
    // such chat largest stays null.
    QTreeNode* largest = nullptr;
    for (QTreeNode* chat : chats) {
        if (!static_cast<QWhatsappMessageNode*>(chat)->getIsStarred()
            && (!largest || chat->getFileCount() > largest->getFileCount()))
            largest = chat;
    }
    std::printf("%zu chats (starred entry included); the largest holds %d messages\n", chats.size(),
                largest ? largest->getFileCount() : 0);

    // The static_cast below holds only because the factory is asked for the kMessages page.
    auto page = std::unique_ptr<QBaseDisplayWgt>(QBaseDisplayWgt::DisplayWgtFactory(kMessages, nullptr));
    auto* viewer = static_cast<QBaseMessageWgt*>(page.get());
    page->resize(1000, 680);
    page->showExportView(true);
    page->show();
    auto* chatList = page->findChild<QMsgTableView*>();
    BenchSteps steps;
    // grab() renders the whole page, so each step's painting is timed as its own part.
    const auto paint = [&page] {
        page->grab();
        return std::string();
    };
    // Feeds the page in the order a live scan does: scanningSet, every chat node, then
    // scanFinishedSet.
    steps.run("load: scan start, every chat, scan end", [&] {
        page->scanningSet();
        for (QTreeNode* chat : chats)
            page->addDataNode(chat);
        page->scanFinishedSet();
    }, "painting", paint);
    steps.run("switch to the largest chat", [&] {
        // Walks every row and selects the one whose stored pointer matches; largest is cast to
        // IBaseChunk* first so both pointers compare as the same base.
        for (int row = 0; row < chatList->model()->rowCount(); ++row) {
            const QModelIndex index = chatList->model()->index(row, 0);
            if (index.data(Qt::UserRole + 3).value<void*>() == static_cast<IBaseChunk*>(largest))
                chatList->setCurrentIndex(index);
        }
    }, "painting", paint);
    steps.run("text search \"of chat 17,\"", [&] { page->OnSearchChange("of chat 17,"); }, "painting", paint);
    steps.run("search cleared", [&] { page->OnSearchChange(QString()); }, "painting", paint);
    const auto* shown = static_cast<QWhatsappMessageNode*>(largest);
    const qint64 from = shown->getMsgMinDate();
    // 86399999 ms is one day less 1 ms: with from = 0 the range is 0 to 86399999, the chat's first
    // day.
    steps.run("date filter: the chat's first day", [&] { viewer->OnSetDateRange(from, from + 86399999); }, "painting", paint);
    steps.summary();
    std::printf("peak memory of the process: %.1f MB\n", ProcessStatus::kilobytes("VmHWM:") / 1024.0);

    // The page goes first, as it was given the chat nodes that are released next.
    page.reset();
    for (QTreeNode* node : chats)
        QFileUtil::releaseAllItem(node);
    for (QTreeNode* node : others)
        QFileUtil::releaseAllItem(node);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // Widgets need a QApplication, so the factory returns one rather than a plain
    // QCoreApplication.
    return ScanBenchBackup::run(argc, argv, {}, measure, [](int& count, char** values) {
        return std::unique_ptr<QCoreApplication>(std::make_unique<QApplication>(count, values));
    });
}
