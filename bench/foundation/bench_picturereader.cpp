// The picture reader's cost for a chat list full of avatars: 200 small JPEGs
// decoded through the media worker (QBoundedImageReader), against Qt's reader
// in the program, which is what the picture reader did before, and read again
// as a list's repaint does.
//   bench_picturereader [count] [side]

#include "ProcessStatus.h"
#include "QBoundedImageReader.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>

namespace {

constexpr int kDefaultCount = 200;
constexpr int kDefaultSide = 640;
const QSize kAvatarSize(96, 96);
// A list paints its avatars as their rows come into sight: a screen of 20 rows
// (the chat list's are 60 px high) shows within 1 s of its first paint, and is
// repainted within one frame at 60 Hz (16 ms).
const char* const kFirstTarget = " (target < 50 ms)";
const char* const kKeptTarget = " (target < 0.8 ms)";
// The avatars kept decoded take 96 x 96 x 4 bytes each, 7 MB for 200.
constexpr long kTargetRiseMegabytes = 16;

QStringList makeAvatars(const QTemporaryDir& folder, int count, int side)
{
    QStringList paths;
    for (int at = 0; at < count; ++at) {
        QImage avatar(side, side, QImage::Format_RGB32);
        avatar.fill(QColor::fromHsv(at % 360, 160, 200));
        QPainter painter(&avatar);
        painter.drawEllipse(avatar.rect().adjusted(side / 8, side / 8, -side / 8, -side / 8));
        painter.end();
        const QString path = folder.filePath(QStringLiteral("avatar-%1.jpg").arg(at));
        avatar.save(path, "JPEG");
        paths << path;
    }
    return paths;
}

void measure(const char* road, const QStringList& paths, const std::function<QImage(const QString&)>& read,
             const char* target)
{
    QElapsedTimer clock;
    clock.start();
    int read_ = 0;
    for (const QString& path : paths)
        read_ += read(path).isNull() ? 0 : 1;
    const qint64 elapsed = clock.elapsed();
    std::printf("%-28s %d of %d read in %lld ms, %.2f ms a picture%s\n", road, read_, int(paths.size()),
                static_cast<long long>(elapsed), double(elapsed) / paths.size(), target);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const int count = argc > 1 ? std::atoi(argv[1]) : kDefaultCount;
    const int side = argc > 2 ? std::atoi(argv[2]) : kDefaultSide;
    QTemporaryDir folder;
    const QStringList paths = makeAvatars(folder, count, side);
    // The worker's start is paid once per program; it is left out.
    QBoundedImageReader::read(paths.first(), kAvatarSize);
    measure("in the program (before)", paths, [](const QString& path) {
        QImageReader reader(path);
        reader.setScaledSize(reader.size().scaled(kAvatarSize, Qt::KeepAspectRatio));
        return reader.read();
    }, "");
    const long residentBefore = ProcessStatus::kilobytes("VmRSS:");
    const auto throughWorker = [](const QString& path) { return QBoundedImageReader::read(path, kAvatarSize); };
    measure("in the worker", paths, throughWorker, kFirstTarget);
    // A repaint finds them decoded.
    measure("again, kept decoded", paths, throughWorker, kKeptTarget);
    std::printf("memory: the worker's roads added %.1f MB resident (target < %ld MB), peak %.1f MB\n",
                double(ProcessStatus::kilobytes("VmRSS:") - residentBefore) / 1024, kTargetRiseMegabytes,
                double(ProcessStatus::kilobytes("VmHWM:")) / 1024);
    return 0;
}
