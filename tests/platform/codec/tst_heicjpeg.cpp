// A HEIC photo written as a JPEG file by the media worker, as the export
// writes it: the picture as it shows, its colours as its file names them.

#include "HeifFixture.h"
#include "ravel_codec.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <unistd.h>

namespace {

const QColor kTop(200, 40, 40);
const QColor kBottom(40, 90, 210);

// The JPEG the worker writes of the HEIC file at path; null when it writes none.
QImage jpegOf(const QString& path)
{
    const int file = open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (file < 0)
        return QImage();
    const int jpeg = devcodec_image_jpeg(file, 64LL * 1024 * 1024);
    close(file);
    QFile written;
    if (jpeg < 0 || !written.open(jpeg, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
        return QImage();
    return QImage::fromData(written.readAll(), "JPG");
}

bool near(QRgb pixel, const QColor& colour)
{
    return qAbs(qRed(pixel) - colour.red()) <= 10 && qAbs(qGreen(pixel) - colour.green()) <= 10
        && qAbs(qBlue(pixel) - colour.blue()) <= 10;
}

QString named(QRgb pixel)
{
    return QStringLiteral("%1,%2,%3").arg(qRed(pixel)).arg(qGreen(pixel)).arg(qBlue(pixel));
}

} // namespace

class TestHeicJpeg : public QObject
{
    Q_OBJECT

private slots:
    void photoShowsAsItsFileSays_data();
    void photoShowsAsItsFileSays();
    void mainPictureIsWritten();
};

void TestHeicJpeg::photoShowsAsItsFileSays_data()
{
    QTest::addColumn<QSize>("stored");
    QTest::addColumn<int>("orientation");
    QTest::addColumn<bool>("bt709");
    QTest::addColumn<bool>("fullRange");
    QTest::addColumn<QSize>("shown");
    QTest::addColumn<QPoint>("top"); // where the stored top half shows
    QTest::addColumn<QPoint>("bottom");
    const bool bt601 = false;
    const bool bt709 = true;
    const QSize photo(128, 96);
    const QSize turned(96, 128);
    const int normal = heif_orientation_normal;
    QTest::newRow("BT.601, full range") << photo << normal << bt601 << true << photo << QPoint(64, 16)
                                        << QPoint(64, 80);
    QTest::newRow("BT.709, full range") << photo << normal << bt709 << true << photo << QPoint(64, 16)
                                        << QPoint(64, 80);
    QTest::newRow("BT.601, limited range") << photo << normal << bt601 << false << photo << QPoint(64, 16)
                                           << QPoint(64, 80);
    QTest::newRow("sides of part blocks") << QSize(122, 90) << normal << bt601 << true << QSize(122, 90)
                                          << QPoint(119, 4) << QPoint(119, 86);
    // libheif's encoder makes a photo of odd sides a grid of one tile.
    QTest::newRow("odd sides") << QSize(127, 95) << normal << bt601 << true << QSize(127, 95) << QPoint(124, 4)
                               << QPoint(124, 91);
    QTest::newRow("turned a quarter clockwise") << photo << int(heif_orientation_rotate_90_cw) << bt601 << true
                                                << turned << QPoint(80, 64) << QPoint(16, 64);
    QTest::newRow("turned a quarter anticlockwise") << photo << int(heif_orientation_rotate_270_cw) << bt601 << true
                                                    << turned << QPoint(16, 64) << QPoint(80, 64);
    QTest::newRow("upside down") << photo << int(heif_orientation_rotate_180) << bt601 << true << photo
                                 << QPoint(64, 80) << QPoint(64, 16);
    QTest::newRow("mirrored top to bottom") << photo << int(heif_orientation_flip_vertically) << bt601 << true
                                            << photo << QPoint(64, 80) << QPoint(64, 16);
}

void TestHeicJpeg::photoShowsAsItsFileSays()
{
    QFETCH(QSize, stored);
    QFETCH(int, orientation);
    QFETCH(bool, bt709);
    QFETCH(bool, fullRange);
    QFETCH(QSize, shown);
    QFETCH(QPoint, top);
    QFETCH(QPoint, bottom);
    QImage picture(stored, QImage::Format_RGB32);
    QPainter painter(&picture);
    painter.fillRect(0, 0, stored.width(), stored.height() / 2, kTop);
    painter.fillRect(0, stored.height() / 2, stored.width(), stored.height() - stored.height() / 2, kBottom);
    painter.end();
    QTemporaryDir work;
    const QString path = work.filePath("photo.heic");
    const bool written = writeHeicPhoto(path, picture, heif_orientation(orientation), bt709, fullRange);
    if (!written)
        QSKIP("libheif has no HEVC encoder here");
    const QImage jpeg = jpegOf(path);
    QCOMPARE(jpeg.size(), shown);
    QVERIFY2(near(jpeg.pixel(top), kTop), qPrintable(named(jpeg.pixel(top))));
    QVERIFY2(near(jpeg.pixel(bottom), kBottom), qPrintable(named(jpeg.pixel(bottom))));
}

// The picture the file names its main one, not its first.
void TestHeicJpeg::mainPictureIsWritten()
{
    QTemporaryDir work;
    const QString path = work.filePath("two.heic");
    if (!writeTwoPictureHeic(path, 0xC0))
        QSKIP("libheif has no HEVC encoder here");
    const QImage jpeg = jpegOf(path);
    QCOMPARE(jpeg.size(), QSize(64, 32));
    QVERIFY2(qAbs(qGray(jpeg.pixel(32, 16)) - 0xC0) <= 6, qPrintable(named(jpeg.pixel(32, 16))));
}

QTEST_GUILESS_MAIN(TestHeicJpeg)
#include "tst_heicjpeg.moc"
