// Ticks and unticks a large backup in the backup preview page as a user does:
// the Messages category in the category list, the shown chat in the chat list
// and the chat's select-all box, first with the starred messages shown (the
// first entry after the scan), then with a chat of 1,000 messages. Prints the
// scan's time and each tick's, with the painting that follows.
//
//   bench_previewcheck [folder]
//
// Without a folder the backup of 200,000 messages in 200 chats is made first.

#include "BenchSteps.h"
#include "PreviewBench.h"
#include "QBaseMessageWgt.h"
#include "QMessageToolWgt.h"
#include "QMsgTableView.h"
#include "QRecoveryTypeChunk.h"
#include "QTKBaseSortModel.h"
#include "QTKCheckBox.h"
#include "QWhatsappMessageNode.h"
#include "ScanBenchBackup.h"
#include "TKCheckState.h"
#include "TKViewRoles.h"

#include <QApplication>
#include <QElapsedTimer>

#include <cstdio>

namespace {

// The category list's row of a category, invalid when it has none.
QModelIndex categoryRow(QBackupPreviewWgt& page, Wat_Ui::typeClassify type)
{
    QTKBaseSortModel* rows = page.sortModel();
    for (int row = 0; row < rows->rowCount(); ++row) {
        const QModelIndex index = rows->index(row, 0);
        const auto* chunk = static_cast<QRecoveryTypeChunk*>(
            static_cast<IBaseChunk*>(index.data(TK_UI::ChunkPointerRole).value<void*>()));
        if (chunk && chunk->classifyType() == type)
            return index;
    }
    return QModelIndex();
}

int measure(const QString& folder, const QStringList&)
{
    PreviewBench::ShownPage shown;
    QBackupPreviewWgt& page = shown.page;
    QElapsedTimer clock;
    clock.start();
    if (!PreviewBench::preview(page, folder, 0)) {
        std::fprintf(stderr, "The scan did not start.\n");
        return 1;
    }
    auto* messages = static_cast<QBaseMessageWgt*>(page.getDisplayWgt(Wat_Ui::Classify_Messages));
    std::printf("scan of %d messages: %.3f s\n", messages ? messages->getFileCount() : 0, clock.nsecsElapsed() / 1e9);
    if (!messages)
        return 1;
    QCoreApplication::processEvents();
    const QModelIndex category = categoryRow(page, Wat_Ui::Classify_Messages);
    if (!category.isValid()) {
        std::fprintf(stderr, "The category list has no Messages.\n");
        return 1;
    }
    auto* chats = messages->findChild<QMsgTableView*>();
    QTKCheckBox* selectAll = messages->findChild<QMessageToolWgt*>()->dateCheckBox();
    const auto paint = [&page] {
        QCoreApplication::processEvents();
        page.grab();
        return std::string();
    };

    BenchSteps steps;
    for (const char* shown : {"the starred messages", "a chat of 1,000 messages"}) {
        if (chats->currentIndex().row() == 0 && shown[0] == 'a')
            chats->setCurrentIndex(chats->model()->index(1, 0));
        std::printf("shown: %s\n", shown);
        const QModelIndex chat = chats->currentIndex();
        steps.run("  Messages ticked", [&] { page.checkStateChanged(category, TK_UI::Checked); }, "painting", paint);
        steps.run("  Messages unticked", [&] { page.checkStateChanged(category, TK_UI::Unchecked); }, "painting", paint);
        steps.run("  chat ticked", [&] { messages->clickTableViewItemCheck(chat, TK_UI::Checked); }, "painting", paint);
        steps.run("  chat unticked", [&] { messages->clickTableViewItemCheck(chat, TK_UI::Unchecked); }, "painting",
                  paint);
        steps.run("  select all ticked", [&] { selectAll->click(); }, "painting", paint);
        steps.run("  select all unticked", [&] { selectAll->click(); }, "painting", paint);
    }
    std::printf("target: each tick under 1 s\n");
    page.ReleaseScanData();
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    return ScanBenchBackup::run(argc, argv, {}, measure, [](int& count, char** values) {
        return std::unique_ptr<QCoreApplication>(std::make_unique<QApplication>(count, values));
    });
}
