// Pictures from untrusted files read within the pixel bound: fitted into the
// size asked, decoded scaled where the format can, refused where it cannot.

#include "HostileMedia.h"
#include "QBoundedImageReader.h"

#include <QBuffer>
#include <QImage>
#include <QtTest>

class TestBoundedImageReader : public QObject
{
    Q_OBJECT

private slots:
    void picturesFitTheAskedSize_data();
    void picturesFitTheAskedSize();
    void hugePicturesAreScaledOrRefused_data();
    void hugePicturesAreScaledOrRefused();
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
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    QBuffer png;
    png.open(QIODevice::ReadWrite);
    QVERIFY(picture.save(&png, "PNG"));
    png.seek(0);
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

QTEST_GUILESS_MAIN(TestBoundedImageReader)
#include "tst_boundedimagereader.moc"
