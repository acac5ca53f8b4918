// The GUI thread's worst pause on the backup preview page over a heavy user's
// backup: a heartbeat timer measures the longest gap between its ticks while
// the page scans the backup, opens its largest chat, searches it, filters it by
// date, ticks and unticks everything, is pressed while a tick walks and closes,
// the step lasting until its trees are freed.
//
//   bench_previewgaps [folder]
//
// A search for a word no message holds reads every chat: its time to its
// result is printed beside sqlite3's own LIKE pass over the message table of
// the same chat database.
//
// Without a folder a backup is made first: the 200,000 messages in 200 chats
// of the other benchmarks, its first chat holding 500,000 messages instead
// (PARLOWE_BENCH_LARGEST_CHAT, when set, says how many). Run it on a quiet
// machine, as docs/measurements.md says. Each step's start is printed on the
// monotonic clock, where `perf report --time` finds it.

#include "GuiHeartbeat.h"
#include "PreviewBench.h"
#include "QBaseMessageWgt.h"
#include "QCategoryToolWgt.h"
#include "QMessageSortModel.h"
#include "QMessageTreeFilterModel.h"
#include "QMessageTreeView.h"
#include "QMessageTreeViewDelegate.h"
#include "QMsgTableView.h"
#include "QProcessMemory.h"
#include "QTKCheckBox.h"
#include "QTKLineEdit.h"
#include "QTreeRelease.h"
#include "QWhatsappMessageNode.h"
#include "ScanBenchBackup.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>
#include <thread>

#include <sqlite3.h>

namespace {

constexpr int kLargestChat = 500000;
constexpr qint64 kTargetMs = 100;
constexpr qint64 kDayMs = 86400000;
// What the page does after a step (painting, queued work) is part of it.
constexpr int kSettleMs = 300;
// How often the close looks whether the trees are freed.
constexpr int kFreedLookMs = 10;
// Held by no message of the benchmarks' backups: a search for it reads every chat.
const char kAbsentWord[] = "water";

void pump(int milliseconds)
{
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

// A search's chats and a long chat's rows come after the call that asked for
// them: a step waits for them.
void waitForRows(const QMessageSortModel* chats, const QMessageTreeFilterModel* rows)
{
    if (chats && !chats->isSearched()) {
        QEventLoop loop;
        QObject::connect(chats, &QMessageSortModel::emitSearched, &loop, &QEventLoop::quit);
        loop.exec();
    }
    if (rows && !rows->isFiltered()) {
        QEventLoop loop;
        QObject::connect(rows, &QMessageTreeFilterModel::emitFiltered, &loop, &QEventLoop::quit);
        loop.exec();
    }
}

// The middle of the check box of the view's first message, the row after its day's.
QPoint firstMessageBox(QMessageTreeView& view)
{
    const QModelIndex first = view.model()->index(1, 0);
    QStyleOptionViewItem option;
    option.initFrom(&view);
    option.rect = view.visualRect(first);
    option.font = view.font();
    const auto* delegate = qobject_cast<QMessageTreeViewDelegate*>(view.itemDelegate());
    return delegate ? delegate->getMsgCheckboxRect(option, first).center() : QPoint();
}

// The seconds sqlite3 takes to count the messages whose text holds word, in
// the table's order over the backup's WhatsApp chat database; negative when
// it cannot be read.
double likePassSeconds(const QString& folder, const char* word)
{
    // The backup keeps the file under the SHA-1 of its domain and path.
    const QByteArray id =
        QCryptographicHash::hash("AppDomainGroup-group.net.whatsapp.WhatsApp.shared-ChatStorage.sqlite",
                                 QCryptographicHash::Sha1)
            .toHex();
    const QByteArray uri = "file:" + QFile::encodeName(folder) + "/" + id.left(2) + "/" + id + "?mode=ro&immutable=1";
    sqlite3* database = nullptr;
    sqlite3_stmt* statement = nullptr;
    double seconds = -1;
    if (sqlite3_open_v2(uri.constData(), &database, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) == SQLITE_OK
        && sqlite3_prepare_v2(database, "SELECT count(*) FROM ZWAMESSAGE WHERE ZTEXT LIKE ?", -1, &statement,
                              nullptr) == SQLITE_OK) {
        const std::string pattern = std::string("%") + word + "%";
        sqlite3_bind_text(statement, 1, pattern.c_str(), -1, SQLITE_TRANSIENT);
        QElapsedTimer clock;
        clock.start();
        if (sqlite3_step(statement) == SQLITE_ROW) {
            seconds = clock.nsecsElapsed() / 1e9;
            std::printf("sqlite3 LIKE '%%%s%%' over the message table: %lld messages in %.2f s\n", word,
                        static_cast<long long>(sqlite3_column_int64(statement, 0)), seconds);
        }
    }
    sqlite3_finalize(statement);
    sqlite3_close(database);
    return seconds;
}

int measure(const QString& folder, const QStringList&)
{
    GuiHeartbeat::Heartbeat heartbeat;
    qint64 worst = 0;
    // The chat list's and the message view's rows once the page shows them.
    const QMessageSortModel* chats = nullptr;
    const QMessageTreeFilterModel* rows = nullptr;
    qint64 searched = 0;
    // A step's milliseconds until the rows it asked for show.
    const auto step = [&](const char* name, const std::function<void()>& run) -> qint64 {
        // On the clock a profile takes with `perf record -k CLOCK_MONOTONIC`, to cut it by step.
        timespec at{};
        clock_gettime(CLOCK_MONOTONIC, &at);
        std::printf("[mark] %s starts at %ld.%09ld\n", name, static_cast<long>(at.tv_sec), at.tv_nsec);
        std::fflush(stdout);
        heartbeat.start();
        QElapsedTimer clock;
        clock.start();
        run();
        waitForRows(chats, rows);
        const qint64 done = clock.elapsed();
        pump(kSettleMs);
        const GuiHeartbeat::Heartbeat::Gap gap = heartbeat.stop();
        worst = std::max(worst, gap.length);
        std::printf("%-40s worst GUI gap %6lld ms (target %lld ms): ran %6.0f ms, waited for a CPU %5.0f ms; "
                    "done after %lld ms\n",
                    name, static_cast<long long>(gap.length), static_cast<long long>(kTargetMs), gap.spent.ran,
                    gap.spent.waited, static_cast<long long>(done));
        std::printf("[mark] %s: its worst gap ended at %.6f\n", name, gap.endedAt);
        std::fflush(stdout);
        return done;
    };
    {
        auto shown = std::make_unique<PreviewBench::ShownPage>();
        QBackupPreviewWgt& page = shown->page;
        bool started = false;
        step("scan", [&] { started = PreviewBench::preview(page, folder, 0); });
        auto* messages = static_cast<QBaseMessageWgt*>(page.getDisplayWgt(Wat_Ui::Classify_Messages));
        auto* list = messages ? messages->findChild<QMsgTableView*>() : nullptr;
        auto* search = messages ? messages->findChild<QCategoryToolWgt*>() : nullptr;
        QWhatsappMessageNode* largest = messages ? PreviewBench::largestChat(*messages) : nullptr;
        if (!started || !list || !search || !largest) {
            std::fprintf(stderr, "The scan did not start or found no chat.\n");
            return 2;
        }
        std::printf("the largest chat holds %d messages; the page %d files\n", largest->getFileCount(),
                    messages->rootNode()->getFileCount());
        auto* view = messages->findChild<QMessageTreeView*>();
        rows = view ? qobject_cast<const QMessageTreeFilterModel*>(view->model()) : nullptr;
        chats = qobject_cast<const QMessageSortModel*>(list->model());
        page.showWorkDlg(Wat_Ui::Classify_Messages);
        step("open the largest chat", [&] {
            list->setCurrentIndex(PreviewBench::chatRow(*list, largest));
            PreviewBench::waitForChat(*largest);
        });
        step("search \"5 of chat 0,\" (one in ten)", [&] { search->searchEdit()->setText("5 of chat 0,"); });
        step("search cleared", [&] { search->searchEdit()->clear(); });
        searched = step("search \"water\" (none)", [&] { search->searchEdit()->setText(kAbsentWord); });
        step("search cleared", [&] { search->searchEdit()->clear(); });
        const qint64 first = largest->getMsgMinDate();
        step("date filter: the chat's first day", [&] { messages->OnSetDateRange(first, first + kDayMs - 1); });
        step("date filter: the whole chat",
             [&] { messages->OnSetDateRange(first, largest->getMsgMaxDate()); });
        step("untick all", [&] { page.headerCheckBox()->click(); });
        step("tick all", [&] { page.headerCheckBox()->click(); });
        // Pressed at once, while the tick's walk has most of the nodes ahead:
        // a press that sets no check, then one that unticks the chat's first message.
        QScrollBar* bar = view->verticalScrollBar();
        step("untick all, the scroll bar pressed at once", [&] {
            page.headerCheckBox()->click();
            QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, QPoint(bar->width() / 2, bar->height() * 3 / 4));
        });
        step("tick all, a message unticked at once", [&] {
            page.headerCheckBox()->click();
            QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, firstMessageBox(*view));
        });
        chats = nullptr;
        rows = nullptr;
        // The trees are freed on a thread of their own meanwhile: the step
        // lasts until they are.
        step("close the page, until its trees are freed", [&] {
            shown.reset();
            std::atomic<bool> freed{false};
            std::thread waiting([&freed] {
                QTreeRelease::waitForAll();
                freed = true;
            });
            while (!freed)
                pump(kFreedLookMs);
            waiting.join();
        });
    }
    const double like = likePassSeconds(folder, kAbsentWord);
    if (like > 0)
        std::printf("a search's result after %.2f s: %.2f times sqlite3's LIKE pass (target 1.5)\n",
                    searched / 1000.0, searched / 1000.0 / like);
    std::printf("worst GUI gap: %lld ms (target %lld ms) %s\n", static_cast<long long>(worst),
                static_cast<long long>(kTargetMs), worst <= kTargetMs ? "within" : "OVER");
    return worst <= kTargetMs ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    // As the program starts: which thread pays for the heaps' merging depends on it.
    QProcessMemory::setHeapPolicy();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    if (!qEnvironmentVariableIsSet(ScanBenchBackup::kLargestChatVariable))
        qputenv(ScanBenchBackup::kLargestChatVariable, QByteArray::number(kLargestChat));
    return ScanBenchBackup::run(argc, argv, {}, measure, [](int& count, char** values) {
        return std::unique_ptr<QCoreApplication>(std::make_unique<QApplication>(count, values));
    });
}
