// The GUI thread's worst pause while a photo page makes its thumbnails over
// slow and hostile files: a heartbeat timer measures the longest gap between
// its ticks while the page is scrolled, scanned again and closed. The files:
// photos of noise, large noise pictures that take a while, a 4K video (when
// ffmpeg is there to make it), and hostile jobs: every other job of the media
// workers is stopped by a signal as soon as it shows, so that it answers
// nothing until its server ends it for want of progress. Beside each step's
// worst gap: how long the GUI thread ran in it and how long it was ready but
// waited for a CPU, which tells the program's own work from a busy machine.
//
//   bench_thumbnailgaps [rounds]
//
// Run it beside a load, as docs/measurements.md says (stress-ng --matrix).

#include "GuiHeartbeat.h"
#include "QAppFileNode.h"
#include "QAppMediaModel.h"
#include "QBaseMediaWgt.h"
#include "QTKListView.h"
#include "WorkerProcesses.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <functional>
#include <memory>
#include <set>
#include <thread>
#include <vector>

namespace {

constexpr int kPhotosPage = 4;
constexpr int kPhotos = 120;
constexpr int kSlowFiles = 12;
constexpr qint64 kTargetMs = 100;

// Stops every other job of the media workers as soon as it shows.
class HostileJobs
{
public:
    HostileJobs()
        : m_watch([this] { watch(); })
    {
    }
    ~HostileJobs()
    {
        m_done = true;
        m_watch.join();
    }

private:
    void watch()
    {
        std::set<pid_t> seen;
        bool stopNext = true;
        while (!m_done) {
            for (const pid_t server : WorkerProcesses::childrenOf(getpid())) {
                for (const pid_t job : WorkerProcesses::childrenOf(server)) {
                    if (!seen.insert(job).second)
                        continue;
                    if (stopNext)
                        WorkerProcesses::HeldProcess(job).signal(SIGSTOP);
                    stopNext = !stopNext;
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }

    std::atomic<bool> m_done{false};
    std::thread m_watch;
};

// The event loop sleeps between events, as the program's does: a loop that
// spun would take the CPU the GUI thread is measured waiting for.
void pump(int milliseconds)
{
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

bool saveNoise(const QString& path, int width, int height, const char* format)
{
    QImage noise(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        QRandomGenerator::global()->fillRange(reinterpret_cast<quint32*>(noise.scanLine(y)), width);
    return noise.save(path, format, 100);
}

QStringList makeFiles(const QTemporaryDir& folder)
{
    QStringList files;
    const QString slow = folder.filePath("noise-12mp.png");
    if (saveNoise(slow, 4000, 3000, "PNG")) {
        for (int number = 0; number < kSlowFiles; ++number)
            files << slow;
    }
    const QString video = folder.filePath("video-4k.mp4");
    const int made = QProcess::execute("ffmpeg", {"-loglevel", "error", "-y", "-f", "lavfi", "-i",
                                                  "testsrc2=size=3840x2160:rate=30,noise=alls=40:allf=t", "-t", "2",
                                                  "-c:v", "libx264", "-preset", "ultrafast", video});
    if (made == 0)
        files << video << video << video;
    else
        std::printf("no ffmpeg: the 4K video is left out\n");
    for (int number = 0; number < kPhotos; ++number) {
        const QString photo = folder.filePath(QString("photo-%1.jpg").arg(number));
        if (saveNoise(photo, 1200, 900, "JPG"))
            files << photo;
    }
    return files;
}

void scan(QBaseMediaWgt* page, const std::vector<std::unique_ptr<QAppFileNode>>& nodes)
{
    page->scanningSet();
    for (const auto& node : nodes)
        page->addDataNode(node.get());
    page->scanFinishedSet();
}

void scroll(QBaseMediaWgt* page, int milliseconds)
{
    QScrollBar* bar = page->listView()->verticalScrollBar();
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < milliseconds) {
        bar->setValue(bar->value() >= bar->maximum() ? 0 : bar->value() + bar->pageStep() / 2);
        pump(40);
    }
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const int rounds = argc > 1 ? std::max(1, QString(argv[1]).toInt()) : 3;
    QTemporaryDir folder;
    const QStringList files = makeFiles(folder);
    std::vector<std::unique_ptr<QAppFileNode>> nodes;
    for (int at = 0; at < files.size(); ++at) {
        // The slow and hostile files among the photos, not after them.
        const QString& path = files.at(at % 2 == 0 ? at / 2 : files.size() - 1 - at / 2);
        nodes.push_back(std::make_unique<QAppFileNode>(QAppFileNode::AppFileImage,
                                                       QString("file-%1").arg(at).toStdString()));
        nodes.back()->setSourceFilePath(path.toStdString());
        nodes.back()->setIsFile(true);
    }
    std::printf("%zu files: %d photos, %d large noise pictures, the rest 4K video; every other job stopped\n",
                nodes.size(), kPhotos, kSlowFiles);

    GuiHeartbeat::Heartbeat heartbeat;
    qint64 worst = 0;
    const auto step = [&](const char* name, const std::function<void()>& run) {
        heartbeat.start();
        run();
        const GuiHeartbeat::Heartbeat::Gap gap = heartbeat.stop();
        worst = std::max(worst, gap.length);
        std::printf("%-34s worst GUI gap %5lld ms (target %lld ms): ran %4.0f ms, waited for a CPU %4.0f ms\n",
                    name, static_cast<long long>(gap.length), static_cast<long long>(kTargetMs), gap.spent.ran,
                    gap.spent.waited);
    };
    const HostileJobs hostile;
    for (int round = 1; round <= rounds; ++round) {
        std::printf("round %d\n", round);
        std::unique_ptr<QBaseMediaWgt> page(
            dynamic_cast<QBaseMediaWgt*>(QBaseDisplayWgt::DisplayWgtFactory(kPhotosPage, nullptr)));
        page->resize(1000, 700);
        page->show();
        step("scan", [&] {
            scan(page.get(), nodes);
            page->model()->fetchMore(QModelIndex());
            pump(200);
        });
        step("scroll for 4 s", [&] { scroll(page.get(), 4000); });
        step("scan again with jobs in hand", [&] {
            scan(page.get(), nodes);
            page->model()->fetchMore(QModelIndex());
            pump(200);
        });
        step("scroll for 2 s", [&] { scroll(page.get(), 2000); });
        step("close the page with jobs in hand", [&] {
            page.reset();
            pump(200);
        });
    }
    std::printf("worst GUI gap: %lld ms (target %lld ms) %s\n", static_cast<long long>(worst),
                static_cast<long long>(kTargetMs), worst <= kTargetMs ? "within" : "OVER");
    return worst <= kTargetMs ? 0 : 1;
}
