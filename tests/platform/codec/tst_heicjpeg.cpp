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
    QTest::addColumn<int>("matrix");
    QTest::addColumn<bool>("fullRange");
    QTest::addColumn<QSize>("shown");
    QTest::addColumn<QPoint>("top"); // where the stored top half shows
    QTest::addColumn<QPoint>("bottom");
    const int bt601 = heif_matrix_coefficients_ITU_R_BT_601_6;
    const int bt709 = heif_matrix_coefficients_ITU_R_BT_709_5;
    QTest::newRow("BT.601, full range") << QSize(64, 48) << int(heif_orientation_normal) << bt601 << true
                                        << QSize(64, 48) << QPoint(32, 8) << QPoint(32, 40);
    QTest::newRow("BT.709, full range") << QSize(64, 48) << int(heif_orientation_normal) << bt709 << true
                                        << QSize(64, 48) << QPoint(32, 8) << QPoint(32, 40);
    QTest::newRow("BT.601, limited range") << QSize(64, 48) << int(heif_orientation_normal) << bt601 << false
                                           << QSize(64, 48) << QPoint(32, 8) << QPoint(32, 40);
    QTest::newRow("odd sides") << QSize(61, 45) << int(heif_orientation_normal) << bt601 << true << QSize(61, 45)
                               << QPoint(58, 4) << QPoint(58, 41);
    QTest::newRow("turned a quarter clockwise") << QSize(64, 48) << int(heif_orientation_rotate_90_cw) << bt601
                                                << true << QSize(48, 64) << QPoint(40, 32) << QPoint(8, 32);
    QTest::newRow("turned a quarter anticlockwise") << QSize(64, 48) << int(heif_orientation_rotate_270_cw)
                                                    << bt601 << true << QSize(48, 64) << QPoint(8, 32)
                                                    << QPoint(40, 32);
    QTest::newRow("upside down") << QSize(64, 48) << int(heif_orientation_rotate_180) << bt601 << true
                                 << QSize(64, 48) << QPoint(32, 40) << QPoint(32, 8);
    QTest::newRow("mirrored top to bottom") << QSize(64, 48) << int(heif_orientation_flip_vertically) << bt601
                                            << true << QSize(64, 48) << QPoint(32, 40) << QPoint(32, 8);
}

void TestHeicJpeg::photoShowsAsItsFileSays()
{
    QFETCH(QSize, stored);
    QFETCH(int, orientation);
    QFETCH(int, matrix);
    QFETCH(bool, fullRange);
    QFETCH(QSize, shown);
    QFETCH(QPoint, top);
    QFETCH(QPoint, bottom);
    QImage picture(stored, QImage::Format_RGB32);
    QPainter painter(&picture);
    painter.fillRect(0, 0, stored.width(), stored.height() / 2, kTop);
    painter.fillRect(0, stored.height() / 2, stored.width(), stored.height() - stored.height() / 2, kBottom);
    painter.end();
    heif_color_profile_nclx* nclx = heif_nclx_color_profile_alloc();
    nclx->color_primaries = heif_color_primaries_ITU_R_BT_709_5;
    nclx->transfer_characteristics = heif_transfer_characteristic_IEC_61966_2_1;
    nclx->matrix_coefficients = heif_matrix_coefficients(matrix);
    nclx->full_range_flag = fullRange;
    QTemporaryDir work;
    const QString path = work.filePath("photo.heic");
    const bool written = writeHeicPhoto(path, picture, heif_orientation(orientation), nclx);
    heif_nclx_color_profile_free(nclx);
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
