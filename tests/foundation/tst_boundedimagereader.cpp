// Pictures from untrusted files read within the pixel bound: fitted into the
// size asked, decoded scaled where the format can, refused where it cannot;
// decoded in the media worker, so that a file past the picture limits is
// refused, and an SVG reaches no file outside itself.

#include "EventWait.h"
#include "HostileMedia.h"
#include "ExifTurn.h"
#include "HostilePictures.h"
#include "QBoundedImageReader.h"
#include "SpecialFiles.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include <cstdio>

#include <zlib.h>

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

QByteArray encoded(const QImage& picture, const char* format, bool progressive = false)
{
    QBuffer bytes;
    bytes.open(QIODevice::WriteOnly);
    QImageWriter writer(&bytes, format);
    writer.setProgressiveScanWrite(progressive);
    writer.write(picture);
    return bytes.data();
}

// The control the picture limits must let through: a phone's 48-megapixel
// photo, 8064 x 6048, with a sensor's grain over its gradient (a flat picture
// decodes far faster than a real one). The grain is the same on every run.
QByteArray photo48()
{
    QImage picture(8064, 6048, QImage::Format_RGB32);
    QPainter painter(&picture);
    QLinearGradient gradient(0, 0, picture.width(), picture.height());
    gradient.setColorAt(0, Qt::darkRed);
    gradient.setColorAt(1, Qt::darkCyan);
    painter.fillRect(picture.rect(), gradient);
    painter.end();
    quint32 seed = 12345;
    for (int y = 0; y < picture.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < picture.width(); ++x) {
            seed = seed * 1664525U + 1013904223U;
            const int grain = static_cast<int>(seed >> 27) - 16;
            const QRgb pixel = line[x];
            line[x] = qRgb(qBound(0, qRed(pixel) + grain, 255), qBound(0, qGreen(pixel) + grain, 255),
                           qBound(0, qBlue(pixel) + grain, 255));
        }
    }
    return encoded(picture, "JPEG");
}

// A progressive JPEG of 64 x 64 whose frame declares side x side: its decoder
// holds every coefficient of the declared picture.
QByteArray progressiveJpeg(int side)
{
    QImage picture(64, 64, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    QByteArray bytes = encoded(picture, "JPEG", true);
    const int frame = bytes.indexOf("\xff\xc2");
    if (frame > 0) {
        qToBigEndian<quint16>(quint16(side), bytes.data() + frame + 5);
        qToBigEndian<quint16>(quint16(side), bytes.data() + frame + 7);
    }
    return bytes;
}

QByteArray pngChunk(const QByteArray& kind, const QByteArray& body)
{
    QByteArray chunk(4, 0);
    qToBigEndian<quint32>(quint32(body.size()), chunk.data());
    const QByteArray named = kind + body;
    QByteArray crc(4, 0);
    qToBigEndian<quint32>(quint32(crc32(0, reinterpret_cast<const Bytef*>(named.constData()), uInt(named.size()))),
                          crc.data());
    return chunk + named + crc;
}

// A 16-bit RGBA PNG of side x side, all zeros: a few hundred KB, and 8 bytes
// a pixel once decoded.
QByteArray wideZeroPng(int side)
{
    QByteArray header(13, 0);
    qToBigEndian<quint32>(quint32(side), header.data());
    qToBigEndian<quint32>(quint32(side), header.data() + 4);
    header[8] = 16;
    header[9] = 6;
    QByteArray data;
    z_stream stream{};
    deflateInit(&stream, Z_BEST_COMPRESSION);
    std::vector<Bytef> row(1 + size_t(side) * 8, 0);
    std::vector<Bytef> out(64 * 1024);
    for (int line = 0; line <= side; ++line) {
        const bool last = line == side;
        stream.next_in = row.data();
        stream.avail_in = last ? 0 : uInt(row.size());
        do {
            stream.next_out = out.data();
            stream.avail_out = uInt(out.size());
            deflate(&stream, last ? Z_FINISH : Z_NO_FLUSH);
            data.append(reinterpret_cast<const char*>(out.data()), int(out.size() - stream.avail_out));
        } while (stream.avail_out == 0);
    }
    deflateEnd(&stream);
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", header) + pngChunk("IDAT", data)
           + pngChunk("IEND", QByteArray());
}

// An SVG of 64 x 64 on green with an image whose address is href.
QByteArray svgWithImage(const QByteArray& href)
{
    return "<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink' width='64' "
           "height='64'><rect width='64' height='64' fill='#00ff00'/><image x='0' y='0' width='64' height='64' "
           "xlink:href='"
           + href + "'/></svg>";
}

bool holdsColour(const QImage& picture, QRgb colour)
{
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            if (picture.pixel(x, y) == colour)
                return true;
        }
    }
    return false;
}

// An 800 x 600 photo, its left half red and its right half blue.
QImage halvedPhoto()
{
    QImage picture(800, 600, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    QPainter painter(&picture);
    painter.fillRect(0, 0, 400, 600, Qt::red);
    return picture;
}

bool nearly(QRgb pixel, QRgb colour)
{
    return qAbs(qRed(pixel) - qRed(colour)) < 48 && qAbs(qGreen(pixel) - qGreen(colour)) < 48
           && qAbs(qBlue(pixel) - qBlue(colour)) < 48;
}

QByteArray written(const QTemporaryDir& folder, const QString& name, const QByteArray& bytes)
{
    QFile file(folder.filePath(name));
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return QByteArray();
    return QFile::encodeName(file.fileName());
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
    void pictureLimitsPassPhotosAndStopHostileFiles_data();
    void pictureLimitsPassPhotosAndStopHostileFiles();
    void svgReachesNothingOutside_data();
    void svgReachesNothingOutside();
    void photosOfEveryKindFitAThumbnail_data();
    void photosOfEveryKindFitAThumbnail();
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
    // 8192 x 8192 is within the pixel cap but past the worker's address space.
    QTest::newRow("JPEG 23000 x 23000 at its own size") << hostileMedia("picture-huge.jpg") << QSize() << QSize();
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
    // Decoded whole before it scales: past the picture worker's memory.
    QTest::newRow("GIF 8192 x 8192 in 35 bytes")
        << hostileMedia("declared-gif-huge.gif") << QSize(240, 240) << QSize();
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
    const QImage read = QBoundedImageReader::readFileName(path, QSize(32, 32));
    QCOMPARE(read.isNull() ? QSize() : read.size(), reads ? QSize(32, 24) : QSize());
    if (name.contains('\xff'))
        // Named back, so that the folder goes with the test.
        QVERIFY(::rename(path.constData(), files.path("regular.png").constData()) == 0);
    else
        QCOMPARE(QBoundedImageReader::read(QFile::decodeName(path)).isNull(), !reads);
    QVERIFY2(!files.fifoWaitedOn(), "a read waited on the FIFO");
}

// Each file is read in its own worker: a control passes the picture limits, a
// hostile file breaks one and is refused, and the next picture is read as
// before.
void TestBoundedImageReader::pictureLimitsPassPhotosAndStopHostileFiles_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QSize>("asked");
    QTest::addColumn<QSize>("expected"); // empty: refused

    const QByteArray photo = photo48();
    QTest::newRow("48-megapixel photo at its own size") << photo << QSize() << QSize(8064, 6048);
    QTest::newRow("48-megapixel photo for a thumbnail") << photo << QSize(240, 240) << QSize(240, 180);
    // 2.7 GB of coefficients, 19 s of CPU in the program.
    QTest::newRow("progressive JPEG declaring 30000 x 30000") << progressiveJpeg(30000) << QSize(240, 240)
                                                             << QSize();
    // 512 MB decoded, 5 s of CPU.
    QTest::newRow("16-bit PNG 8192 x 8192") << wideZeroPng(8192) << QSize(240, 240) << QSize();
    // 256 MB decoded in under a second of CPU: the address space stops it.
    QTest::newRow("35-byte GIF 8192 x 8192") << tinyWideGif(8192) << QSize() << QSize();
}

void TestBoundedImageReader::pictureLimitsPassPhotosAndStopHostileFiles()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QSize, asked);
    QFETCH(QSize, expected);
    QTemporaryDir folder;
    const QByteArray path = written(folder, "picture", bytes);
    QVERIFY(!path.isEmpty());
    const QImage picture = QBoundedImageReader::readFileName(path, asked);
    QCOMPARE(picture.isNull() ? QSize() : picture.size(), expected);
    QByteArray next = smallPng();
    QBuffer nextPng(&next);
    QCOMPARE(QBoundedImageReader::read(&nextPng).size(), QSize(64, 48));
}

// An SVG's image may name any file: the worker opens none, so a picture of
// the user's draws nothing and a FIFO waits for nothing.
void TestBoundedImageReader::svgReachesNothingOutside_data()
{
    QTest::addColumn<QString>("target");
    QTest::newRow("a local picture") << QStringLiteral("regular.png");
    QTest::newRow("a FIFO") << QStringLiteral("fifo.png");
}

void TestBoundedImageReader::svgReachesNothingOutside()
{
    QFETCH(QString, target);
    QImage red(64, 64, QImage::Format_RGB32);
    red.fill(Qt::red);
    SpecialFiles files(encoded(red, "PNG"), ".png");
    QVERIFY(files.made());
    files.releaseFifoLater("fifo.png");
    QTemporaryDir folder;
    const QByteArray svg = written(folder, "picture.svg", svgWithImage(files.path(target)));
    QVERIFY(!svg.isEmpty());
    const QImage picture = QBoundedImageReader::readFileName(svg);
    QVERIFY2(!files.fifoWaitedOn(), "a read waited on the FIFO");
    QCOMPARE(picture.size(), QSize(64, 64));
    QVERIFY(holdsColour(picture, qRgb(0, 255, 0)));
    QVERIFY(!holdsColour(picture, qRgb(255, 0, 0)));
}


// A phone's photos of every kind fitted into a thumbnail's box, turned as
// they show: WebP and AVIF through the worker's decoders as HEIC, a HEIC
// from its stored thumbnail, a JPEG turned by its EXIF orientation.
void TestBoundedImageReader::photosOfEveryKindFitAThumbnail_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("tool"); // the encoder that writes it from photo.png, or none
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QSize>("expected");
    QTest::addColumn<bool>("turned"); // its left half shown on top

    QTest::newRow("WebP") << "photo.webp" << "ffmpeg"
                          << QStringList{"-v", "error", "-i", "photo.png", "-c:v", "libwebp", "photo.webp"}
                          << QSize(200, 150) << false;
    QTest::newRow("AVIF") << "photo.avif" << "heif-enc"
                          << QStringList{"-A", "-q", "80", "-o", "photo.avif", "photo.png"} << QSize(200, 150)
                          << false;
    QTest::newRow("HEIC with a stored thumbnail")
        << "photo.heic" << "heif-enc" << QStringList{"-q", "80", "-t", "320", "-o", "photo.heic", "photo.png"}
        << QSize(200, 150) << false;
    QTest::newRow("JPEG turned by EXIF") << "photo.jpg" << QString() << QStringList() << QSize(150, 200) << true;
}

void TestBoundedImageReader::photosOfEveryKindFitAThumbnail()
{
    QFETCH(QString, name);
    QFETCH(QString, tool);
    QFETCH(QStringList, arguments);
    QFETCH(QSize, expected);
    QFETCH(bool, turned);
    QTemporaryDir folder;
    QVERIFY(halvedPhoto().save(folder.filePath("photo.png")));
    if (tool.isEmpty()) {
        QVERIFY(!written(folder, name, withExifOrientation6(encoded(halvedPhoto(), "JPEG"))).isEmpty());
    } else {
        QProcess encoder;
        encoder.setWorkingDirectory(folder.path());
        encoder.start(tool, arguments);
        QVERIFY2(encoder.waitForFinished(EventWait::kDeadlineMs) && encoder.exitCode() == 0, qPrintable(tool));
    }
    const QImage thumbnail = QBoundedImageReader::readOnce(folder.filePath(name), QSize(200, 200));
    QCOMPARE(thumbnail.size(), expected);
    // Orientation 6 shows the stored left side on top.
    const QPoint redPart = turned ? QPoint(expected.width() / 2, expected.height() / 4)
                                  : QPoint(expected.width() / 4, expected.height() / 2);
    const QPoint bluePart = turned ? QPoint(expected.width() / 2, expected.height() * 3 / 4)
                                   : QPoint(expected.width() * 3 / 4, expected.height() / 2);
    QVERIFY(nearly(thumbnail.pixel(redPart), qRgb(255, 0, 0)));
    QVERIFY(nearly(thumbnail.pixel(bluePart), qRgb(0, 0, 255)));
}

QTEST_GUILESS_MAIN(TestBoundedImageReader)
#include "tst_boundedimagereader.moc"
