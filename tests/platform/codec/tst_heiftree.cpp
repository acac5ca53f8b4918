// The walk through a HEIF picture's derivation before anything is decoded:
// what each decode costs, by every parameter set that codes its size.

#include "HeifTree.h"
#include "HostileMedia.h"
#include "ReadStream.h"

#include <libheif/heif.h>

#include <QtTest>

namespace {

// The file's main picture, as libheif names it; 0 where it reads none.
uint32_t primaryItem(const QByteArray& path)
{
    heif_context* context = heif_context_alloc();
    heif_item_id item = 0;
    if (heif_context_read_from_file(context, path.constData(), nullptr).code != heif_error_Ok
        || heif_context_get_primary_image_ID(context, &item).code != heif_error_Ok)
        item = 0;
    heif_context_free(context);
    return item;
}

} // namespace

class TestHeifTree : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { REQUIRE_HOSTILE_MEDIA(); }
    void decodesAreBoundedByEveryParameterSet_data();
    void decodesAreBoundedByEveryParameterSet();
};

void TestHeifTree::decodesAreBoundedByEveryParameterSet_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("decodable");
    QTest::newRow("a phone's grid") << hostileMedia("controls/grid-plain.heic") << true;
    QTest::newRow("a phone's 48-megapixel photo") << hostileMedia("controls/photo-48mp-no-thumbnail.heic") << true;
    QTest::newRow("tiles coding 8192 x 8192 by parameter sets in their data")
        << hostileMedia("declared-heif-sps-in-data.heic") << false;
    // The sizes lie in the set's first bytes, however long it is.
    QTest::newRow("tiles coding 1024 x 1024 by an SPS of 5,000 bytes in their data")
        << hostileMedia("declared-heif-sps-long-in-data.heic") << false;
}

void TestHeifTree::decodesAreBoundedByEveryParameterSet()
{
    QFETCH(QByteArray, file);
    QFETCH(bool, decodable);
    const uint32_t item = primaryItem(file);
    QVERIFY(item != 0);
    const ravel::StreamPtr stream = ravel::holdStream(ravel::ReadStream::openFile(file.toStdString()));
    QVERIFY(stream);
    QCOMPARE(ravel::heifDerivationDecodable(stream.get(), item), decodable);
}

QTEST_GUILESS_MAIN(TestHeifTree)
#include "tst_heiftree.moc"
