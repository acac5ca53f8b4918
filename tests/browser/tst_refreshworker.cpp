// The thumbnail worker over the photos of a real scan and over many small
// pictures: pictures reach the nodes on the GUI thread through the page's
// image registry, paths from the parser stay, the buffer frees its oldest
// picture, deleting the worker frees all of them, thumbnail files are private,
// named uniquely and removed with their picture, and a worker without a folder
// makes none.

#include "EventWait.h"
#include "QAppFileNode.h"
#include "QTKViewImageRegistry.h"
#include "QTreeRefreshThread.h"
#include "ViewerBackup.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {
// This is the same value the category test maps to Photos. The loaded backup must hold exactly two
// nodes of it.
constexpr int kPhotos = 4;

// A worker-made picture is stored as "0x" plus a hex registry id, so "0x1f" gives 31. A file path,
// an empty string or unparsable hex gives 0.
quint64 pictureId(const IBaseChunk* chunk)
{
    const QString text = QString::fromStdString(chunk->GetImage());
    return text.startsWith("0x") ? text.mid(2).toULongLong(nullptr, 16) : 0;
}
} // namespace

class TestRefreshWorker : public QObject
{
    Q_OBJECT

private slots:
    // Runs once for all tests: it loads the backup and writes a 40-by-30 picture that every node
    // from newPicture uses as its source.
    void initTestCase();
    // Each test starts with an empty thumbnail folder and a fresh worker wired to a fresh
    // registry.
    void init();
    // The worker is deleted before the registry because deleting it releases its pictures from the
    // registry. The backup nodes outlive the test, so their image and preview flag are reset by
    // hand.
    void cleanup();
    void pictureReachesTheNodeOnTheGuiThread();
    void imagePathIsNeverTouched();
    void noPictureClearsCanPreview();
    void chunkQueuedTwiceIsLockedOnce();
    void fullBufferFreesTheOldestPicture();
    void deletingTheWorkerFreesEveryPicture();
    void refreshReportsTheRowOfTheNode();

private:
    // Queues the nodes one by one and waits until each is reported.
    bool refresh(const QList<IBaseChunk*>& chunks);
    QAppFileNode* newPicture(const QString& name);
    QStringList thumbnailFiles() const;

    // Holds the backup and the source picture for the whole run.
    QTemporaryDir m_work;
    ViewerBackup m_backup;
    QString m_picturePath;
    // The thumbnail folder, shared across tests but emptied in init.
    QTemporaryDir m_temp;
    std::unique_ptr<QTKViewImageRegistry> m_registry;
    std::unique_ptr<QTreeRefreshThread> m_worker;
    // Owns the nodes from newPicture; it is cleared only after the worker that may still point at
    // them is gone.
    std::vector<std::unique_ptr<QAppFileNode>> m_made;
};

void TestRefreshWorker::initTestCase()
{
    QVERIFY(m_work.isValid());
    QString error;
    QVERIFY2(m_backup.load(m_work.filePath("backup"), error), qPrintable(error));
    QCOMPARE(m_backup.nodesOf(kPhotos).size(), 2);
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    m_picturePath = m_work.filePath("picture.png");
    QVERIFY(picture.save(m_picturePath));
}

void TestRefreshWorker::init()
{
    QVERIFY(m_temp.isValid());
    for (const QString& name : thumbnailFiles())
        QFile::remove(m_temp.filePath(name));
    m_registry = std::make_unique<QTKViewImageRegistry>();
    m_worker = std::make_unique<QTreeRefreshThread>();
    m_worker->setTempPath(m_temp.path());
    m_worker->setImageRegistry(m_registry.get());
}

void TestRefreshWorker::cleanup()
{
    m_worker.reset();
    m_registry.reset();
    m_made.clear();
    for (QTreeNode* node : m_backup.nodesOf(kPhotos)) {
        auto* file = static_cast<QBaseIOSFileNode*>(node);
        file->setImage(std::string());
        file->setIsCanPreview(true);
    }
}

// The spy exists before each node is queued, so a signal emitted at once is counted and the wait
// is skipped. Returns false on the first node not reported within the deadline.
bool TestRefreshWorker::refresh(const QList<IBaseChunk*>& chunks)
{
    QSignalSpy done(m_worker.get(), &QTreeRefreshThread::emitFinishChunk);
    for (IBaseChunk* chunk : chunks) {
        const int before = done.count();
        m_worker->queueChunks({chunk});
        if (done.count() == before && !done.wait(EventWait::kDeadlineMs))
            return false;
    }
    return true;
}

// The returned pointer stays valid until cleanup clears m_made.
QAppFileNode* TestRefreshWorker::newPicture(const QString& name)
{
    m_made.push_back(std::make_unique<QAppFileNode>(QAppFileNode::AppFileImage, name.toStdString()));
    m_made.back()->setSourceFilePath(m_picturePath.toStdString());
    return m_made.back().get();
}

// Only names matching thumb_*.JPG count, so other files in the folder are ignored.
QStringList TestRefreshWorker::thumbnailFiles() const
{
    return QDir(m_temp.path()).entryList({"thumb_*.JPG"}, QDir::Files);
}

void TestRefreshWorker::pictureReachesTheNodeOnTheGuiThread()
{
    QList<IBaseChunk*> photos;
    for (QTreeNode* node : m_backup.nodesOf(kPhotos))
        photos << node;
    QVERIFY(refresh(photos));
    for (IBaseChunk* photo : photos) {
        QVERIFY(pictureId(photo) != 0);
        const QImage picture = m_registry->image(pictureId(photo));
        QVERIFY(!picture.isNull());
        // Thumbnails are scaled so that their width never exceeds kThumbnailSide.
        QVERIFY(picture.width() <= QCommonRefreshThread::kThumbnailSide);
    }
    // Two pictures of the same moment still get files of their own, for the user alone.
    const QStringList files = thumbnailFiles();
    QCOMPARE(files.size(), 2);
    for (const QString& name : files) {
        QVERIFY(QRegularExpression(R"(^thumb_\d{8}_\d{9}_\d+\.JPG$)").match(name).hasMatch());
        // Masking with the group and other read bits must leave nothing: only the owner may read a
        // thumbnail.
        QCOMPARE(QFile(m_temp.filePath(name)).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther),
                 QFileDevice::Permissions());
    }
}

void TestRefreshWorker::imagePathIsNeverTouched()
{
    // This node already has a path set as its image, as a parsed node would. Neither a refresh nor
    // deleting the worker may replace or clear it.
    QAppFileNode* parsed = newPicture("parsed.png");
    parsed->setImage(m_picturePath.toStdString());
    QVERIFY(refresh({parsed}));
    QCOMPARE(QString::fromStdString(parsed->GetImage()), m_picturePath);
    m_worker.reset();
    QCOMPARE(QString::fromStdString(parsed->GetImage()), m_picturePath);
}

void TestRefreshWorker::noPictureClearsCanPreview()
{
    QAppFileNode* broken = newPicture("broken.png");
    // Two failing sources: a path to a file that does not exist and an empty path. Both must clear
    // preview, leave the image empty and write no file.
    broken->setSourceFilePath(m_work.filePath("no such file").toStdString());
    QAppFileNode* silent = newPicture("silent.opus");
    silent->setSourceFilePath(std::string());
    QVERIFY(refresh({broken, silent}));
    for (QAppFileNode* node : {broken, silent}) {
        QVERIFY(!node->getIsCanPreview());
        QVERIFY(node->GetImage().empty());
    }
    QVERIFY(thumbnailFiles().isEmpty());
}

void TestRefreshWorker::chunkQueuedTwiceIsLockedOnce()
{
    QAppFileNode* node = newPicture("twice.png");
    QSignalSpy done(m_worker.get(), &QTreeRefreshThread::emitFinishChunk);
    // Refreshing the same node twice reports it twice but keeps the first id and one thumbnail
    // file.
    QVERIFY(refresh({node}));
    const quint64 first = pictureId(node);
    QVERIFY(refresh({node}));
    QCOMPARE(done.count(), 2);
    QCOMPARE(pictureId(node), first);
    QCOMPARE(thumbnailFiles().size(), 1);
}

void TestRefreshWorker::fullBufferFreesTheOldestPicture()
{
    QList<IBaseChunk*> nodes;
    // The loop runs from 0 to kBufferMax + 1 inclusive, so kBufferMax + 2 pictures are made and at
    // least one must be evicted.
    for (int number = 0; number <= QTKBaseViewDataRefresh::kBufferMax + 1; ++number)
        nodes << newPicture(QString("p%1.png").arg(number));
    QVERIFY(refresh(nodes));
    // The release is handed to the GUI thread as well.
    WAIT_FOR(nodes.first()->GetImage().empty());
    QVERIFY(pictureId(nodes.last()) != 0);
    // Its thumbnail file went with it.
    WAIT_FOR(thumbnailFiles().size() <= QTKBaseViewDataRefresh::kBufferMax + 1);
    int held = 0;
    for (IBaseChunk* node : nodes)
        held += m_registry->image(pictureId(node)).isNull() ? 0 : 1;
    // The count is bounded on both sides, accepting kBufferMax or kBufferMax + 1 held pictures.
    QVERIFY(held <= QTKBaseViewDataRefresh::kBufferMax + 1);
    QVERIFY(held >= QTKBaseViewDataRefresh::kBufferMax);
    // Painting it again queues it again, and it gets a new picture.
    QVERIFY(refresh({nodes.first()}));
    QVERIFY(pictureId(nodes.first()) != 0);
}

void TestRefreshWorker::deletingTheWorkerFreesEveryPicture()
{
    QList<IBaseChunk*> nodes;
    for (QTreeNode* node : m_backup.nodesOf(kPhotos))
        nodes << node;
    nodes << newPicture("third.png");
    QVERIFY(refresh(nodes));
    QList<quint64> ids;
    for (IBaseChunk* node : nodes)
        ids << pictureId(node);
    // Each node, from the backup or made here, gets its own file.
    QCOMPARE(thumbnailFiles().size(), nodes.size());
    m_worker.reset();
    for (int at = 0; at < nodes.size(); ++at) {
        // Pictures are checked at once after the reset, but the files are removed later, hence the
        // wait below.
        QVERIFY(nodes.at(at)->GetImage().empty());
        QVERIFY(m_registry->image(ids.at(at)).isNull());
    }
    WAIT_FOR(thumbnailFiles().isEmpty());
}

void TestRefreshWorker::refreshReportsTheRowOfTheNode()
{
    // A worker with no setTempPath call, unlike the one from init.
    QCommonRefreshThread worker;
    worker.setImageRegistry(m_registry.get());
    QAppFileNode* node = newPicture("row.png");
    // The row stored under kIndexRowKey comes back as the first argument of emitFinishRefresh.
    node->setIntValue(QCommonRefreshThread::kIndexRowKey, 17);
    QSignalSpy rows(&worker, &QCommonRefreshThread::emitFinishRefresh);
    worker.queueChunks({node});
    QVERIFY(rows.wait(EventWait::kDeadlineMs));
    QCOMPARE(rows.at(0).at(0).toInt(), 17);
    // Without a folder of its own (the page's was refused) no thumbnail is made.
    WAIT_FOR(!node->getIsCanPreview());
    QCOMPARE(pictureId(node), 0ULL);
    QVERIFY(thumbnailFiles().isEmpty());
}

QTEST_MAIN(TestRefreshWorker)
#include "tst_refreshworker.moc"
