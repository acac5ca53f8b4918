// Scans a large WhatsApp backup with the scan manager into chat and file nodes,
// as the preview does, and prints the time and the peak memory.
//
//   bench_scanmanager [--quick] [--thumbnails] [folder]
//
// Without a folder a backup of 200,000 messages in 200 chats with 20,000 media
// files is made in a temporary folder first, by a child process, so that the
// figures are those of the scan alone. --quick scans as the export does.
// --thumbnails then makes the thumbnails of the first kThumbnails media files
// as the views do, and prints their time. The backup's own media files are
// bytes that are no media; with PARLOWE_MEDIA_FIXTURES naming the test media,
// each picture, video and voice note is thumbnailed from a real file of its
// kind there instead.

#include "QBaseIOSFileNode.h"
#include "QDataParserObject.h"
#include "QFileUtil.h"
#include "QScanManager.h"
#include "QStreamManager.h"
#include "QWhatsappMessageNode.h"
#include "ProcessStatus.h"
#include "ScanBenchBackup.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QImage>

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

struct Tally
{
    std::vector<QTreeNode*> roots;
    long chats = 0;
    long messages = 0;
    long files = 0;
    qint64 firstNodeMs = -1;
};

void countTree(QTreeNode* chat, Tally& tally)
{
    for (int d = 0; d < chat->getChildrenCount(); ++d)
        tally.messages += chat->getChildren(d)->getChildrenCount();
}

constexpr int kThumbnails = 1000;
constexpr int kThumbnailSide = 120;

void collectFiles(QTreeNode* node, std::vector<QBaseIOSFileNode*>& files)
{
    if (auto* file = dynamic_cast<QBaseIOSFileNode*>(node)) {
        if (!file->getSourceFilePath().empty())
            files.push_back(file);
    }
    for (int i = 0; i < node->getChildrenCount(); ++i)
        collectFiles(node->getChildren(i), files);
}

// The file a media file's thumbnail is made from: a real one of its kind
// among the test media, when they are named.
std::string thumbnailSource(const QBaseIOSFileNode& file)
{
    static const std::map<QString, QString> kRealFiles
        = {{"jpg", "cover.jpg"}, {"mp4", "sound2s.mp4"}, {"m4a", "song.m4a"}};
    const QString fixtures = QString::fromLocal8Bit(qgetenv("PARLOWE_MEDIA_FIXTURES"));
    const auto real = kRealFiles.find(QFileInfo(QString::fromStdString(file.getFileName())).suffix().toLower());
    if (fixtures.isEmpty() || real == kRealFiles.end())
        return file.getSourceFilePath();
    return (fixtures + '/' + real->second).toStdString();
}

void measureThumbnails(const std::vector<QTreeNode*>& roots)
{
    std::vector<QBaseIOSFileNode*> files;
    for (QTreeNode* root : roots)
        collectFiles(root, files);
    QElapsedTimer clock;
    clock.start();
    int made = 0;
    int tried = 0;
    for (; tried < kThumbnails && tried < static_cast<int>(files.size()); ++tried) {
        const std::string source = thumbnailSource(*files[static_cast<size_t>(tried)]);
        std::unique_ptr<QImage> image(QStreamManager::getStreamImage(source.c_str(), kThumbnailSide, kThumbnailSide));
        made += image && !image->isNull();
    }
    std::printf("thumbnails: %d of %d media files made in %.2f s\n", made, tried, clock.elapsed() / 1000.0);
}

int measure(const QString& folder, const QStringList& flags)
{
    const bool quick = flags.contains("--quick");
    QScanManager manager;
    Tally tally;
    QElapsedTimer clock;
    QObject::connect(manager.scanFileObject(), &QDataParserObject::emitParserData, &manager,
                     [&tally, &clock](int classify, QTreeNode* node) {
                         if (tally.firstNodeMs < 0)
                             tally.firstNodeMs = clock.elapsed();
                         tally.roots.push_back(node);
                         if (classify == 1) {
                             ++tally.chats;
                             countTree(node, tally);
                         } else {
                             ++tally.files;
                         }
                     });
    QEventLoop loop;
    QObject::connect(&manager, &QScanManager::emitScanFinish, &loop, &QEventLoop::quit);
    clock.start();
    if (!manager.startScan(Wat_Ui::WhatsApp, folder, QString(), QString(), Wat_Ui::Recovery_All, !quick)) {
        std::fprintf(stderr, "The scan did not start.\n");
        return 1;
    }
    loop.exec();
    const double seconds = clock.elapsed() / 1000.0;

    std::printf("mode: %s\n", quick ? "quick (export)" : "full detail (preview)");
    std::printf("chat nodes: %ld (starred node included), message nodes (starred copies included): %ld, file nodes: %ld\n", tally.chats,
                tally.messages, tally.files);
    std::printf("library read before the first node: %.2f s\n", tally.firstNodeMs / 1000.0);
    std::printf("scan time: %.2f s (target < 5 s)\n", seconds);
    std::printf("peak memory: %.1f MB (target < 250 MB)\n", ProcessStatus::kilobytes("VmHWM:") / 1024.0);
    if (flags.contains("--thumbnails"))
        measureThumbnails(tally.roots);
    QElapsedTimer release;
    release.start();
    for (QTreeNode* root : tally.roots)
        QFileUtil::releaseAllItem(root);
    std::printf("freeing the nodes: %.2f s\n", release.elapsed() / 1000.0);
    return 0;
}

} // namespace

int main(int argc, char** argv) { return ScanBenchBackup::run(argc, argv, {"--quick", "--thumbnails"}, measure); }
