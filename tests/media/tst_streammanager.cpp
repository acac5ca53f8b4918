// The media stream helpers over the real codec library and small media files.

#include "HeifFixture.h"
#include "HostileMedia.h"
#include "MediaFixtures.h"
#include "MMLog.h"
#include "MediaProbe.h"
#include "QAppFileNode.h"
#include "QStreamManager.h"
#include "ravel_codec.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <thread>
#include <vector>

namespace {

// Builds a file node for path with a fixed hash; getFileSuffix and getPlayStream read it, and the
// hash appears in the play log line checked below.
std::unique_ptr<QAppFileNode> fileNode(const QString& path)
{
    auto node = std::make_unique<QAppFileNode>(QAppFileNode::AppFileOther, "file");
    node->setSourceFilePath(path.toStdString());
    node->setHash("5f1c9e");
    return node;
}

// Returns the whole file, or an empty array when it cannot be opened, so a missing file reads like
// an empty one.
QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A frame of a file decoded by the codec's own prober, for comparison.
QImage decodedFrame(const QByteArray& path, int64_t time, int width, int height)
{
    // The prober is closed and released whether or not the open succeeded; a failed open leaves a
    // null image.
    devcodec_prober_t* prober = devcodec_prober_create(-1);
    QImage image;
    if (devcodec_prober_open_file(prober, path.constData())) {
        image = proberFrameImage(devcodec_prober_decode_frame(prober, time, 1, width, height, 0));
    }
    devcodec_prober_close(prober);
    devcodec_prober_release(prober);
    return image;
}

} // namespace

// m_media and m_work are shared by every slot; initTestCase checks them once before the first one
// runs.
class TestStreamManager : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void thumbnailOfVideoIsFittedAndTakenAtAThird();
    void thumbnailSizes_data();
    void thumbnailSizes();
    void hostileThumbnailsAreScaledOrRefused_data();
    void hostileThumbnailsAreScaledOrRefused();
    void turnedCoverFollowsItsOrientation();
    void heicThumbnailShowsTheMainPicture();
    void concurrentThumbnailsAgree();
    void fileSuffixFromDecodedFormat_data();
    void fileSuffixFromDecodedFormat();
    void protectedNodesGetNoStreamButALogLine_data();
    void protectedNodesGetNoStreamButALogLine();
    void streamSizeAndReadMatchTheFile();
    void hashFileDataIsTheWholeFile();

private:
    MediaFixtures m_media;
    QTemporaryDir m_work;
};

void TestStreamManager::initTestCase()
{
    REQUIRE_MEDIA_FIXTURES(m_media);
    QVERIFY(m_work.isValid());
}

void TestStreamManager::thumbnailOfVideoIsFittedAndTakenAtAThird()
{
    const QByteArray clip = m_media.utf8("clip1080.mp4");
    // getStreamImage hands back a heap image the caller owns, or null; a 16:9 clip fitted into 160
    // x 160 gives 160 x 90.
    std::unique_ptr<QImage> thumbnail(QStreamManager::getStreamImage(clip.constData(), 160, 160));
    QVERIFY(thumbnail);
    QCOMPARE(thumbnail->size(), QSize(160, 90));
    // The 3 s clip changes from frame to frame: a third in is 1 s, a key frame, not the start.
    const QImage atThird = decodedFrame(clip, 1000000, 160, 90);
    const QImage atStart = decodedFrame(clip, 0, 160, 90);
    // The thumbnail must be close to the 1 s frame and clearly unlike the first frame.
    QVERIFY(pictureDifference(*thumbnail, atThird) < 1.0);
    QVERIFY(pictureDifference(*thumbnail, atStart) > 2.0);
}

void TestStreamManager::thumbnailSizes_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<QSize>("expected");
    // A cover without orientation comes back at its own size when that fits.
    QTest::newRow("m4a cover") << "song.m4a" << 160 << 160 << QSize(64, 48);
    QTest::newRow("mp3 cover") << "song.mp3" << 160 << 160 << QSize(64, 48);
    // The 4:3 picture fitted into 48 x 48 gives 48 x 36.
    QTest::newRow("heic through its thumbnail") << "photo.heic" << 48 << 48 << QSize(48, 36);
    // In a 200 x 100 box the height binds: 100 * 4 / 3 is about 133.3, giving 133 x 100.
    QTest::newRow("heic larger than its thumbnail") << "photo.heic" << 200 << 100 << QSize(133, 100);
    QTest::newRow("motion jpeg") << "clip.mjpeg" << 80 << 80 << QSize(80, 60);
    // In a tall 100 x 400 box the width binds, so a 4:3 picture gives 100 x 75.
    QTest::newRow("tall box") << "sound2s.mp4" << 100 << 400 << QSize(100, 75);
}

void TestStreamManager::thumbnailSizes()
{
    QFETCH(QString, file);
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(QSize, expected);
    std::unique_ptr<QImage> image(QStreamManager::getStreamImage(m_media.utf8(file).constData(), width, height));
    QVERIFY(image);
    QCOMPARE(image->size(), expected);
}

void TestStreamManager::turnedCoverFollowsItsOrientation()
{
    // The cover is stored 64 x 48 and marked to be turned right: it shows
    // 48 x 64, fitted into the box.
    std::unique_ptr<QImage> image(
        QStreamManager::getStreamImage(m_media.utf8("song-turned.mp3").constData(), 160, 160));
    QVERIFY(image);
    // The turned 48 x 64 cover fitted into 160 x 160: the height binds and 160 * 48 / 64 gives a
    // width of 120.
    QCOMPARE(image->size(), QSize(120, 160));
    QImage stored;
    QVERIFY(stored.load(m_media.path("cover.jpg")));
    QTransform right;
    right.rotate(90);
    const QImage turned = stored.transformed(right).scaled(120, 160, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QVERIFY(pictureDifference(*image, turned) < 12.0);
    // The turned copy mirrored both ways is the cover turned the other way; it must match clearly
    // worse, so the direction of the turn is checked, not just the swapped sides.
    QVERIFY(pictureDifference(*image, turned.mirrored(true, true)) > pictureDifference(*image, turned) + 10.0);

    // Both overloads give no image for a null source, and unreadable bytes give none either.
    QVERIFY(!QStreamManager::getStreamImage(static_cast<const char*>(nullptr), 160, 160));
    QVERIFY(!QStreamManager::getStreamImage(static_cast<void*>(nullptr), 160, 160));
    QVERIFY(!QStreamManager::getStreamImage(m_media.utf8("garbage.bin").constData(), 160, 160));
}

void TestStreamManager::heicThumbnailShowsTheMainPicture()
{
    const QString path = m_media.path("two pictures.heic");
    QVERIFY(writeTwoPictureHeic(path, 0xe0));
    std::unique_ptr<QImage> image(QStreamManager::getStreamImage(path.toUtf8().constData(), 100, 100));
    QVERIFY(image);
    // A 100 x 50 result and a bright centre pixel show which of the two pictures was decoded.
    QCOMPARE(image->size(), QSize(100, 50));
    QVERIFY(qGray(image->pixel(50, 25)) > 180);
}

void TestStreamManager::concurrentThumbnailsAgree()
{
    const QByteArray clip = m_media.utf8("clip1080.mp4");
    // Each thread writes only its own slot of sizes, and all are joined before reading, so the
    // vector needs no lock.
    std::vector<QSize> sizes(8);
    std::vector<std::thread> workers;
    for (QSize& size : sizes) {
        workers.emplace_back([&clip, &size] {
            std::unique_ptr<QImage> image(QStreamManager::getStreamImage(clip.constData(), 160, 160));
            // A null image becomes an invalid size, which fails the comparison below.
            size = image ? image->size() : QSize();
        });
    }
    for (std::thread& worker : workers)
        worker.join();
    for (const QSize& size : sizes)
        QCOMPARE(size, QSize(160, 90));
}

void TestStreamManager::hostileThumbnailsAreScaledOrRefused_data()
{
    QTest::addColumn<QByteArray>("file");
    // Sizes are those of the thumbnail in a 240 x 240 box.
    QTest::addColumn<QSize>("expected"); // of 240 x 240 asked; empty: no picture

    // The huge cover is still scaled down to fit rather than refused.
    QTest::newRow("song with a 23000 x 23000 JPEG cover") << hostileMedia("cover-huge.mp3") << QSize(240, 240);
    // 12000 x 9000 is 4:3, so the fitted thumbnail is 240 x 180.
    QTest::newRow("JPEG 12000 x 9000") << hostileMedia("picture-large.jpg") << QSize(240, 180);
    QTest::newRow("JPEG 23000 x 23000") << hostileMedia("picture-huge.jpg") << QSize();
    QTest::newRow("PNG 16000 x 16000") << hostileMedia("picture-huge.png") << QSize();
    QTest::newRow("HEIC grid of one tile, 16384 x 16384") << hostileMedia("grid-huge.heic") << QSize();
    QTest::newRow("HEIC grid of 65280 tiles") << hostileMedia("grid-many.heic") << QSize();
    // A stored 64 x 64 thumbnail smaller than the box comes back at its own size.
    QTest::newRow("HEIC grid through its stored thumbnail") << hostileMedia("grid-huge-thumbnail.heic") << QSize(64, 64);
    QTest::newRow("HEIC grid of 32 x 32 tiles") << hostileMedia("grid-tiles-32.heic") << QSize();
    // The zeros are padding: the picture before them is whole.
    QTest::newRow("JPEG going on with zeros") << hostileMedia("zeros.jpg") << QSize(240, 180);
    QTest::newRow("MP3 going on with zeros") << hostileMedia("zeros.mp3") << QSize();
}

void TestStreamManager::hostileThumbnailsAreScaledOrRefused()
{
    REQUIRE_HOSTILE_MEDIA();
    QFETCH(QByteArray, file);
    QFETCH(QSize, expected);
    std::unique_ptr<QImage> thumbnail(QStreamManager::getStreamImage(file.constData(), 240, 240));
    // A refused picture compares as an empty size.
    QCOMPARE(thumbnail ? thumbnail->size() : QSize(), expected);
}

void TestStreamManager::fileSuffixFromDecodedFormat_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("suffix");
    // The suffix follows the decoded format, not the file name: motion JPEG gives .jpg and an mp4
    // gives .mov; unreadable or missing files give an empty suffix.
    QTest::newRow("motion jpeg") << "clip.mjpeg" << ".jpg";
    QTest::newRow("heic") << "photo.heic" << ".heic";
    QTest::newRow("png") << "photo.png" << ".png";
    QTest::newRow("mp3") << "song.mp3" << ".mp3";
    QTest::newRow("mp4 family") << "sound2s.mp4" << ".mov";
    QTest::newRow("garbage") << "garbage.bin" << "";
    QTest::newRow("missing") << "missing.mp4" << "";
}

void TestStreamManager::fileSuffixFromDecodedFormat()
{
    QFETCH(QString, file);
    QFETCH(QString, suffix);
    QCOMPARE(QStreamManager::getFileSuffix(fileNode(m_media.path(file)).get()), suffix);
}

void TestStreamManager::protectedNodesGetNoStreamButALogLine_data()
{
    QTest::addColumn<bool>("isProtected");
    QTest::addColumn<bool>("inStream");
    QTest::addColumn<bool>("playable");
    // Only a plain node gets a stream; protected and stream-file nodes get none, but all three
    // must log the play line.
    QTest::newRow("plain") << false << false << true;
    QTest::newRow("protected") << true << false << false;
    QTest::newRow("in a stream") << false << true << false;
}

void TestStreamManager::protectedNodesGetNoStreamButALogLine()
{
    QFETCH(bool, isProtected);
    QFETCH(bool, inStream);
    QFETCH(bool, playable);
    QTemporaryDir logs;
    // The log is enabled and opened in a fresh folder before the call, then closed and disabled
    // before the file is read back.
    MMLogEnable(1);
    QCOMPARE(MMLogInit(logs.path().toUtf8().constData(), "log.txt"), 1);
    auto node = fileNode(m_media.path("sound2s.mp4"));
    node->setIsProtected(isProtected);
    node->setIsStreamFile(inStream);
    void* stream = QStreamManager::getPlayStream(node.get());
    QCOMPARE(stream != nullptr, playable);
    devcodec_stream_release(static_cast<devcodec_stream_t*>(stream));
    MMLogClose();
    MMLogEnable(0);
    const QString log = QString::fromUtf8(fileBytes(logs.filePath("log.txt")));
    // The line must hold the node's path and the fixed hash set by fileNode.
    QVERIFY2(log.contains("[UI] Play Info:[Path:" + m_media.path("sound2s.mp4") + "];[Hash:5f1c9e] "),
             qPrintable(log));
    // Both overloads return null for a null source.
    QVERIFY(!QStreamManager::getPlayStream(static_cast<QBaseIOSFileNode*>(nullptr)));
    QVERIFY(!QStreamManager::getPlayStream(static_cast<const char*>(nullptr)));
}

void TestStreamManager::streamSizeAndReadMatchTheFile()
{
    const QByteArray expected = fileBytes(m_media.path("song.m4a"));
    // The path overload gives a stream over the raw file bytes.
    auto* stream = static_cast<devcodec_stream_t*>(QStreamManager::getPlayStream(m_media.utf8("song.m4a").constData()));
    QVERIFY(stream);
    QCOMPARE(devcodec_stream_size(stream), int64_t(expected.size()));
    QByteArray read;
    char block[1000];
    int64_t got = 0;
    // Reads 1000-byte blocks until the read returns 0, which must be the end rather than a
    // negative failure.
    while ((got = devcodec_stream_read(stream, block, sizeof(block))) > 0)
        read.append(block, static_cast<int>(got));
    QCOMPARE(got, int64_t(0));
    QCOMPARE(read, expected);
    devcodec_stream_release(stream);
}

void TestStreamManager::hashFileDataIsTheWholeFile()
{
    const QByteArray expected = fileBytes(m_media.path("photo.heic"));
    qint64 size = -1;
    // With false the whole file comes back in a buffer that must be freed with freeHashFileData,
    // and size receives its length.
    char* data = QStreamManager::getHashFileData(m_media.utf8("photo.heic").constData(), false, size);
    QVERIFY(data);
    QCOMPARE(size, qint64(expected.size()));
    QCOMPARE(QByteArray(data, static_cast<int>(size)), expected);
    QStreamManager::freeHashFileData(data);
    // Freeing null is allowed.
    QStreamManager::freeHashFileData(nullptr);

    size = -1;
    // With true no data comes back and size is left at the -1 set above.
    QVERIFY(!QStreamManager::getHashFileData(m_media.utf8("photo.heic").constData(), true, size));
    QCOMPARE(size, qint64(-1));
    QVERIFY(!QStreamManager::getHashFileData(m_media.utf8("missing").constData(), false, size));
    QFile empty(m_work.filePath("empty"));
    QVERIFY(empty.open(QIODevice::WriteOnly));
    empty.close();
    // An empty file gives no data but sets size to 0.
    QVERIFY(!QStreamManager::getHashFileData(empty.fileName().toUtf8().constData(), false, size));
    QCOMPARE(size, qint64(0));
}

QTEST_GUILESS_MAIN(TestStreamManager)
#include "tst_streammanager.moc"
