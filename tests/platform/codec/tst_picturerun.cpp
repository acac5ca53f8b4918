// Pictures asked one after another with the same limits are decoded by one
// kept process of the picture server, a run, rather than by a process each;
// a hostile picture in a run still ends at its own limits, ends its run's
// process with it, and the next picture is decoded as before, by a new one.

#include "HostilePictures.h"
#include "WorkerProcesses.h"
#include "ravel_codec.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

using WorkerProcesses::childrenOf;

// The picture reader's bound on pixels (QBoundedImageReader::kMaxPixels).
constexpr int64_t kMaxPixels = 64LL * 1024 * 1024;

// A 64 x 48 PNG.
QByteArray smallPng()
{
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    QBuffer png;
    png.open(QIODevice::WriteOnly);
    picture.save(&png, "PNG");
    return png.data();
}

// The sides of the file's picture as the worker decodes it at its own size;
// an empty size when refused.
QSize decoded(const QString& path)
{
    const int descriptor = open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        return QSize();
    devcodec_image_t* image = devcodec_image_decode(descriptor, 0, 0, kMaxPixels);
    close(descriptor);
    const QSize size = image ? QSize(devcodec_image_width(image), devcodec_image_height(image)) : QSize();
    devcodec_image_release(image);
    return size;
}

// The picture server: the child of this process serving pictures; -1 before it started.
pid_t pictureServer()
{
    for (const pid_t server : childrenOf(getpid())) {
        QFile command(QStringLiteral("/proc/%1/cmdline").arg(server));
        if (command.open(QIODevice::ReadOnly) && command.readAll().contains("serve-pictures"))
            return server;
    }
    return -1;
}

// The picture server's job processes.
std::vector<pid_t> pictureJobs()
{
    const pid_t server = pictureServer();
    return server < 0 ? std::vector<pid_t>() : childrenOf(server);
}

bool alive(pid_t process)
{
    for (const pid_t job : pictureJobs()) {
        if (job == process)
            return true;
    }
    return false;
}

} // namespace

class TestPictureRun : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void picturesOfARunShareOneProcess();
    void hostilePictureEndsOnlyItsOwnRun_data();
    void hostilePictureEndsOnlyItsOwnRun();

private:
    QString written(const QString& name, const QByteArray& bytes);

    QTemporaryDir m_folder;
    QString m_png;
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
    m_png = written("small.png", smallPng());
    QVERIFY(!m_png.isEmpty());
}

void TestPictureRun::picturesOfARunShareOneProcess()
{
    QCOMPARE(decoded(m_png), QSize(64, 48));
    const std::vector<pid_t> first = pictureJobs();
    QCOMPARE(first.size(), size_t(1));
    for (int picture = 0; picture < 3; ++picture) {
        QCOMPARE(decoded(m_png), QSize(64, 48));
        QCOMPARE(pictureJobs(), first);
    }
}

void TestPictureRun::hostilePictureEndsOnlyItsOwnRun_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // 256 MB decoded in under a second of CPU: the picture's address space stops it.
    QTest::newRow("35-byte GIF 8192 x 8192") << tinyWideGif(8192);
    // The test worker's picture job crashes over it.
    QTest::newRow("a crash") << QByteArray("parlowe-lie:crash");
}

void TestPictureRun::hostilePictureEndsOnlyItsOwnRun()
{
    QFETCH(QByteArray, bytes);
    const QString hostile = written("hostile", bytes);
    QVERIFY(!hostile.isEmpty());
    QCOMPARE(decoded(m_png), QSize(64, 48));
    const std::vector<pid_t> run = pictureJobs();
    QCOMPARE(run.size(), size_t(1));
    QCOMPARE(decoded(hostile), QSize());
    // Ended at its limit, or by its crash; collected before its end was told.
    QVERIFY(!alive(run.front()));
    QCOMPARE(decoded(m_png), QSize(64, 48));
    const std::vector<pid_t> next = pictureJobs();
    QCOMPARE(next.size(), size_t(1));
    QVERIFY(next.front() != run.front());
}

QTEST_GUILESS_MAIN(TestPictureRun)
#include "tst_picturerun.moc"
