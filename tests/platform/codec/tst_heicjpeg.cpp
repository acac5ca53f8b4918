// A HEIC photo written as a JPEG file by the media worker, as the export
// writes it: the picture as it shows, its colours as its file names them.

#include "HeifFixture.h"
#include "ravel_codec.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include <cmath>

#include <fcntl.h>
#include <unistd.h>

namespace {

const QColor kTop(200, 40, 40);
const QColor kBottom(40, 90, 210);

// The JPEG file the worker writes of the HEIC file at path; empty when it writes none.
QByteArray jpegFileOf(const QString& path)
{
    const int file = open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (file < 0)
        return QByteArray();
    const int jpeg = devcodec_image_jpeg(file, 64LL * 1024 * 1024);
    close(file);
    QFile written;
    if (jpeg < 0 || !written.open(jpeg, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
        return QByteArray();
    return written.readAll();
}

QImage jpegOf(const QString& path)
{
    return QImage::fromData(jpegFileOf(path), "JPG");
}

// True when the JPEG was written from the photo's planes: libjpeg's own JFIF
// header names no density, where Qt's writer (the way through RGB) names the
// picture's 72 dots an inch.
bool writtenFromPlanes(const QByteArray& jpeg)
{
    return jpeg.size() > 20 && jpeg.mid(6, 5) == QByteArray("JFIF", 5) && jpeg.at(13) == 0;
}

// ISO boxes as a HEIF file holds them.
QByteArray be(quint32 value, int bytes)
{
    QByteArray out;
    for (int shift = 8 * (bytes - 1); shift >= 0; shift -= 8)
        out.append(char(value >> shift & 0xFF));
    return out;
}

QByteArray box(const char* type, const QByteArray& body, int version = -1)
{
    const QByteArray head = version >= 0 ? be(quint32(version) << 24, 4) : QByteArray();
    return be(quint32(8 + head.size() + body.size()), 4) + type + head + body;
}

// The boxes within bytes, by type: the first of each.
QHash<QByteArray, QByteArray> boxesIn(const QByteArray& bytes)
{
    QHash<QByteArray, QByteArray> found;
    for (int at = 0; at + 8 <= bytes.size();) {
        const int size = int(qFromBigEndian<quint32>(bytes.constData() + at));
        if (size < 8 || at + size > bytes.size())
            break;
        const QByteArray type = bytes.mid(at + 4, 4);
        if (!found.contains(type))
            found.insert(type, bytes.mid(at + 8, size - 8));
        at += size;
    }
    return found;
}

// The boxes within bytes but those of type.
QByteArray withoutBoxes(const QByteArray& bytes, const QByteArray& type)
{
    QByteArray kept;
    for (int at = 0; at + 8 <= bytes.size();) {
        const int size = int(qFromBigEndian<quint32>(bytes.constData() + at));
        if (size < 8 || at + size > bytes.size())
            break;
        if (bytes.mid(at + 4, 4) != type)
            kept += bytes.mid(at, size);
        at += size;
    }
    return kept;
}

// An 'nclx' colour box: sRGB's primaries and transfer, the matrix and the range given.
QByteArray nclx(int matrix, bool fullRange)
{
    return box("colr", QByteArray("nclx") + be(1, 2) + be(13, 2) + be(quint32(matrix), 2) + char(fullRange ? 0x80 : 0));
}

// A clean aperture box keeping the middle width x height of a picture.
QByteArray clap(int width, int height)
{
    QByteArray body;
    for (const int value : {width, 1, height, 1, 0, 1, 0, 1})
        body += be(quint32(value), 4);
    return box("clap", body);
}

int boxCount(const QByteArray& bytes)
{
    int count = 0;
    for (int at = 0, size = 0; at + 8 <= bytes.size() && size >= 0; ++count, at += qMax(size, 8))
        size = int(qFromBigEndian<quint32>(bytes.constData() + at));
    return count;
}

// One picture coded by libheif's encoder: its properties' boxes and its coded bytes.
struct CodedTile
{
    QByteArray properties;
    QByteArray data;
};

// The picture coded as a tile is, in a HEIC photo of its own: 4:2:0 (or 4:4:4)
// YCbCr of BT.601's matrix or BT.709's over the full range (or the limited
// one), named so in its stream and in a colour box.
bool codeTile(const QImage& picture, bool bt709, bool chroma444, CodedTile* tile, bool fullRange = true)
{
    QTemporaryDir work;
    const QString path = work.filePath("tile.heic");
    QFile file(path);
    if (!writeHeicPhoto(path, picture, heif_orientation_normal, bt709, fullRange, chroma444)
        || !file.open(QIODevice::ReadOnly))
        return false;
    // One picture's file: its properties in 'ipco', its bytes alone in 'mdat'.
    const QHash<QByteArray, QByteArray> top = boxesIn(file.readAll());
    tile->properties = boxesIn(boxesIn(top.value("meta").mid(4)).value("iprp")).value("ipco");
    tile->data = top.value("mdat");
    return !tile->properties.isEmpty() && !tile->data.isEmpty();
}

// A grid as a phone's camera writes it: rows x columns tiles, each an item
// of one of the coded kinds (tileKinds, row by row), its output width x
// height, with the properties given (its turns, its colours), its descriptor
// in 'idat' or among the tiles' bytes. references names the tiles in the grid
// (all of them where empty).
QByteArray gridFile(const QVector<CodedTile>& kinds, const QVector<int>& tileKinds, int rows, int columns, int width,
                    int height, const QByteArray& gridProperties, bool inIdat, QVector<int> references = {})
{
    const int tiles = tileKinds.size();
    const int gridId = tiles + 1;
    if (references.isEmpty()) {
        for (int i = 1; i <= tiles; ++i)
            references << i;
    }
    QByteArray ipco;
    QVector<QByteArray> associations;
    int properties = 0;
    for (const CodedTile& kind : kinds) {
        QByteArray indices;
        for (int i = 0; i < boxCount(kind.properties); ++i)
            indices.append(char(++properties));
        associations << indices;
        ipco += kind.properties;
    }
    ipco += box("ispe", be(quint32(width), 4) + be(quint32(height), 4), 0);
    QByteArray gridIndices(1, char(++properties));
    for (int i = 0; i < boxCount(gridProperties); ++i)
        gridIndices.append(char(++properties));
    ipco += gridProperties;
    QByteArray ipma = be(quint32(tiles + 1), 4);
    QByteArray infe;
    for (int i = 0; i < tiles; ++i) {
        const QByteArray& indices = associations.at(tileKinds.at(i));
        ipma += be(quint32(i + 1), 2) + char(indices.size()) + indices;
        infe += box("infe", be(quint32(i + 1), 2) + be(0, 2) + "hvc1" + QByteArray(1, 0), 2);
    }
    ipma += be(quint32(gridId), 2) + char(gridIndices.size()) + gridIndices;
    infe += box("infe", be(quint32(gridId), 2) + be(0, 2) + "grid" + QByteArray(1, 0), 2);
    QByteArray dimg = be(quint32(gridId), 2) + be(quint32(references.size()), 2);
    for (const int reference : references)
        dimg += be(quint32(reference), 2);
    const QByteArray descriptor
        = QByteArray(2, 0) + char(rows - 1) + char(columns - 1) + be(quint32(width), 2) + be(quint32(height), 2);
    QByteArray mdat;
    QVector<int> kindAt;
    for (const CodedTile& kind : kinds) {
        kindAt << mdat.size();
        mdat += kind.data;
    }
    const int descriptorAt = inIdat ? 0 : mdat.size();
    if (!inIdat)
        mdat += descriptor;
    const QByteArray ftyp = box("ftyp", QByteArray("heic") + be(0, 4) + "mif1heic");
    const auto meta = [&](int mdatBody) {
        // Version 1: each item's construction method after its id, 1 for 'idat'.
        QByteArray iloc = QByteArray("\x44\x00", 2) + be(quint32(tiles + 1), 2);
        for (int i = 0; i < tiles; ++i)
            iloc += be(quint32(i + 1), 2) + be(0, 2) + be(0, 2) + be(1, 2)
                + be(quint32(mdatBody + kindAt.at(tileKinds.at(i))), 4)
                + be(quint32(kinds.at(tileKinds.at(i)).data.size()), 4);
        iloc += be(quint32(gridId), 2) + be(inIdat ? 1 : 0, 2) + be(0, 2) + be(1, 2)
            + be(quint32(inIdat ? 0 : mdatBody + descriptorAt), 4) + be(quint32(descriptor.size()), 4);
        const QByteArray hdlr = be(0, 4) + "pict" + QByteArray(13, 0);
        return box("meta",
                   box("hdlr", hdlr, 0) + box("pitm", be(quint32(gridId), 2), 0) + box("iloc", iloc, 1)
                       + box("iinf", be(quint32(tiles + 1), 2) + infe, 0) + box("iref", box("dimg", dimg), 0)
                       + box("iprp", box("ipco", ipco) + box("ipma", ipma, 0))
                       + (inIdat ? box("idat", descriptor) : QByteArray()),
                   0);
    };
    const int mdatBody = ftyp.size() + meta(0).size() + 8;
    return ftyp + meta(mdatBody) + box("mdat", mdat);
}

// The peak signal-to-noise ratio of b against a over their red, green and blue, in dB.
double psnr(const QImage& a, const QImage& b)
{
    double squares = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            for (const int d : {qRed(p) - qRed(q), qGreen(p) - qGreen(q), qBlue(p) - qBlue(q)})
                squares += double(d) * d;
        }
    }
    const double mean = squares / (3.0 * a.width() * a.height());
    return mean > 0 ? 10 * std::log10(255.0 * 255.0 / mean) : 99;
}

// bytes with their (first) 'ispe' box saying the sides given.
QByteArray claimingSides(QByteArray bytes, const QSize& sides)
{
    const int at = bytes.indexOf("ispe") - 4;
    if (at >= 0)
        bytes.replace(at, 20, box("ispe", be(quint32(sides.width()), 4) + be(quint32(sides.height()), 4), 0));
    return bytes;
}

// A scene whose every part differs from the others: colours by place, and waves.
QImage scene(int width, int height, int seed)
{
    QImage picture(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const int wave = qRound(80 * std::sin(x / 9.0 + y / 13.0 + seed));
            picture.setPixel(x, y, qRgb(30 + x * 180 / width, 40 + y * 170 / height, 128 + wave));
        }
    }
    return picture;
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
    void lastChromaSampleOfAnOddSideIsItsOwn_data();
    void lastChromaSampleOfAnOddSideIsItsOwn();
    void photoOfAnotherSizeThanItsFileSaysGoesTheLongWay_data();
    void photoOfAnotherSizeThanItsFileSaysGoesTheLongWay();
    void photoOfStreamColoursIsWrittenAsLibheifShowsIt_data();
    void photoOfStreamColoursIsWrittenAsLibheifShowsIt();
    void gridIsWrittenAsTheLongWayWould_data();
    void gridIsWrittenAsTheLongWayWould();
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

// A photo whose colours only its stream names: libheif converts it with them.
void TestHeicJpeg::lastChromaSampleOfAnOddSideIsItsOwn_data()
{
    QTest::addColumn<QSize>("stored");
    QTest::newRow("odd width, its last column") << QSize(127, 96);
    QTest::newRow("odd height, its last row") << QSize(128, 95);
}

// On an odd side the last column (or row) of a 4:2:0 photo has a chroma
// sample of its own: painted apart, it keeps its colour as libheif shows it,
// never taking its neighbour's.
void TestHeicJpeg::lastChromaSampleOfAnOddSideIsItsOwn()
{
    QFETCH(QSize, stored);
    const bool column = stored.width() % 2 != 0;
    QImage picture(stored, QImage::Format_RGB32);
    picture.fill(kTop);
    QPainter painter(&picture);
    painter.fillRect(column ? QRect(stored.width() - 1, 0, 1, stored.height()) : QRect(0, stored.height() - 1, stored.width(), 1),
                     kBottom);
    painter.end();
    QTemporaryDir work;
    const QString path = work.filePath("photo.heic");
    if (!writeHeicPhoto(path, picture, heif_orientation_normal, false, true))
        QSKIP("libheif has no HEVC encoder here");
    const QByteArray written = jpegFileOf(path);
    const QImage jpeg = QImage::fromData(written, "JPG");
    const QImage expected = wholeHeif(QFile::encodeName(path));
    QVERIFY(writtenFromPlanes(written));
    QCOMPARE(jpeg.size(), expected.size());
    const int along = column ? stored.height() : stored.width();
    int worst = 0;
    for (int i = 0; i < along; ++i) {
        const QPoint at = column ? QPoint(stored.width() - 1, i) : QPoint(i, stored.height() - 1);
        const QRgb a = jpeg.pixel(at);
        const QRgb b = expected.pixel(at);
        worst = qMax(worst, qMax(qAbs(qRed(a) - qRed(b)), qMax(qAbs(qGreen(a) - qGreen(b)), qAbs(qBlue(a) - qBlue(b)))));
    }
    // JPEG's blocks blur a lone sample by some 40 levels; its neighbour's colour is 170 away.
    QVERIFY2(worst <= 64, qPrintable(QString::number(worst)));
}

void TestHeicJpeg::photoOfAnotherSizeThanItsFileSaysGoesTheLongWay_data()
{
    QTest::addColumn<QSize>("claimed"); // by its 'ispe', over a picture coded 128 x 96
    QTest::newRow("claimed smaller") << QSize(120, 90);
    QTest::newRow("claimed larger") << QSize(136, 104);
}

// A photo whose coded picture is of another size than its file says: never
// its planes as they are, but the long way's picture, of the size the file says.
void TestHeicJpeg::photoOfAnotherSizeThanItsFileSaysGoesTheLongWay()
{
    QFETCH(QSize, claimed);
    QTemporaryDir work;
    const QString path = work.filePath("photo.heic");
    if (!writeHeicPhoto(path, scene(128, 96, 5), heif_orientation_normal, false, true))
        QSKIP("libheif has no HEVC encoder here");
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    const QByteArray bytes = claimingSides(file.readAll(), claimed);
    QVERIFY(file.seek(0) && file.write(bytes) == bytes.size());
    file.close();
    const QByteArray written = jpegFileOf(path);
    QVERIFY(!writtenFromPlanes(written));
    QCOMPARE(QImage::fromData(written, "JPG").size(), claimed);
}

void TestHeicJpeg::photoOfStreamColoursIsWrittenAsLibheifShowsIt_data()
{
    QTest::addColumn<bool>("bt709");
    QTest::addColumn<bool>("fullRange");
    QTest::addColumn<bool>("fromPlanes");
    QTest::newRow("BT.601, full range") << false << true << true;
    QTest::newRow("BT.709, limited range") << true << false << false;
    QTest::newRow("BT.601, limited range") << false << false << false;
    QTest::newRow("BT.709, full range") << true << true << false;
}

void TestHeicJpeg::photoOfStreamColoursIsWrittenAsLibheifShowsIt()
{
    QFETCH(bool, bt709);
    QFETCH(bool, fullRange);
    QFETCH(bool, fromPlanes);
    QTemporaryDir work;
    const QString path = work.filePath("photo.heic");
    if (!writeHeicPhoto(path, scene(128, 96, 3), heif_orientation_normal, bt709, fullRange, false, true))
        QSKIP("libheif has no HEVC encoder here");
    const QByteArray written = jpegFileOf(path);
    const QImage jpeg = QImage::fromData(written, "JPG");
    const QImage expected = wholeHeif(QFile::encodeName(path));
    QCOMPARE(writtenFromPlanes(written), fromPlanes);
    QCOMPARE(jpeg.size(), expected.size());
    const double ratio = psnr(expected, jpeg);
    QVERIFY2(ratio >= 36, qPrintable(QString::number(ratio)));
}

enum GridKind {
    PhoneGrid,
    TileOfAnotherSize,      // one tile's 'ispe' and coding both another size
    TileBiggerThanClaimed,  // one tile coded larger than its 'ispe' says
    TileOfOtherChroma,      // one tile 4:4:4
    TileOfOtherColours,     // one tile named BT.709
    TilesMissing,           // the grid names fewer tiles than its rows and columns
    MoreTilesThanTheLimit,  // 17 x 16 tiles of one coded picture
    BeyondItsTiles,         // an output of 20,000 pixels across over two tiles
    ColumnPastTheOutput,    // the last column of tiles wholly past the output
    TileOfStreamColours,    // one tile BT.601 over the full range, named in its stream only
    TileOfOtherStreamColours, // one tile BT.709 over the limited range, named in its stream only
    GridColourOverTheirs,   // the same tile, the grid named BT.601 over the full range
    TileTurned,             // one tile turned of its own
    TileMirrored,           // one tile mirrored of its own
    TileCropped,            // one tile cropped of its own
    TilesOfOddSides,        // every tile's 'ispe' 63 x 63 over its coding's 64 x 64
};

// Refused: by the program; RefusedAsLibheif: by libheif too.
enum Outcome { FromPlanes, TheLongWay, Refused, RefusedAsLibheif };

void TestHeicJpeg::gridIsWrittenAsTheLongWayWould_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("columns");
    QTest::addColumn<QSize>("output");
    QTest::addColumn<QByteArray>("transforms"); // the grid's
    QTest::addColumn<bool>("inIdat");
    QTest::addColumn<int>("outcome");
    const int planes = FromPlanes;
    const int longWay = TheLongWay;
    const int refused = Refused;
    const int refusedAsLibheif = RefusedAsLibheif;
    // Quarter turns counter-clockwise.
    const auto turns = [](int irot) { return irot ? box("irot", QByteArray(1, char(irot))) : QByteArray(); };
    const QByteArray mirror = box("imir", QByteArray(1, 0));
    const bool idat = true;
    const bool mdat = false;
    // Tiles of 64 x 64: the last column and row cropped, as a 4032 x 3024 photo's of 512 x 512 are.
    QTest::newRow("phone's grid, cropped") << int(PhoneGrid) << 2 << 3 << QSize(170, 100) << turns(0) << mdat << planes;
    QTest::newRow("phone's grid, turned a quarter anticlockwise")
        << int(PhoneGrid) << 2 << 3 << QSize(170, 100) << turns(1) << mdat << planes;
    QTest::newRow("phone's grid, its descriptor in 'idat'")
        << int(PhoneGrid) << 2 << 3 << QSize(170, 100) << turns(3) << idat << planes;
    QTest::newRow("phone's grid, upside down")
        << int(PhoneGrid) << 3 << 2 << QSize(120, 150) << turns(2) << mdat << planes;
    QTest::newRow("phone's grid, turned a quarter clockwise")
        << int(PhoneGrid) << 2 << 2 << QSize(128, 128) << turns(3) << mdat << planes;
    QTest::newRow("odd sides") << int(PhoneGrid) << 2 << 2 << QSize(125, 99) << turns(0) << mdat << planes;
    QTest::newRow("odd sides, turned") << int(PhoneGrid) << 2 << 2 << QSize(125, 99) << turns(1) << mdat << longWay;
    QTest::newRow("tiles of odd sides")
        << int(TilesOfOddSides) << 2 << 2 << QSize(120, 120) << turns(0) << mdat << longWay;
    QTest::newRow("a tile of another size")
        << int(TileOfAnotherSize) << 2 << 2 << QSize(120, 120) << turns(0) << mdat << longWay;
    QTest::newRow("a tile bigger than claimed")
        << int(TileBiggerThanClaimed) << 2 << 2 << QSize(120, 120) << turns(0) << mdat << refused;
    QTest::newRow("a tile of 4:4:4")
        << int(TileOfOtherChroma) << 2 << 2 << QSize(120, 120) << turns(0) << mdat << longWay;
    QTest::newRow("a tile of BT.709")
        << int(TileOfOtherColours) << 2 << 2 << QSize(120, 120) << turns(0) << mdat << longWay;
    QTest::newRow("tiles missing") << int(TilesMissing) << 2 << 2 << QSize(120, 120) << turns(0) << mdat << refused;
    QTest::newRow("more tiles than the limit")
        << int(MoreTilesThanTheLimit) << 17 << 16 << QSize(16 * 64, 17 * 64) << turns(0) << mdat << refused;
    QTest::newRow("wider than its tiles")
        << int(BeyondItsTiles) << 1 << 2 << QSize(20000, 64) << turns(0) << mdat << refused;
    QTest::newRow("a column of tiles past the output")
        << int(ColumnPastTheOutput) << 2 << 2 << QSize(60, 120) << turns(0) << mdat << longWay;
    // libheif converts a tile with its own colour box, else with the colours
    // its stream names, whatever the grid's box says.
    QTest::newRow("a tile of JFIF's colours named in its stream only")
        << int(TileOfStreamColours) << 2 << 2 << QSize(120, 120) << turns(0) << mdat << planes;
    QTest::newRow("a tile of BT.709, limited range, named in its stream only")
        << int(TileOfOtherStreamColours) << 2 << 2 << QSize(120, 120) << turns(0) << mdat << longWay;
    QTest::newRow("the grid naming BT.601, full range, over a tile's stream of BT.709")
        << int(GridColourOverTheirs) << 2 << 2 << QSize(120, 120) << turns(0) << mdat << longWay;
    QTest::newRow("a tile turned of its own") << int(TileTurned) << 2 << 2 << QSize(120, 120) << turns(0) << mdat
                                              << longWay;
    QTest::newRow("a tile mirrored of its own") << int(TileMirrored) << 2 << 2 << QSize(120, 120) << turns(0)
                                                << mdat << longWay;
    QTest::newRow("a tile cropped of its own") << int(TileCropped) << 2 << 2 << QSize(120, 120) << turns(0) << mdat
                                               << longWay;
    QTest::newRow("phone's grid, turned and mirrored")
        << int(PhoneGrid) << 2 << 3 << QSize(170, 100) << turns(1) + mirror << mdat << planes;
    QTest::newRow("phone's grid, turned twice")
        << int(PhoneGrid) << 2 << 3 << QSize(170, 100) << turns(1) + turns(1) << mdat << refusedAsLibheif;
    QTest::newRow("phone's grid, mirrored twice") << int(PhoneGrid) << 2 << 3 << QSize(170, 100)
                                                  << mirror + box("imir", QByteArray(1, 1)) << mdat
                                                  << refusedAsLibheif;
    QTest::newRow("phone's grid, cropped twice")
        << int(PhoneGrid) << 2 << 3 << QSize(170, 100) << clap(160, 90) + clap(150, 80) << mdat << refusedAsLibheif;
}

// A grid of the tiles' own planes comes out from them as libheif's picture of
// it; any other grid goes the long way, or is refused, never written wrong.
void TestHeicJpeg::gridIsWrittenAsTheLongWayWould()
{
    QFETCH(int, kind);
    QFETCH(int, rows);
    QFETCH(int, columns);
    QFETCH(QSize, output);
    QFETCH(QByteArray, transforms);
    QFETCH(bool, inIdat);
    QFETCH(int, outcome);
    const int side = 64;
    const int count = rows * columns;
    const bool shared = kind == MoreTilesThanTheLimit;
    const QImage whole = scene(columns * side, rows * side, kind);
    QVector<CodedTile> kinds;
    QVector<int> tileKinds;
    for (int i = 0; i < count; ++i) {
        const bool odd = i == count - 1 && kind != PhoneGrid;
        QImage picture = whole.copy(i % columns * side, i / columns * side, side, side);
        CodedTile tile;
        if (odd && kind == TileOfAnotherSize)
            picture = picture.copy(0, 0, side / 2, side / 2);
        if (odd && kind == TileBiggerThanClaimed)
            picture = scene(side * 2, side * 2, 7);
        if (shared && i > 0) {
            tileKinds << 0;
            continue;
        }
        const bool streamColours
            = kind == TileOfStreamColours || kind == TileOfOtherStreamColours || kind == GridColourOverTheirs;
        const bool bt709 = kind == TileOfOtherColours || (streamColours && kind != TileOfStreamColours);
        if (!codeTile(picture, odd && bt709, odd && kind == TileOfOtherChroma, &tile, !(odd && bt709 && streamColours)))
            QSKIP("libheif has no HEVC encoder here");
        if (odd && streamColours)
            tile.properties = withoutBoxes(tile.properties, "colr");
        if (odd && kind == TileTurned)
            tile.properties += box("irot", QByteArray(1, 1));
        if (odd && kind == TileMirrored)
            tile.properties += box("imir", QByteArray(1, 1));
        if (odd && kind == TileCropped)
            tile.properties += clap(48, 40);
        if (kind == TilesOfOddSides)
            tile.properties = claimingSides(tile.properties, QSize(side - 1, side - 1));
        if (odd && kind == TileBiggerThanClaimed) {
            CodedTile claimed;
            QVERIFY(codeTile(picture.copy(0, 0, side, side), false, false, &claimed));
            tile.properties.replace(tile.properties.indexOf("ispe") - 4, 20,
                                    claimed.properties.mid(claimed.properties.indexOf("ispe") - 4, 20));
        }
        tileKinds << kinds.size();
        kinds << tile;
    }
    QVector<int> references;
    for (int i = 1; kind == TilesMissing && i < count; ++i)
        references << i;
    QTemporaryDir work;
    const QString path = work.filePath("grid.heic");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    const QByteArray gridColour = kind == GridColourOverTheirs ? nclx(6, true) : QByteArray();
    file.write(
        gridFile(kinds, tileKinds, rows, columns, output.width(), output.height(), transforms + gridColour, inIdat,
                 references));
    file.close();

    const QByteArray written = jpegFileOf(path);
    const QImage jpeg = QImage::fromData(written, "JPG");
    const QImage expected = wholeHeif(QFile::encodeName(path));
    QCOMPARE(writtenFromPlanes(written), outcome == FromPlanes);
    QCOMPARE(written.isEmpty(), outcome == Refused || outcome == RefusedAsLibheif);
    if (outcome == RefusedAsLibheif)
        QVERIFY(expected.isNull());
    if (outcome == Refused || outcome == RefusedAsLibheif)
        return;
    QCOMPARE(jpeg.size(), expected.size());
    const double ratio = psnr(expected, jpeg);
    QVERIFY2(ratio >= 36, qPrintable(QString::number(ratio)));
}

QTEST_GUILESS_MAIN(TestHeicJpeg)
#include "tst_heicjpeg.moc"
