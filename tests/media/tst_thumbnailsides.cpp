// A file whose prober claims sides no thumbnail can be fitted to (none:
// 0 x 0, or 1 x 2147483647, which fitting rounds to a width of 0) still
// gets its thumbnail the way every file does: asked at the thumbnail's size,
// under a thumbnail's limits, never decoded at the size the file claims under
// the whole picture's. The test worker's liar answers frames of the size
// asked and refuses one asked at the picture's own size.

#include "QStreamManager.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

class TestThumbnailSides : public QObject
{
    Q_OBJECT

private slots:
    void thumbnailIsAskedAtItsOwnSize_data();
    void thumbnailIsAskedAtItsOwnSize();
};

void TestThumbnailSides::thumbnailIsAskedAtItsOwnSize_data()
{
    QTest::addColumn<QByteArray>("lie");
    QTest::addColumn<QSize>("size");
    QTest::newRow("no sides") << QByteArray("no-sides") << QSize(240, 240);
    QTest::newRow("a side fitted to 0") << QByteArray("thin-sides") << QSize(1, 240);
}

void TestThumbnailSides::thumbnailIsAskedAtItsOwnSize()
{
    QFETCH(QByteArray, lie);
    QFETCH(QSize, size);
    QTemporaryDir folder;
    QFile file(folder.filePath("liar.png"));
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write("parlowe-lie:" + lie) > 0);
    file.close();
    bool late = false;
    const std::unique_ptr<QImage> picture(
        QStreamManager::getStreamImage(QFile::encodeName(file.fileName()).constData(), 240, 240, &late));
    QVERIFY(!late);
    QVERIFY(picture && !picture->isNull());
    QCOMPARE(picture->size(), size);
}

QTEST_GUILESS_MAIN(TestThumbnailSides)
#include "tst_thumbnailsides.moc"
