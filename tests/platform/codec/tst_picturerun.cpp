// Each picture is decoded by a process of its own, started and confined
// before it was asked, that serves no other: a picture that takes its process
// over (the test worker's "parlowe-lie:take-over" answers every later job of
// its process) changes no other picture's result, and a picture is held to
// its own set's limits, never to those of the picture before. The processes
// waiting for pictures are one a core at most, and end after their wait.

#include "HostilePictures.h"
#include "WorkerProcesses.h"
#include "ravel_codec.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>

#include <fcntl.h>
#include <unistd.h>

namespace {

// The picture reader's bound on pixels (QBoundedImageReader::kMaxPixels).
constexpr int64_t kMaxPixels = 64LL * 1024 * 1024;

// How long a process waits for its picture before its server ends it
// (kNoProgressMilliseconds), and a margin for a busy machine.
constexpr int kLongestWaitMs = 3000;
constexpr int kEndedWithinMs = kLongestWaitMs + 7000;

// The processes the media workers' servers hold: jobs under way and those
// waiting for a picture.
size_t serversProcesses()
{
    size_t count = 0;
    for (const pid_t server : WorkerProcesses::childrenOf(getpid()))
        count += WorkerProcesses::childrenOf(server).size();
    return count;
}

// A thumbnail of the file at path in a box of side x side; true when one came.
bool thumbnailIn(const QString& path, int side)
{
    const int descriptor = open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    devcodec_image_t* image = descriptor < 0 ? nullptr : devcodec_image_decode(descriptor, side, side, kMaxPixels);
    if (descriptor >= 0)
        close(descriptor);
    devcodec_image_release(image);
    return image != nullptr;
}

// A PNG of its own size and colour.
QByteArray png(const QSize& size, Qt::GlobalColor colour)
{
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(colour);
    QBuffer png;
    png.open(QIODevice::WriteOnly);
    picture.save(&png, "PNG");
    return png.data();
}

// The file's picture as the worker decodes it at its own size: its sides,
// stride, format and rows; empty when refused.
QByteArray decoded(const QString& path)
{
    const int descriptor = open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        return QByteArray();
    devcodec_image_t* image = devcodec_image_decode(descriptor, 0, 0, kMaxPixels);
    close(descriptor);
    QByteArray result;
    if (image) {
        result = QByteArray::number(devcodec_image_width(image)) + 'x'
                 + QByteArray::number(devcodec_image_height(image)) + ' '
                 + QByteArray::number(devcodec_image_stride(image)) + ' '
                 + QByteArray::number(devcodec_image_format(image)) + ' '
                 + QByteArray(reinterpret_cast<const char*>(devcodec_image_bits(image)),
                              devcodec_image_stride(image) * devcodec_image_height(image));
    }
    devcodec_image_release(image);
    return result;
}

// The first pixel of the file's picture; -1 when refused.
qint64 firstPixel(const QString& path)
{
    const QByteArray picture = decoded(path);
    const int rows = picture.indexOf(' ', picture.indexOf(' ') + 1) + 1;
    if (picture.isEmpty() || picture.size() < rows + 4)
        return -1;
    return qFromLittleEndian<quint32>(picture.constData() + rows);
}

// The megabytes of address space the worker's job could take over a
// "parlowe-lie:address" file: as a picture asked of the picture reader, or
// as a JPEG asked of the export; -1 when refused.
qint64 addressOfPicture(const QString& path)
{
    const QByteArray picture = decoded(path);
    return picture.isEmpty() ? -1 : picture.left(picture.indexOf('x')).toLongLong();
}

qint64 addressOfJpeg(const QString& path)
{
    const int descriptor = open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        return -1;
    const int jpeg = devcodec_image_jpeg(descriptor, kMaxPixels);
    close(descriptor);
    QFile result;
    if (jpeg < 0 || !result.open(jpeg, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
        return -1;
    // Its bytes past a JPEG's first three: " N".
    return result.readAll().mid(3).trimmed().toLongLong();
}

} // namespace

class TestPictureRun : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void eachPictureHasAProcessOfItsOwn();
    void takenOverPictureChangesNoOther_data();
    void takenOverPictureChangesNoOther();
    void pictureKeepsItsOwnLimits();
    void hostilePictureCostsOnlyItself_data();
    void hostilePictureCostsOnlyItself();
    void waitingProcessesEndAfterTheirWait();
    void waitingProcessesAreOneACore();

private:
    QString written(const QString& name, const QByteArray& bytes);

    QTemporaryDir m_folder;
    QStringList m_pictures;
    QList<QByteArray> m_clean; // each picture's result decoded alone
};

QString TestPictureRun::written(const QString& name, const QByteArray& bytes)
{
    QFile file(m_folder.filePath(name));
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return QString();
    return file.fileName();
}

void TestPictureRun::initTestCase()
{
    QVERIFY(m_folder.isValid());
    const Qt::GlobalColor colours[] = {Qt::darkCyan, Qt::darkRed, Qt::yellow, Qt::darkGreen};
    for (int at = 0; at < 4; ++at) {
        m_pictures << written(QString("picture-%1.png").arg(at), png(QSize(64 + at, 48 + at), colours[at]));
        QVERIFY(!m_pictures.last().isEmpty());
        m_clean << decoded(m_pictures.last());
        QVERIFY(!m_clean.last().isEmpty());
    }
}

void TestPictureRun::eachPictureHasAProcessOfItsOwn()
{
    const QString process = written("process", "parlowe-lie:process");
    QVERIFY(!process.isEmpty());
    QSet<qint64> processes;
    for (int picture = 0; picture < 4; ++picture) {
        const qint64 id = firstPixel(process);
        QVERIFY(id > 0);
        processes << id;
    }
    QCOMPARE(processes.size(), 4);
}

void TestPictureRun::takenOverPictureChangesNoOther_data()
{
    QTest::addColumn<int>("takenOverAt");
    QTest::newRow("first") << 0;
    QTest::newRow("in the middle") << 2;
}

void TestPictureRun::takenOverPictureChangesNoOther()
{
    QFETCH(int, takenOverAt);
    const QString takeOver = written("take-over", "parlowe-lie:take-over");
    QVERIFY(!takeOver.isEmpty());
    QStringList run = m_pictures;
    run.insert(takenOverAt, takeOver);
    QList<QByteArray> results;
    for (const QString& picture : run)
        results << decoded(picture);
    results.removeAt(takenOverAt);
    for (int at = 0; at < m_clean.size(); ++at)
        QVERIFY2(results.at(at) == m_clean.at(at), qPrintable(QString("picture %1 changed").arg(at)));
}

// A picture's own set, the picture reader's (232 MB) or the export's JPEG's
// (512 MB), whichever set the picture before had: asked in turn, each takes
// what its own allows.
void TestPictureRun::pictureKeepsItsOwnLimits()
{
    const QString address = written("address", "parlowe-lie:address");
    QVERIFY(!address.isEmpty());
    constexpr qint64 kMostPictureMegabytes = 232;
    constexpr qint64 kLeastJpegMegabytes = 400;
    for (int turn = 0; turn < 2; ++turn) {
        const qint64 picture = addressOfPicture(address);
        QVERIFY2(picture > 0 && picture <= kMostPictureMegabytes, qPrintable(QString("%1 MB").arg(picture)));
        const qint64 jpeg = addressOfJpeg(address);
        QVERIFY2(jpeg >= kLeastJpegMegabytes, qPrintable(QString("%1 MB").arg(jpeg)));
    }
}

void TestPictureRun::hostilePictureCostsOnlyItself_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // 256 MB decoded in under a second of CPU: the picture's address space stops it.
    QTest::newRow("35-byte GIF 8192 x 8192") << tinyWideGif(8192);
    // The test worker's picture job crashes over it.
    QTest::newRow("a crash") << QByteArray("parlowe-lie:crash");
}

void TestPictureRun::hostilePictureCostsOnlyItself()
{
    QFETCH(QByteArray, bytes);
    const QString hostile = written("hostile", bytes);
    QVERIFY(!hostile.isEmpty());
    QCOMPARE(decoded(m_pictures.first()), m_clean.first());
    QVERIFY(decoded(hostile).isEmpty());
    QCOMPARE(decoded(m_pictures.first()), m_clean.first());
}

// A picture leaves processes waiting for the next ones; when no other comes
// they end after their wait, within seconds.
void TestPictureRun::waitingProcessesEndAfterTheirWait()
{
    QVERIFY(thumbnailIn(m_pictures.first(), 40));
    QVERIFY(serversProcesses() > 0);
    QTRY_VERIFY2_WITH_TIMEOUT(serversProcesses() == 0, "processes left waiting for a picture past their wait",
                              kEndedWithinMs);
}

// Pictures asked in boxes of as many sizes as the machine has cores and more
// each leave processes waiting for their size; no more than one a core (two
// at least) wait at once, the longest waiting ending first.
void TestPictureRun::waitingProcessesAreOneACore()
{
    QTRY_VERIFY_WITH_TIMEOUT(serversProcesses() == 0, kEndedWithinMs);
    const long mostWaiting = std::max(2L, sysconf(_SC_NPROCESSORS_ONLN));
    for (int side = 0; side < mostWaiting + 2; ++side)
        QVERIFY(thumbnailIn(m_pictures.first(), 20 + side));
    // The last picture's process may not have ended yet.
    QVERIFY2(serversProcesses() <= size_t(mostWaiting) + 1,
             qPrintable(QString("%1 processes, %2 cores").arg(serversProcesses()).arg(mostWaiting)));
}

QTEST_GUILESS_MAIN(TestPictureRun)
#include "tst_picturerun.moc"
