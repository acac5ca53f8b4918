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

// The JPEG file the worker writes of the HEIC file at path, of at most
// maxPixels; empty when it writes none.
QByteArray jpegFileOf(const QString& path, qint64 maxPixels = 64LL * 1024 * 1024)
{
    const int file = open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (file < 0)
        return QByteArray();
    const int jpeg = devcodec_image_jpeg(file, maxPixels);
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
    void photoOfStreamColoursIsWrittenAsLibheifShowsIt_data();
    void photoOfStreamColoursIsWrittenAsLibheifShowsIt();
    void gridIsWrittenAsTheLongWayWould_data();
    void gridIsWrittenAsTheLongWayWould();
    void photoOfAnotherSizeThanItsFileSaysIsWrittenAsLibheifShowsIt_data();
    void photoOfAnotherSizeThanItsFileSaysIsWrittenAsLibheifShowsIt();
    void thumbnailShowsThePictureAsCoded_data();
    void thumbnailShowsThePictureAsCoded();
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
    QTest::newRow("a tile of another size")
        << int(TileOfAnotherSize) << 2 << 2 << QSize(120, 120) << turns(0) << mdat << longWay;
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

void TestHeicJpeg::photoOfAnotherSizeThanItsFileSaysIsWrittenAsLibheifShowsIt_data()
{
    // libheif's encoder codes no picture under 64 x 64 but in a grid: the tiles here are of 128.
    QTest::addColumn<int>("rows"); // 0 for a picture coded 128 x 96, else a grid of tiles coded 128 x 128
    QTest::addColumn<int>("columns");
    QTest::addColumn<QSize>("output"); // the grid's descriptor's
    QTest::addColumn<QSize>("claimed"); // by the photo's 'ispe'; empty: its output
    QTest::addColumn<QSize>("tilesClaimed"); // by every tile's 'ispe'
    QTest::addColumn<int>("lyingTile"); // the tile coded at another size than it claims, or -1
    QTest::addColumn<QSize>("lyingCoded");
    QTest::addColumn<bool>("turned"); // a quarter, by the photo's 'irot'
    QTest::addColumn<qint64>("maxPixels");
    QTest::addColumn<int>("outcome");
    const int planes = FromPlanes;
    const int longWay = TheLongWay;
    const int refused = Refused;
    const QSize tile(128, 128);
    const QSize square(240, 240); // the last column and row of tiles showing 112
    const QSize odd(239, 239);
    const qint64 any = 64LL * 1024 * 1024;
    // libheif shows a picture at the size its stream codes, whatever its
    // 'ispe' says; the planes route takes only a photo of the size its file
    // says, the long way writes libheif's.
    QTest::newRow("a picture claimed smaller") << 0 << 0 << QSize() << QSize(120, 90) << QSize() << -1 << QSize()
                                               << false << any << longWay;
    QTest::newRow("a picture claimed larger") << 0 << 0 << QSize() << QSize(136, 104) << QSize() << -1 << QSize()
                                              << false << any << longWay;
    QTest::newRow("a picture claimed larger, turned") << 0 << 0 << QSize() << QSize(136, 104) << QSize() << -1
                                                      << QSize() << true << any << longWay;
    QTest::newRow("a picture claimed within the pixels asked, coded past them")
        << 0 << 0 << QSize() << QSize(64, 48) << QSize() << -1 << QSize() << false << qint64(8000) << refused;
    // A grid is its descriptor's size, whatever its 'ispe' says.
    QTest::newRow("a grid claimed smaller than its output")
        << 2 << 2 << square << QSize(220, 220) << tile << -1 << QSize() << false << any << longWay;
    QTest::newRow("a grid claimed larger than its output")
        << 2 << 2 << square << QSize(260, 260) << tile << -1 << QSize() << false << any << longWay;
    QTest::newRow("a grid claimed otherwise, turned")
        << 2 << 2 << QSize(240, 200) << QSize(180, 180) << tile << -1 << QSize() << true << any << longWay;
    // libheif places each tile by the 'ispe' sides before it and pastes its
    // whole picture there, clipped to the output: a tile covering its place
    // exactly shows so; one falling short leaves pixels no tile sets, one
    // reaching on lies under its neighbour as its threads happen to finish.
    QTest::newRow("the last tile coded larger than it claims")
        << 2 << 2 << square << QSize() << tile << 3 << QSize(256, 256) << false << any << planes;
    QTest::newRow("the last tile coded smaller than it claims, covering what shows")
        << 2 << 2 << square << QSize() << tile << 3 << QSize(120, 120) << false << any << planes;
    QTest::newRow("the last tile coded short of what shows")
        << 2 << 2 << square << QSize() << tile << 3 << QSize(96, 96) << false << any << refused;
    QTest::newRow("the first tile coded larger than it claims")
        << 2 << 2 << square << QSize() << tile << 0 << QSize(160, 160) << false << any << refused;
    QTest::newRow("the first tile coded smaller than it claims")
        << 2 << 2 << square << QSize() << tile << 0 << QSize(120, 120) << false << any << refused;
    QTest::newRow("tiles claimed of odd sides")
        << 2 << 2 << square << QSize() << QSize(127, 127) << -1 << QSize() << false << any << refused;
    QTest::newRow("tiles claimed larger than coded")
        << 2 << 2 << square << QSize() << QSize(136, 136) << -1 << QSize() << false << any << refused;
    // The planes route keeps to tiles of even sides, whose chroma starts on the picture's.
    QTest::newRow("one column of tiles claimed of odd sides")
        << 2 << 1 << QSize(125, 240) << QSize() << QSize(127, 128) << -1 << QSize() << false << any << longWay;
    // Turned, a grid of odd sides goes the long way.
    QTest::newRow("the last tile coded larger than it claims, the grid turned, of odd sides")
        << 2 << 2 << odd << QSize() << tile << 3 << QSize(256, 256) << true << any << longWay;
    QTest::newRow("the last tile coded short of what shows, the grid turned, of odd sides")
        << 2 << 2 << odd << QSize() << tile << 3 << QSize(96, 96) << true << any << refused;
    QTest::newRow("the first tile coded larger than it claims, the grid turned, of odd sides")
        << 2 << 2 << odd << QSize() << tile << 0 << QSize(160, 160) << true << any << refused;
}

// A photo whose 'ispe' says another size than its picture is coded at is
// written as libheif shows it, by either route, or refused where libheif's
// picture is not one.
void TestHeicJpeg::photoOfAnotherSizeThanItsFileSaysIsWrittenAsLibheifShowsIt()
{
    QFETCH(int, rows);
    QFETCH(int, columns);
    QFETCH(QSize, output);
    QFETCH(QSize, claimed);
    QFETCH(QSize, tilesClaimed);
    QFETCH(int, lyingTile);
    QFETCH(QSize, lyingCoded);
    QFETCH(bool, turned);
    QFETCH(qint64, maxPixels);
    QFETCH(int, outcome);
    QTemporaryDir work;
    const QString path = work.filePath("photo.heic");
    QByteArray bytes;
    if (rows == 0) {
        const heif_orientation orientation = turned ? heif_orientation_rotate_90_cw : heif_orientation_normal;
        QFile file(path);
        if (!writeHeicPhoto(path, scene(128, 96, 5), orientation, false, true))
            QSKIP("libheif has no HEVC encoder here");
        QVERIFY(file.open(QIODevice::ReadOnly));
        bytes = claimingSides(file.readAll(), claimed);
    } else {
        const int side = 128;
        const QImage whole = scene(columns * side, rows * side, 4);
        QVector<CodedTile> kinds;
        QVector<int> tileKinds;
        for (int i = 0; i < rows * columns; ++i) {
            const QImage picture = i == lyingTile ? scene(lyingCoded.width(), lyingCoded.height(), 7)
                                                  : whole.copy(i % columns * side, i / columns * side, side, side);
            CodedTile tile;
            if (!codeTile(picture, false, false, &tile))
                QSKIP("libheif has no HEVC encoder here");
            tile.properties = claimingSides(tile.properties, tilesClaimed);
            tileKinds << kinds.size();
            kinds << tile;
        }
        const QByteArray irot = turned ? box("irot", QByteArray(1, 1)) : QByteArray();
        bytes = gridFile(kinds, tileKinds, rows, columns, output.width(), output.height(), irot, false);
        // The grid's own 'ispe' follows its tiles' properties.
        const QSize sides = claimed.isEmpty() ? output : claimed;
        bytes.replace(bytes.lastIndexOf("ispe") - 4, 20,
                      box("ispe", be(quint32(sides.width()), 4) + be(quint32(sides.height()), 4), 0));
    }
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
    file.close();

    const QByteArray written = jpegFileOf(path, maxPixels);
    const QImage expected = wholeHeif(QFile::encodeName(path));
    QVERIFY(!expected.isNull());
    QCOMPARE(writtenFromPlanes(written), outcome == FromPlanes);
    QCOMPARE(written.isEmpty(), outcome == Refused);
    if (outcome == Refused)
        return;
    const QImage jpeg = QImage::fromData(written, "JPG");
    QCOMPARE(jpeg.size(), expected.size());
    const double ratio = psnr(expected, jpeg);
    QVERIFY2(ratio >= 36, qPrintable(QString::number(ratio)));
}

void TestHeicJpeg::thumbnailShowsThePictureAsCoded_data()
{
    QTest::addColumn<QSize>("claimed"); // by the photo's 'ispe'
    QTest::newRow("as coded") << QSize(128, 96);
    QTest::newRow("claimed four times wider") << QSize(512, 96);
    QTest::newRow("claimed twice as large") << QSize(256, 192);
    QTest::newRow("claimed smaller") << QSize(64, 48);
    QTest::newRow("claimed upright") << QSize(96, 128);
}

// A photo coded 128 x 96 whatever its 'ispe' claims: its thumbnail, by the
// picture reader and by the prober's frame as the views ask it (fitted to
// the sides the prober tells), shows it in the proportions the export writes
// it in, never enlarged past them.
void TestHeicJpeg::thumbnailShowsThePictureAsCoded()
{
    QFETCH(QSize, claimed);
    QTemporaryDir work;
    const QString path = work.filePath("photo.heic");
    if (!writeHeicPhoto(path, scene(128, 96, 3), heif_orientation_normal, false, true))
        QSKIP("libheif has no HEVC encoder here");
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = claimingSides(file.readAll(), claimed);
    file.close();
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size());
    file.close();
    const QSize coded(128, 96);
    QCOMPARE(QImage::fromData(jpegFileOf(path), "JPG").size(), coded);
    const QSize box(240, 240);

    QVERIFY(file.open(QIODevice::ReadOnly));
    devcodec_image_t* image = devcodec_image_decode(file.handle(), box.width(), box.height(), 64LL * 1024 * 1024);
    QVERIFY(image);
    const QSize read(devcodec_image_width(image), devcodec_image_height(image));
    devcodec_image_release(image);

    devcodec_prober_t* prober = devcodec_prober_create(-1);
    QVERIFY(devcodec_prober_open_file(prober, QFile::encodeName(path).constData()) == 1);
    const QSize told(devcodec_prober_width(prober), devcodec_prober_height(prober));
    QCOMPARE(told, claimed);
    // As the views fit it: within the box, never enlarged.
    const QSize asked = told.width() > box.width() || told.height() > box.height()
                            ? told.scaled(box, Qt::KeepAspectRatio) : told;
    unsigned char* frame = devcodec_prober_decode_frame(prober, 0, 0, asked.width(), asked.height(), 0);
    QImage framed;
    if (frame)
        framed.loadFromData(frame, int(qFromLittleEndian<quint32>(frame + 2)), "BMP");
    devcodec_prober_free_frame(frame);
    devcodec_prober_release(prober);

    for (const QSize& thumbnail : {read, framed.size()}) {
        QVERIFY2(!thumbnail.isEmpty() && thumbnail.width() <= coded.width() && thumbnail.height() <= coded.height(),
                 qPrintable(QString("%1 x %2").arg(thumbnail.width()).arg(thumbnail.height())));
        // In the coded proportions, give or take the rounding of a side.
        QVERIFY2(qAbs(thumbnail.width() * coded.height() - thumbnail.height() * coded.width()) <= coded.width(),
                 qPrintable(QString("%1 x %2").arg(thumbnail.width()).arg(thumbnail.height())));
    }
}

QTEST_GUILESS_MAIN(TestHeicJpeg)
#include "tst_heicjpeg.moc"
