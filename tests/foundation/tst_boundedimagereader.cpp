// Pictures from untrusted files read within the pixel bound: fitted into the
// size asked, decoded scaled where the format can, refused where it cannot.

#include "HostileMedia.h"
#include "QBoundedImageReader.h"
#include "SpecialFiles.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QImageReader>
#include <QtTest>

#include <cstdio>

namespace {

// A 64 x 48 PNG.
QByteArray smallPng(const QColor& colour = Qt::darkCyan)
{
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(colour);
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
    void svgDrawsNothingFromOutside_data();
    void svgDrawsNothingFromOutside();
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
    // Decoded whole at 8 bytes a pixel, or every coefficient held before it scales.
    QTest::newRow("16-bit RGBA PNG 8192 x 8192")
        << hostileMedia("declared-png-16bit.png") << QSize(240, 240) << QSize();
    QTest::newRow("progressive JPEG 30000 x 30000")
        << hostileMedia("declared-jpeg-progressive-30000.jpg") << QSize(240, 240) << QSize();
    QTest::newRow("progressive JPEG 65500 x 65500")
        << hostileMedia("declared-jpeg-progressive-65500.jpg") << QSize(240, 240) << QSize();
    QTest::newRow("lossless WebP 8192 x 8192 in 28 bytes")
        << hostileMedia("declared-webp-lossless.webp") << QSize(240, 240) << QSize();
    QTest::newRow("GIF 8192 x 8192 in 35 bytes")
        << hostileMedia("declared-gif-huge.gif") << QSize(240, 240) << QSize(240, 240);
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

// An SVG's <image> may draw a picture written into it, never a file it
// names: one outside the backup stays undrawn, a FIFO is never waited on.
void TestBoundedImageReader::svgDrawsNothingFromOutside_data()
{
    QTest::addColumn<QByteArray>("element");
    QTest::addColumn<QByteArray>("href");
    QTest::addColumn<bool>("drawn"); // a picture comes back
    QTest::newRow("a file by its path") << QByteArray("image") << QByteArray("OUTSIDE") << false;
    QTest::newRow("a file by its address") << QByteArray("image") << QByteArray("file://OUTSIDE") << false;
    QTest::newRow("a file by a path the document makes") << QByteArray("image") << QByteArray("&outside;") << false;
    QTest::newRow("a FIFO") << QByteArray("image") << QByteArray("FIFO") << false;
    QTest::newRow("a picture written into it")
        << QByteArray("image") << "data:image/png;base64," + smallPng(Qt::blue).toBase64() << true;
    QTest::newRow("a part of itself") << QByteArray("use") << QByteArray("#part") << true;
}

void TestBoundedImageReader::svgDrawsNothingFromOutside()
{
    QFETCH(QByteArray, element);
    QFETCH(QByteArray, href);
    QFETCH(bool, drawn);
    if (!QImageReader::supportedImageFormats().contains("svg"))
        QSKIP("Qt's SVG plug-in is not installed here");
    SpecialFiles files(smallPng(Qt::red), ".png");
    QVERIFY(files.made());
    files.releaseFifoLater("fifo.png");
    const QByteArray outside = QFile::encodeName(QFileInfo(QFile::decodeName(files.path("link.png"))).symLinkTarget());
    href.replace("OUTSIDE", outside).replace("FIFO", files.path("fifo.png"));
    QFile svg(QFile::decodeName(files.path("picture.svg")));
    QVERIFY(svg.open(QIODevice::WriteOnly));
    svg.write("<?xml version=\"1.0\"?>\n<!DOCTYPE svg [<!ENTITY outside \"" + outside + "\">]>\n"
              "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\""
              " width=\"64\" height=\"48\"><defs><rect id=\"part\" width=\"64\" height=\"48\" fill=\"white\"/></defs>"
              "<use xlink:href=\"#part\"/><" + element + " x=\"0\" y=\"0\" width=\"64\" height=\"48\" xlink:href=\""
              + href + "\"/></svg>\n");
    svg.close();
    QElapsedTimer clock;
    clock.start();
    const QImage picture = QBoundedImageReader::readFileName(files.path("picture.svg"));
    QCOMPARE(!picture.isNull(), drawn);
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x)
            QVERIFY(qRed(picture.pixel(x, y)) < 128 || qGreen(picture.pixel(x, y)) > 128);
    }
    QVERIFY2(clock.elapsed() < 2000, qPrintable(QString::number(clock.elapsed())));
}

QTEST_GUILESS_MAIN(TestBoundedImageReader)
#include "tst_boundedimagereader.moc"
