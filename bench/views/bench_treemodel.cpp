// Loads the messages of a large scanned backup into the tree model and the
// tree filter proxy as the message viewer shows them (day rows, messages under
// them, everything expanded), then filters by text and sorts. Prints each
// step's time and the memory it added.
//
//   bench_treemodel [folder]
//
// Without a folder the backup of 200,000 messages in 200 chats is made first.
// Every chat's day rows go under one root, as one chat of 200,000 messages.

#include "QBaseTreeViewModel.h"
#include "QDataParserObject.h"
#include "QFileUtil.h"
#include "QScanManager.h"
#include "QTKBaseTreeFilterModel.h"
#include "QWhatsappMessageNode.h"
#include "BenchSteps.h"
#include "ProcessStatus.h"
#include "ScanBenchBackup.h"

#include <QEventLoop>
#include <QRegExp>

#include <cstdio>
#include <vector>

namespace {

struct ScanResult
{
    std::vector<QTreeNode*> roots;
    std::vector<QTreeNode*> chats;
};

bool scan(const QString& folder, ScanResult& result)
{
    QScanManager manager;
    QObject::connect(manager.scanFileObject(), &QDataParserObject::emitParserData, &manager,
                     [&result](int classify, QTreeNode* node) {
                         result.roots.push_back(node);
                         const bool starred = static_cast<QWhatsappMessageNode*>(node)->getIsStarred();
                         if (classify == Wat_Ui::Classify_Messages && !starred)
                             result.chats.push_back(node);
                     });
    QEventLoop loop;
    QObject::connect(&manager, &QScanManager::emitScanFinish, &loop, &QEventLoop::quit);
    if (!manager.startScan(Wat_Ui::WhatsApp, folder, QString(), QString(), Wat_Ui::Recovery_All, true))
        return false;
    loop.exec();
    return true;
}

// What an expanded tree view asks of every row when it lays itself out.
long walk(const QAbstractItemModel& model, const QModelIndex& parent = QModelIndex())
{
    long rows = 0;
    const int count = model.rowCount(parent);
    for (int row = 0; row < count; ++row) {
        const QModelIndex index = model.index(row, 0, parent);
        model.data(index, Qt::DisplayRole);
        model.data(index, Qt::CheckStateRole);
        ++rows;
        if (model.hasChildren(index))
            rows += walk(model, index);
    }
    return rows;
}

int measure(const QString& folder, const QStringList&)
{
    ScanResult result;
    if (!scan(folder, result)) {
        std::fprintf(stderr, "The scan did not start.\n");
        return 1;
    }

    auto* root = new QTreeNode("messages");
    for (QTreeNode* chat : result.chats) {
        while (chat->getChildrenCount() > 0) {
            QTreeNode* day = chat->getChildren(0);
            chat->removeChildNote(day);
            root->addChildren(day);
        }
    }
    std::printf("%d day rows holding %d messages\n", root->getChildrenCount(), root->getFileCount());

    BenchSteps steps;
    const auto rowsOf = [](const QAbstractItemModel& shown) {
        return [&shown] { return ", " + std::to_string(walk(shown)) + " rows shown"; };
    };
    QBaseTreeViewModel model;
    QTKBaseTreeFilterModel proxy;
    steps.run("tree model: set the root", [&] { model.setDatas(root); }, "walk", rowsOf(model));
    steps.run("filter proxy: set the source", [&] { proxy.setSourceModel(&model); }, "walk", rowsOf(proxy));
    steps.run("text filter \"of chat 17,\"", [&] {
        proxy.setFilterRegExp(QRegExp("of chat 17,", Qt::CaseInsensitive, QRegExp::FixedString));
    }, "walk", rowsOf(proxy));
    steps.run("filter cleared", [&] { proxy.setFilterRegExp(QRegExp()); }, "walk", rowsOf(proxy));
    steps.run("sort by text, descending", [&] { proxy.sort(0, Qt::DescendingOrder); }, "walk", rowsOf(proxy));
    steps.summary();
    std::printf("peak memory of the process: %.1f MB\n", ProcessStatus::kilobytes("VmHWM:") / 1024.0);

    proxy.setSourceModel(nullptr);
    model.setDatas(nullptr);
    QFileUtil::releaseAllItem(root);
    for (QTreeNode* node : result.roots)
        QFileUtil::releaseAllItem(node);
    return 0;
}

} // namespace

int main(int argc, char** argv) { return ScanBenchBackup::run(argc, argv, {}, measure); }
