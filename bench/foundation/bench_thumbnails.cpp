// The export's thumbnails of photos: JPEGs with detail and noise of a phone's
// camera (12 megapixels) and of the sizes the apps send (1600 x 1200 and
// 800 x 600), each fitted within 200 x 200 through the program's call
// (QBoundedImageReader::readOnce, a media worker's picture job) against the
// same scaled decode in the program (Qt's reader, no worker), both on threads
// at the program's background priority, as its thumbnail workers run and the
// workers' jobs do; on one thread and on two, or on the number given.
//   bench_thumbnails [photos] [rounds] [threads]

#include "QBackgroundPriority.h"
#include "QBoundedImageReader.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QImageReader>
#include <QTemporaryDir>

#include <atomic>
#include <cstdio>
#include <functional>
#include <thread>
#include <vector>

#include <sys/resource.h>

namespace {

constexpr int kDefaultPhotos = 24;
constexpr int kDefaultRounds = 10;
const QSize kBox(200, 200);

// A size of photo, and the share of the program's own rate the worker is to
// reach on it: what its confinement may cost, and on a small photo the
// process each picture has.
struct PhotoSize
{
    QSize size;
    double targetShare;
};

const PhotoSize kSizes[] = {
    {QSize(4032, 3024), 0.8},
    {QSize(1600, 1200), 0.7},
    {QSize(800, 600), 0.7},
};

// A photo's worth of entropy: gradients, edges and a few levels of noise.
QImage photo(const QSize& size, int seed)
{
    const int width = size.width();
    const int height = size.height();
    QImage picture(width, height, QImage::Format_RGB32);
    quint32 state = 2463534242U + quint32(seed) * 7919U;
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < width; ++x) {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            const int noise = int(state & 15) - 8;
            const int edge = ((x / 97 + y / 61 + seed) % 5) * 24;
            row[x] = qRgb(qBound(0, (x * 255 / width) + noise, 255), qBound(0, edge + (y & 63) + noise, 255),
                          qBound(0, ((x ^ y) & 127) + noise + seed * 3 % 64, 255));
        }
    }
    return picture;
}

QStringList makePhotos(const QTemporaryDir& folder, const QSize& size, int count)
{
    QStringList paths;
    for (int at = 0; at < count; ++at) {
        const QString path
            = folder.filePath(QStringLiteral("photo-%1x%2-%3.jpg").arg(size.width()).arg(size.height()).arg(at));
        photo(size, at).save(path, "JPEG", 90);
        paths << path;
    }
    return paths;
}

double cpuSeconds()
{
    rusage spent{};
    getrusage(RUSAGE_SELF, &spent);
    return double(spent.ru_utime.tv_sec + spent.ru_stime.tv_sec)
           + double(spent.ru_utime.tv_usec + spent.ru_stime.tv_usec) / 1e6;
}

// Thumbnails a second.
double measure(const char* road, const QStringList& paths, int rounds, int threads,
             const std::function<QImage(const QString&)>& read)
{
    const int total = int(paths.size()) * rounds;
    std::atomic<int> next{0};
    std::atomic<int> fitted{0};
    QElapsedTimer clock;
    clock.start();
    const double cpuBefore = cpuSeconds();
    std::vector<std::thread> workers;
    for (int at = 0; at < threads; ++at) {
        workers.emplace_back([&] {
            QBackgroundPriority::lowerThisThread();
            for (int picture = next++; picture < total; picture = next++) {
                const QImage image = read(paths.at(picture % paths.size()));
                if (!image.isNull() && qMax(image.width(), image.height()) == kBox.width())
                    ++fitted;
            }
        });
    }
    for (std::thread& worker : workers)
        worker.join();
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    std::printf("%-24s %d of %d fitted in %.2f s on %d threads: %.1f thumbnails a second, %.1f ms of the "
                "program's CPU each\n",
                road, fitted.load(), total, seconds, threads, total / seconds,
                (cpuSeconds() - cpuBefore) * 1000 / total);
    return total / seconds;
}

// The two roads over photos on threads: true when the worker reached target of the program's rate.
bool compare(const QStringList& paths, int rounds, int threads, double target)
{
    const double inProgram = measure("in the program", paths, rounds, threads, [](const QString& path) {
        QImageReader reader(path);
        reader.setAutoTransform(true);
        reader.setScaledSize(reader.size().scaled(kBox, Qt::KeepAspectRatio));
        return reader.read();
    });
    const double throughWorker = measure("through the worker", paths, rounds, threads, [](const QString& path) {
        return QBoundedImageReader::readOnce(path, kBox);
    });
    std::printf("the worker's rate is %.0f %% of the program's (target: at least %.0f %%)\n",
                100 * throughWorker / inProgram, 100 * target);
    return throughWorker >= target * inProgram;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const int count = argc > 1 ? std::atoi(argv[1]) : kDefaultPhotos;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : kDefaultRounds;
    const std::vector<int> threadCounts = argc > 3 ? std::vector<int>{std::atoi(argv[3])} : std::vector<int>{1, 2};
    QTemporaryDir folder;
    bool reached = true;
    for (const PhotoSize& size : kSizes) {
        const QStringList paths = makePhotos(folder, size.size, count);
        // The worker's start is paid once per program; it is left out.
        QBoundedImageReader::readOnce(paths.first(), kBox);
        for (const int threads : threadCounts) {
            std::printf("%d photos of %d x %d, %d rounds, %d threads\n", count, size.size.width(), size.size.height(),
                        rounds, threads);
            reached = compare(paths, rounds, threads, size.targetShare) && reached;
        }
    }
    return reached ? 0 : 1;
}
