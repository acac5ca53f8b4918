// Pictures from untrusted files read within the pixel bound: fitted into the
// size asked, decoded scaled where the format can, refused where it cannot.

#include "HostileMedia.h"
#include "QBoundedImageReader.h"
#include "SpecialFiles.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QtTest>

#include <cstdio>

namespace {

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

} // namespace

class TestBoundedImageReader : public QObject
{
    Q_OBJECT

private slots:
    void picturesFitTheAskedSize_data();
    void picturesFitTheAskedSize();
    void hugePicturesAreScaledOrRefused_data();
    void hugePicturesAreScaledOrRefused();
    void onlyRegularFilesAreRead_data();
    void onlyRegularFilesAreRead();
};

void TestBoundedImageReader::picturesFitTheAskedSize_data()
{
    QTest::addColumn<QSize>("asked");
    QTest::addColumn<QSize>("expected");

    QTest::newRow("its own size") << QSize() << QSize(64, 48);
    QTest::newRow("fitted into a smaller size") << QSize(32, 32) << QSize(32, 24);
    QTest::newRow("never enlarged") << QSize(200, 200) << QSize(64, 48);
}

void TestBoundedImageReader::picturesFitTheAskedSize()
{
    QFETCH(QSize, asked);
    QFETCH(QSize, expected);
    QByteArray bytes = smallPng();
    QBuffer png(&bytes);
    png.open(QIODevice::ReadOnly);
    QCOMPARE(QBoundedImageReader::read(&png, asked).size(), expected);
}

void TestBoundedImageReader::hugePicturesAreScaledOrRefused_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QSize>("asked");
    QTest::addColumn<QSize>("expected"); // empty: refused

    QTest::newRow("JPEG 23000 x 23000 for a thumbnail") << hostileMedia("picture-huge.jpg") << QSize(240, 240)
                                                       << QSize(240, 240);
    QTest::newRow("JPEG 23000 x 23000 at its own size") << hostileMedia("picture-huge.jpg") << QSize()
                                                       << QSize(8192, 8192);
    QTest::newRow("PNG 16000 x 16000") << hostileMedia("picture-huge.png") << QSize(240, 240) << QSize();
}

void TestBoundedImageReader::hugePicturesAreScaledOrRefused()
{
    REQUIRE_HOSTILE_MEDIA();
    QFETCH(QByteArray, file);
    QFETCH(QSize, asked);
    QFETCH(QSize, expected);
    const QImage picture = QBoundedImageReader::read(QFile::decodeName(file), asked);
    QCOMPARE(picture.isNull() ? QSize() : picture.size(), expected);
}

// A FIFO, a device, a folder or a link where a picture should be is refused
// at once; a name that is not UTF-8 is read as the file system holds it.
void TestBoundedImageReader::onlyRegularFilesAreRead_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<bool>("reads");
    QTest::newRow("a regular file") << QByteArray("regular.png") << true;
    QTest::newRow("a FIFO") << QByteArray("fifo.png") << false;
    QTest::newRow("a link to a file outside") << QByteArray("link.png") << false;
    QTest::newRow("a folder") << QByteArray("folder.png") << false;
    QTest::newRow("a device") << QByteArray("/dev/zero") << false;
    QTest::newRow("a name that is not UTF-8") << QByteArray("picture-\xff\xfe.png") << true;
}

void TestBoundedImageReader::onlyRegularFilesAreRead()
{
    QFETCH(QByteArray, name);
    QFETCH(bool, reads);
    SpecialFiles files(smallPng(), ".png");
    QVERIFY(files.made());
    QByteArray path = name.startsWith('/') ? name : files.path(QFile::decodeName(name));
    if (name.contains('\xff')) {
        path = files.path("regular.png");
        path.replace("regular.png", name);
        QVERIFY(::rename(files.path("regular.png").constData(), path.constData()) == 0);
    }
    files.releaseFifoLater("fifo.png");
    QElapsedTimer clock;
    clock.start();
    const QImage read = QBoundedImageReader::readFileName(path, QSize(32, 32));
    QCOMPARE(read.isNull() ? QSize() : read.size(), reads ? QSize(32, 24) : QSize());
    if (name.contains('\xff'))
        // Named back, so that the folder goes with the test.
        QVERIFY(::rename(path.constData(), files.path("regular.png").constData()) == 0);
    else
        QCOMPARE(QBoundedImageReader::read(QFile::decodeName(path)).isNull(), !reads);
    QVERIFY2(clock.elapsed() < 2000, qPrintable(QString::number(clock.elapsed())));
}

QTEST_GUILESS_MAIN(TestBoundedImageReader)
#include "tst_boundedimagereader.moc"
