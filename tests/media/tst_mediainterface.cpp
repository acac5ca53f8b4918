#include "QTKMediaInterface.h"
#include "ravel_codec.h"

#include <QImage>
#include <QtEndian>
#include <QtTest>

class TestMediaInterface : public QObject
{
    Q_OBJECT

private slots:
    void bmpStreamOfTwoPixels();
    void bmpStreamRowsAreBottomUp();
    void nullImageGivesNoStream();

private:
    static QByteArray readAll(void* stream);
};

QByteArray TestMediaInterface::readAll(void* stream)
{
    auto* codecStream = static_cast<devcodec_stream_t*>(stream);
    QByteArray bytes(static_cast<int>(devcodec_stream_size(codecStream)), '\0');
    const int64_t read = devcodec_stream_read(codecStream, bytes.data(), bytes.size());
    devcodec_stream_release(codecStream);
    return read == bytes.size() ? bytes : QByteArray();
}

void TestMediaInterface::bmpStreamOfTwoPixels()
{
    QImage image(2, 1, QImage::Format_ARGB32);
    image.setPixel(0, 0, 0x80112233);
    image.setPixel(1, 0, 0xFF445566);
    const QByteArray bmp = readAll(QTKMediaInterface::imageToBmpStream(&image));
    QCOMPARE(bmp.size(), 130);
    QCOMPARE(bmp.left(2), QByteArray("BM"));
    QCOMPARE(qFromLittleEndian<quint32>(bmp.constData() + 2), 130u);
    QCOMPARE(qFromLittleEndian<quint32>(bmp.constData() + 10), 122u);
    QCOMPARE(qFromLittleEndian<quint32>(bmp.constData() + 14), 108u);
    QCOMPARE(qFromLittleEndian<qint32>(bmp.constData() + 18), 2);
    QCOMPARE(qFromLittleEndian<qint32>(bmp.constData() + 22), 1);
    QCOMPARE(qFromLittleEndian<quint16>(bmp.constData() + 28), quint16(32));
    QCOMPARE(qFromLittleEndian<quint32>(bmp.constData() + 30), 3u);
    QCOMPARE(qFromLittleEndian<quint32>(bmp.constData() + 34), 8u);
    QCOMPARE(qFromLittleEndian<quint32>(bmp.constData() + 54), 0x00FF0000u);
    QCOMPARE(qFromLittleEndian<quint32>(bmp.constData() + 66), 0xFF000000u);
    QCOMPARE(bmp.mid(70, 4), QByteArray("Win "));
    const QByteArray row(reinterpret_cast<const char*>(image.constScanLine(0)), 8);
    QCOMPARE(bmp.right(8), row);
    QCOMPARE(bmp.mid(122), row);

    // Qt reads it back as the same picture.
    QImage back;
    QVERIFY(back.loadFromData(bmp, "BMP"));
    QCOMPARE(back.pixel(1, 0), 0xFF445566u);
}

void TestMediaInterface::bmpStreamRowsAreBottomUp()
{
    QImage image(1, 3, QImage::Format_ARGB32);
    const QRgb colours[] = {0xFF0000FF, 0xFF00FF00, 0xFFFF0000};
    for (int y = 0; y < 3; ++y)
        image.setPixel(0, y, colours[y]);
    const QByteArray bmp = readAll(QTKMediaInterface::imageToBmpStream(&image));
    QCOMPARE(bmp.size(), 122 + 12);
    for (int y = 0; y < 3; ++y)
        QCOMPARE(qFromLittleEndian<quint32>(bmp.constData() + 122 + 4 * (2 - y)), colours[y]);
}

void TestMediaInterface::nullImageGivesNoStream()
{
    QVERIFY(!QTKMediaInterface::imageToBmpStream(nullptr));
    const QImage empty;
    QVERIFY(!QTKMediaInterface::imageToBmpStream(&empty));
}

QTEST_GUILESS_MAIN(TestMediaInterface)
#include "tst_mediainterface.moc"
