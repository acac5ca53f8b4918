// The picture reader's cost for a chat list full of avatars: 200 small JPEGs
// decoded through the media worker (QBoundedImageReader), against Qt's reader
// in the program, which is what the picture reader did before, and read again
// as a list's repaint does.
//   bench_picturereader [count] [side]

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

void measure(const char* road, const QStringList& paths, const std::function<QImage(const QString&)>& read)
{
    QElapsedTimer clock;
    clock.start();
    int read_ = 0;
    for (const QString& path : paths)
        read_ += read(path).isNull() ? 0 : 1;
    const qint64 elapsed = clock.elapsed();
    std::printf("%-28s %d of %d read in %lld ms, %.2f ms a picture\n", road, read_, int(paths.size()),
                static_cast<long long>(elapsed), double(elapsed) / paths.size());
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
    });
    const auto throughWorker = [](const QString& path) { return QBoundedImageReader::read(path, kAvatarSize); };
    measure("in the worker", paths, throughWorker);
    // A repaint finds them decoded.
    measure("again, kept decoded", paths, throughWorker);
    return 0;
}
