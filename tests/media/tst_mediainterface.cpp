/*
 * Tests QTKMediaInterface and the devcodec C API beneath it. It covers BMP encoding of QImages
 * into codec streams, keyed file streams with and without a 24-byte header, and the real playing
 * length of media, including malformed sound files. It also covers pictures taken from clips,
 * songs, HEIC and WebP files and open probers. Streams come back as void pointers, which the
 * readAll and writeAll helpers cast, use once and release. Temporary files go into m_dir,
 * read-only fixtures come from m_media, and tests that need fixtures first pass through the
 * REQUIRE macros. Returned images are raw pointers owned by the caller, held here in unique_ptr.
 */
#include "HeifFixture.h"
#include "HostileMedia.h"
#include "MediaFixtures.h"
#include "QTKMediaInterface.h"
#include "ravel_codec.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include <fcntl.h>
#include <unistd.h>

namespace {

// The literal is split after the hex escape so that the following f is not read as another hex
// digit. The explicit length of 60 keeps the four leading bytes, the text and the literal's
// closing zero.
const QByteArray kMedia("\x00\x00\x00\x18" "ftypmp42 some media bytes, long enough to pass a header", 60);

// Builds the 24-byte header that a keyed file starts with, as freshKeyGoesIntoTheHeader reads it
// back. It holds an 8-byte tag, a 32-bit version at offset 8, a fixed 64-bit value at offset 12
// and the 32-bit key at offset 20, all little-endian.
QByteArray keyHeader(quint32 version, quint32 key)
{
    QByteArray head(24, '\0');
    memcpy(head.data(), "ENCPFILE", 8);
    qToLittleEndian<quint32>(version, head.data() + 8);
    qToLittleEndian<quint64>(0x9238C89B6E833BA2ULL, head.data() + 12);
    qToLittleEndian<quint32>(key, head.data() + 20);
    return head;
}

} // namespace

class TestMediaInterface : public QObject
{
    Q_OBJECT

private slots:
    void bmpStreamOfTwoPixels();
    void bmpStreamRowsAreBottomUp();
    void bmpStreamOfAnyFormatIsStraightArgb_data();
    void bmpStreamOfAnyFormatIsStraightArgb();
    void nullImageGivesNoStream();
    void plainFileWithKeyZeroReadsUnchanged();
    void unknownHeaderVersionOpensNothing();
    void keyedFileReadsBackAsWritten_data();
    void keyedFileReadsBackAsWritten();
    void freshKeyGoesIntoTheHeader();
    void missingFilesOpenNothing();
    void realDurationEndsWithTheLastPacket();
    void realDurationOfHostileSound_data();
    void realDurationOfHostileSound();
    void onePacketHasNoRealDuration();
    void clipPictureFitsTheAskedSize_data();
    void clipPictureFitsTheAskedSize();
    void pictureIsTheFilesPicture();
    void keyedCopyGivesTheSamePicture();
    void songGivesItsCoverUnlessRaw();
    void heicPictureHasItsThumbnailsProportions();
    void stickersKeepTheirTransparency_data();
    void stickersKeepTheirTransparency();
    void heicWithAlphaSavesAsJpegOnWhite();
    void videoImageIsThePictureDecodedLast();
    void globalSetUpAnswersThePluginManager();

private:
    // Both helpers cast the void stream to devcodec_stream_t and release it after use, whatever
    // the outcome, so callers must not touch a stream after passing it in.
    static QByteArray readAll(void* stream);
    static bool writeAll(void* stream, const QByteArray& bytes);
    // fileBytes returns an empty array for a missing file; writeFile returns the UTF-8 path for
    // the C API, or an empty array on failure.
    QByteArray fileBytes(const QString& name) const;
    QByteArray writeFile(const QString& name, const QByteArray& bytes) const;

    QByteArray keyedCopy(const QString& fixture) const;
    static void* openProber(const QByteArray& path);
    static void closeProber(void* prober);

    // QTest runs the slots in declaration order against this one folder, which is removed with the
    // test object; rows that reuse a file name overwrite it.
    QTemporaryDir m_dir;
    MediaFixtures m_media;
};

// The fixture is copied through a crypt stream with key 0 and a header, so a fresh key is drawn
// into the header. Returns the copy's path, or an empty array if the fixture could not be read or
// not all bytes were written.
QByteArray TestMediaInterface::keyedCopy(const QString& fixture) const
{
    QFile source(m_media.path(fixture));
    const QByteArray path = m_dir.filePath("keyed-" + fixture).toUtf8();
    if (!source.open(QIODevice::ReadOnly)
        || !writeAll(QTKMediaInterface::createCryptStream(path.constData(), 0, true), source.readAll()))
        return QByteArray();
    return path;
}

void* TestMediaInterface::openProber(const QByteArray& path)
{
    devcodec_stream_t* stream = devcodec_stream_open_file(path.constData(), 0);
    devcodec_prober_t* prober = devcodec_prober_create(-1);
    // The local stream reference is released whatever the result. On failure the prober is
    // released too and null is returned, so callers only ever hold an open prober.
    const bool open = devcodec_prober_open_stream(prober, stream);
    devcodec_stream_release(stream);
    if (!open)
        devcodec_prober_release(prober);
    return open ? prober : nullptr;
}

void TestMediaInterface::closeProber(void* prober)
{
    // The prober is closed before it is released; this is the counterpart of openProber.
    devcodec_prober_close(static_cast<devcodec_prober_t*>(prober));
    devcodec_prober_release(static_cast<devcodec_prober_t*>(prober));
}

bool TestMediaInterface::writeAll(void* stream, const QByteArray& bytes)
{
    auto* codecStream = static_cast<devcodec_stream_t*>(stream);
    // A short write counts as a failure, and the stream is released either way.
    const bool written = devcodec_stream_write(codecStream, bytes.constData(), bytes.size()) == bytes.size();
    devcodec_stream_release(codecStream);
    return written;
}

QByteArray TestMediaInterface::fileBytes(const QString& name) const
{
    QFile file(m_dir.filePath(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray TestMediaInterface::writeFile(const QString& name, const QByteArray& bytes) const
{
    QFile file(m_dir.filePath(name));
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return QByteArray();
    return m_dir.filePath(name).toUtf8();
}

QByteArray TestMediaInterface::readAll(void* stream)
{
    auto* codecStream = static_cast<devcodec_stream_t*>(stream);
    // The buffer is sized from the stream's reported size and filled by a single read; a short
    // read yields an empty array rather than partial bytes.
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
    // 14 bytes of file header, 108 bytes of BITMAPV4HEADER and 8 bytes for two 32-bit pixels give
    // 130, with the pixel data at offset 122.
    QCOMPARE(bmp.size(), 130);
    QCOMPARE(bmp.left(2), QByteArray("BM"));
    QCOMPARE(qFromLittleEndian<quint32>(bmp.constData() + 2), 130u);
    QCOMPARE(qFromLittleEndian<quint32>(bmp.constData() + 10), 122u);
    QCOMPARE(qFromLittleEndian<quint32>(bmp.constData() + 14), 108u);
    // Width 2 and a positive height of 1; in BMP a positive height means the rows are stored
    // bottom-up.
    QCOMPARE(qFromLittleEndian<qint32>(bmp.constData() + 18), 2);
    QCOMPARE(qFromLittleEndian<qint32>(bmp.constData() + 22), 1);
    QCOMPARE(qFromLittleEndian<quint16>(bmp.constData() + 28), quint16(32));
    // Compression 3 means bit-field masks, and the 8-byte image size follows it.
    QCOMPARE(qFromLittleEndian<quint32>(bmp.constData() + 30), 3u);
    QCOMPARE(qFromLittleEndian<quint32>(bmp.constData() + 34), 8u);
    // The red mask sits at offset 54 and the alpha mask at offset 66 within the V4 header; the
    // colour space type at offset 70 is the Windows default.
    QCOMPARE(qFromLittleEndian<quint32>(bmp.constData() + 54), 0x00FF0000u);
    QCOMPARE(qFromLittleEndian<quint32>(bmp.constData() + 66), 0xFF000000u);
    QCOMPARE(bmp.mid(70, 4), QByteArray("Win "));
    // An ARGB32 scan line is stored as blue, green, red and alpha bytes, which matches these
    // masks, so the pixels are copied as they are, with no row padding after them.
    const QByteArray row(reinterpret_cast<const char*>(image.constScanLine(0)), 8);
    QCOMPARE(bmp.right(8), row);
    QCOMPARE(bmp.mid(122), row);

    // Qt reads it back as the same picture.
    QImage back;
    // Only the opaque pixel is compared after Qt decodes the stream.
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
    // Three single-pixel rows of 4 bytes each follow the 122 bytes of headers.
    QCOMPARE(bmp.size(), 122 + 12);
    for (int y = 0; y < 3; ++y)
        QCOMPARE(qFromLittleEndian<quint32>(bmp.constData() + 122 + 4 * (2 - y)), colours[y]);
}

void TestMediaInterface::bmpStreamOfAnyFormatIsStraightArgb_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<QVector<QRgb>>("colours");
    const QVector<QRgb> opaque{0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF, 0xFF000000, 0xFF808080};
    // The rows cover a 24-bit format, a palette format and a premultiplied one, and all six
    // colours must come out as straight 32-bit ARGB.
    QTest::newRow("rgb888") << int(QImage::Format_RGB888) << opaque;
    QTest::newRow("indexed") << int(QImage::Format_Indexed8) << opaque;
    // Half-transparent colours check that premultiplied input is written unpremultiplied: 0xFF
    // scaled to alpha 0x80 and back comes out at 0xFF again.
    QTest::newRow("premultiplied") << int(QImage::Format_ARGB32_Premultiplied)
                                   << QVector<QRgb>{0x80FF0000, 0x8000FF00, 0x800000FF, 0x80FFFFFF, 0xFF000000,
                                                    0x00000000};
}

void TestMediaInterface::bmpStreamOfAnyFormatIsStraightArgb()
{
    QFETCH(int, format);
    QFETCH(QVector<QRgb>, colours);
    // Three pixels a row: an RGB888 row is 9 bytes, not 12.
    QImage straight(3, 2, QImage::Format_ARGB32);
    QImage indexed(3, 2, QImage::Format_Indexed8);
    indexed.setColorTable(colours);
    for (int i = 0; i < colours.size(); ++i) {
        straight.setPixel(i % 3, i / 3, colours[i]);
        // Palette entry i becomes pixel i, so the indexed image holds exactly the six colours with
        // no conversion.
        indexed.setPixel(i % 3, i / 3, uint(i));
    }
    // Qt's own conversion to a palette is lossy: the palette is made here.
    const QImage image
        = format == QImage::Format_Indexed8 ? indexed : straight.convertToFormat(QImage::Format(format));
    QCOMPARE(int(image.format()), format);
    const QByteArray bmp = readAll(QTKMediaInterface::imageToBmpStream(&image));
    // Six pixels at 4 bytes each, so every format is widened to 32 bits.
    QCOMPARE(bmp.size(), 122 + 24);
    for (int i = 0; i < colours.size(); ++i) {
        // Picture row i / 3 goes to stored row 1 - i / 3; pixel 4, in the second row and middle
        // column, lands at index 1.
        const int bottomUp = (1 - i / 3) * 3 + i % 3;
        QCOMPARE(qFromLittleEndian<quint32>(bmp.constData() + 122 + 4 * bottomUp), colours[i]);
    }
}

void TestMediaInterface::nullImageGivesNoStream()
{
    // Both a null pointer and a null image yield no stream.
    QVERIFY(!QTKMediaInterface::imageToBmpStream(nullptr));
    const QImage empty;
    QVERIFY(!QTKMediaInterface::imageToBmpStream(&empty));
}

void TestMediaInterface::plainFileWithKeyZeroReadsUnchanged()
{
    const QByteArray path = writeFile("plain.mp4", kMedia);
    // Without a header and with key 0, the bytes read back exactly as stored.
    QCOMPARE(readAll(QTKMediaInterface::createDecryptStream(path.constData(), 0)), kMedia);
    // A short file has no room for a header and reads unchanged too.
    const QByteArray shortPath = writeFile("short.bin", "ENCP");
    QCOMPARE(readAll(QTKMediaInterface::createDecryptStream(shortPath.constData(), 0)), QByteArray("ENCP"));
}

void TestMediaInterface::unknownHeaderVersionOpensNothing()
{
    const QByteArray path = writeFile("version2.bin", keyHeader(2, 0x11223344) + kMedia);
    // An unknown version refuses to open at all rather than passing the bytes through.
    QVERIFY(!QTKMediaInterface::createDecryptStream(path.constData(), 0));
    // The same file with version 1 opens.
    const QByteArray known = writeFile("version1.bin", keyHeader(1, 0) + kMedia);
    // A version 1 header holding key 0 leaves the following bytes readable as stored, since kMedia
    // was appended here unchanged.
    QCOMPARE(readAll(QTKMediaInterface::createDecryptStream(known.constData(), 0)), kMedia);
}

void TestMediaInterface::keyedFileReadsBackAsWritten_data()
{
    QTest::addColumn<quint32>("key");
    QTest::addColumn<bool>("withHeader");
    // Key 0 together with a header asks for a freshly drawn key, which is stored in the header.
    QTest::newRow("header, fresh key") << 0u << true;
    QTest::newRow("header, given key") << 0x5A6B7C8Du << true;
    QTest::newRow("no header, key") << 0x0102F3F4u << false;
    QTest::newRow("no header, no key") << 0u << false;
}

void TestMediaInterface::keyedFileReadsBackAsWritten()
{
    QFETCH(quint32, key);
    QFETCH(bool, withHeader);
    const QByteArray path = m_dir.filePath("keyed.mp4").toUtf8();
    QVERIFY(writeAll(QTKMediaInterface::createCryptStream(path.constData(), key, withHeader), kMedia));
    const QByteArray stored = fileBytes("keyed.mp4");
    // A header adds exactly 24 bytes, and the media itself keeps its length.
    QCOMPARE(stored.size(), kMedia.size() + (withHeader ? 24 : 0));
    // The stored media matches the input only with neither a key nor a header, since a header with
    // key 0 still gets a fresh key.
    QCOMPARE(stored.right(kMedia.size()) == kMedia, key == 0 && !withHeader);
    // A header carries its own key: the caller's key does not matter on reading.
    const quint32 readKey = withHeader ? 0x99u : key;
    QCOMPARE(readAll(QTKMediaInterface::createDecryptStream(path.constData(), readKey)), kMedia);
}

void TestMediaInterface::freshKeyGoesIntoTheHeader()
{
    const QByteArray path = m_dir.filePath("fresh.mp4").toUtf8();
    QVERIFY(writeAll(QTKMediaInterface::createCryptStream(path.constData(), 0, true), kMedia));
    const QByteArray stored = fileBytes("fresh.mp4");
    QCOMPARE(stored.left(8), QByteArray("ENCPFILE"));
    QCOMPARE(qFromLittleEndian<quint32>(stored.constData() + 8), 1u);
    QCOMPARE(qFromLittleEndian<quint64>(stored.constData() + 12), 0x9238C89B6E833BA2ULL);
    const quint32 key = qFromLittleEndian<quint32>(stored.constData() + 20);
    // Each byte of a drawn key is at least 10.
    for (int shift = 0; shift < 32; shift += 8)
        QVERIFY(((key >> shift) & 0xFF) >= 10);
    // The whole header matches one built by keyHeader, so the tag, version and fixed value sit
    // where that helper puts them.
    QCOMPARE(stored.left(24), keyHeader(1, key));
}

void TestMediaInterface::missingFilesOpenNothing()
{
    // A null path, a missing file and a path into a missing folder all give null, for reading and
    // writing alike.
    QVERIFY(!QTKMediaInterface::createDecryptStream(nullptr, 0));
    QVERIFY(!QTKMediaInterface::createDecryptStream(m_dir.filePath("missing.mp4").toUtf8().constData(), 0));
    QVERIFY(!QTKMediaInterface::createCryptStream(nullptr, 0, true));
    QVERIFY(!QTKMediaInterface::createCryptStream(m_dir.filePath("no/folder.mp4").toUtf8().constData(), 0, true));
}

void TestMediaInterface::realDurationEndsWithTheLastPacket()
{
    REQUIRE_MEDIA_FIXTURES(m_media);
    // Durations are in microseconds, so the 2 s clip must come out between 1.9 and 2.2 s.
    const qint64 plain = QTKMediaInterface::getMediaRealDuration(m_media.utf8("sound2s.mp4").constData(), 0);
    QVERIFY2(plain >= 1900000 && plain <= 2200000, qPrintable(QString::number(plain)));
    // A keyed copy is read through its header's key.
    const QByteArray keyed = keyedCopy("sound2s.mp4");
    // The copy is read with caller key 0 and must give exactly the same value as the plain file.
    QCOMPARE(QTKMediaInterface::getMediaRealDuration(keyed.constData(), 0), plain);
    // A null path or a file that cannot be read as media gives 0.
    QCOMPARE(QTKMediaInterface::getMediaRealDuration(nullptr, 0), qint64(0));
    QCOMPARE(QTKMediaInterface::getMediaRealDuration(m_media.utf8("garbage.bin").constData(), 0), qint64(0));
    // AAC's priming, which the edit list drops, is no part of what plays: 3 s, not 3.023 s.
    const qint64 primed = QTKMediaInterface::getMediaRealDuration(m_media.utf8("primed.mp4").constData(), 0);
    // The result must be within 2 ms of 3 s.
    QVERIFY2(std::abs(primed - 3000000) <= 2000, qPrintable(QString::number(primed)));
}

void TestMediaInterface::realDurationOfHostileSound_data()
{
    QTest::addColumn<QByteArray>("file");
    // Expected lengths here are in milliseconds and are compared after dividing the microsecond
    // result by 1000.
    QTest::addColumn<qint64>("milliseconds");
    // A sound going on with zeros ends where its sound ends.
    QTest::newRow("MP3 going on with zeros") << hostileMedia("zeros.mp3") << qint64(2000);
    QTest::newRow("MP3 without Info header going on with zeros") << hostileMedia("song-zeros.mp3") << qint64(1000);
    QTest::newRow("voice note at 8 kHz going on with zeros") << hostileMedia("voice-8000-zeros.mp3") << qint64(500);
    QTest::newRow("voice note at 44.1 kHz going on with zeros")
        << hostileMedia("voice-44100-zeros.mp3") << qint64(500);
    // Its header claims 74 hours; it lasts as long as the silence it holds, read from its size.
    QTest::newRow("WAV claiming 74 hours") << hostileMedia("wav-74-hours.wav")
                                           << wavMilliseconds(hostileMedia("wav-74-hours.wav"));
    // Zeros end it whatever follows them.
    QTest::newRow("MP3 without Info header, zeros, then a byte") << hostileMedia("song-zeros-byte.mp3") << qint64(1000);
    QTest::newRow("voice note at 8 kHz, zeros, then a byte") << hostileMedia("voice-8000-zeros-byte.mp3") << qint64(500);
    // In a PCM container its zeros are silence it holds.
    QTest::newRow("CAF of tone and silence") << hostileMedia("silence-32s.caf") << qint64(32000);
    QTest::newRow("AU of tone and silence") << hostileMedia("silence-32s.au") << qint64(32000);
    // The media's own length, not the time its first packet starts at.
    QTest::newRow("MPEG-TS clip of 1.128 s starting at 1.4 s") << hostileMedia("ts-offset.ts") << qint64(1128);
}

void TestMediaInterface::realDurationOfHostileSound()
{
    REQUIRE_HOSTILE_MEDIA();
    QFETCH(QByteArray, file);
    QFETCH(qint64, milliseconds);
    const qint64 duration = QTKMediaInterface::getMediaRealDuration(file.constData(), 0) / 1000;
    // Each row allows an error of under 200 ms.
    QVERIFY2(qAbs(duration - milliseconds) < 200, qPrintable(QString::number(duration)));
}

void TestMediaInterface::onePacketHasNoRealDuration()
{
    REQUIRE_MEDIA_FIXTURES(m_media);
    // A single still picture has one packet and so no real duration.
    QCOMPARE(QTKMediaInterface::getMediaRealDuration(m_media.utf8("cover.jpg").constData(), 0), qint64(0));
}

void TestMediaInterface::clipPictureFitsTheAskedSize_data()
{
    QTest::addColumn<bool>("rawFrame");
    QTest::addColumn<QSize>("asked");
    QTest::addColumn<QSize>("expected");
    // The 4:3 picture is fitted inside the asked box: 400 by 120 limits the height to 120, giving
    // 160 by 120, and 160 by 400 limits the width to 160, giving the same.
    QTest::newRow("wide box") << false << QSize(400, 120) << QSize(160, 120);
    QTest::newRow("tall box") << false << QSize(160, 400) << QSize(160, 120);
    // A raw frame ignores the asked size and keeps the picture's own 320 by 240.
    QTest::newRow("raw frame") << true << QSize(160, 400) << QSize(320, 240);
}

void TestMediaInterface::clipPictureFitsTheAskedSize()
{
    REQUIRE_MEDIA_FIXTURES(m_media);
    QFETCH(bool, rawFrame);
    QFETCH(QSize, asked);
    QFETCH(QSize, expected);
    devcodec_stream_t* stream = devcodec_stream_open_file(m_media.utf8("sound2s.mp4").constData(), 0);
    std::unique_ptr<QImage> image(
        QTKMediaInterface::getStreamImage(stream, rawFrame, asked.width(), asked.height(), 0.5));
    // The stream is released once the picture is taken, and the image is checked afterwards, so
    // the image must not depend on the stream.
    devcodec_stream_release(stream);
    QVERIFY(image);
    QCOMPARE(image->size(), expected);
    QCOMPARE(image->format(), QImage::Format_ARGB32);
    // A null stream yields no image.
    QVERIFY(!QTKMediaInterface::getStreamImage(nullptr, false, 10, 10, 0.0));
}

void TestMediaInterface::pictureIsTheFilesPicture()
{
    REQUIRE_MEDIA_FIXTURES(m_media);
    // Qt's own decoding of the same file serves as the reference.
    const QImage expected(m_media.path("cover.jpg"));
    std::unique_ptr<QImage> image(
        QTKMediaInterface::getMediaImage(m_media.utf8("cover.jpg").constData(), true, 0, 0, 0.0, 0));
    QVERIFY(image);
    QCOMPARE(image->size(), expected.size());
    for (const QPoint& at : {QPoint(2, 2), QPoint(32, 24), QPoint(61, 45)}) {
        const QRgb got = image->pixel(at);
        const QRgb want = expected.pixel(at);
        // Each channel may differ by under 24, which allows for different JPEG decoders.
        QVERIFY2(qAbs(qRed(got) - qRed(want)) < 24 && qAbs(qGreen(got) - qGreen(want)) < 24
                     && qAbs(qBlue(got) - qBlue(want)) < 24,
                 qPrintable(QStringLiteral("at %1,%2").arg(at.x()).arg(at.y())));
    }
    QVERIFY(!QTKMediaInterface::getMediaImage(nullptr, true, 0, 0, 0.0, 0));
}

void TestMediaInterface::keyedCopyGivesTheSamePicture()
{
    REQUIRE_MEDIA_FIXTURES(m_media);
    const QByteArray keyed = keyedCopy("sound2s.mp4");
    std::unique_ptr<QImage> plain(
        QTKMediaInterface::getMediaImage(m_media.utf8("sound2s.mp4").constData(), false, 160, 120, 0.25, 0));
    // Both calls take the same size and position arguments, so the keyed copy must decode to an
    // identical picture.
    std::unique_ptr<QImage> fromKeyed(QTKMediaInterface::getMediaImage(keyed.constData(), false, 160, 120, 0.25, 0));
    QVERIFY(plain && fromKeyed);
    QCOMPARE(*fromKeyed, *plain);
}

void TestMediaInterface::songGivesItsCoverUnlessRaw()
{
    REQUIRE_MEDIA_FIXTURES(m_media);
    // The 64 x 48 cover is fitted into a smaller size asked, never enlarged.
    std::unique_ptr<QImage> cover(
        QTKMediaInterface::getMediaImage(m_media.utf8("song.m4a").constData(), false, 32, 32, 0.0, 0));
    QVERIFY(cover);
    QCOMPARE(cover->size(), QSize(32, 24));
    // A size larger than the cover leaves it at its own 64 by 48.
    cover.reset(QTKMediaInterface::getMediaImage(m_media.utf8("song.m4a").constData(), false, 100, 100, 0.0, 0));
    QVERIFY(cover);
    QCOMPARE(cover->size(), QSize(64, 48));
    // A raw frame leaves the cover out, and a song has no picture track of its own.
    QVERIFY(!QTKMediaInterface::getMediaImage(m_media.utf8("song.m4a").constData(), true, 32, 32, 0.0, 0));
}

void TestMediaInterface::heicPictureHasItsThumbnailsProportions()
{
    REQUIRE_MEDIA_FIXTURES(m_media);
    // The square first picture is not the one shown: the 2:1 main picture is.
    const QString path = m_media.path("two pictures.heic");
    // writeTwoPictureHeic writes the fixture just before it is used.
    QVERIFY(writeTwoPictureHeic(path, 0xe0));
    std::unique_ptr<QImage> image(QTKMediaInterface::getMediaImage(path.toUtf8().constData(), false, 100, 100, 0.0, 0));
    QVERIFY(image);
    // The 2:1 picture fitted into 100 by 100 becomes 100 by 50, and its centre must be light.
    QCOMPARE(image->size(), QSize(100, 50));
    QVERIFY(qGray(image->pixel(50, 25)) > 180);
}

// A sticker's thumbnail is transparent where the sticker is, so that the view
// paints it over its own background; its hidden colour never shows.
void TestMediaInterface::stickersKeepTheirTransparency_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("still WebP") << "sticker.webp";
    QTest::newRow("animated WebP: its first frame") << "sticker-moving.webp";
    QTest::newRow("HEIC with alpha") << "sticker.heic";
}

void TestMediaInterface::stickersKeepTheirTransparency()
{
    QFETCH(QString, file);
    REQUIRE_MEDIA_FIXTURES(m_media);
    std::unique_ptr<QImage> image(QTKMediaInterface::getMediaImage(m_media.utf8(file).constData(), false, 64, 64, 0.0, 0));
    QVERIFY(image);
    QCOMPARE(image->size(), QSize(64, 64));
    // The corner is fully transparent, and the centre is opaque and mainly blue.
    QCOMPARE(qAlpha(image->pixel(2, 2)), 0);
    const QRgb middle = image->pixel(32, 32);
    QCOMPARE(qAlpha(middle), 255);
    QVERIFY2(qBlue(middle) > 200 && qRed(middle) < 60 && qGreen(middle) < 60, qPrintable(QString::number(middle, 16)));
    // Over a view's background the corner shows that background.
    QImage view(64, 64, QImage::Format_RGB32);
    view.fill(Qt::white);
    QPainter painter(&view);
    painter.drawImage(0, 0, *image);
    painter.end();
    QCOMPARE(view.pixel(2, 2), qRgb(255, 255, 255));
}

// Written as a JPEG in a worker, as the export writes a HEIC photo, its
// transparency is white.
void TestMediaInterface::heicWithAlphaSavesAsJpegOnWhite()
{
    REQUIRE_MEDIA_FIXTURES(m_media);
    // The descriptor is opened close-on-exec and closed right after the call, before the result is
    // checked.
    const int file = open(m_media.utf8("sticker.heic").constData(), O_RDONLY | O_CLOEXEC);
    QVERIFY(file >= 0);
    // Takes the open descriptor and a 64 MiB limit and returns a new descriptor for the JPEG, or a
    // negative value on failure.
    const int jpeg = devcodec_image_jpeg(file, 64LL * 1024 * 1024);
    close(file);
    QVERIFY(jpeg >= 0);
    QFile written;
    // AutoCloseHandle hands the returned descriptor to QFile, which closes it.
    QVERIFY(written.open(jpeg, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle));
    const QImage saved = QImage::fromData(written.readAll(), "JPG");
    QCOMPARE(saved.size(), QSize(64, 64));
    // JPEG has no alpha, so the transparent corner must come out nearly white.
    QVERIFY2(qGray(saved.pixel(2, 2)) > 245, qPrintable(QString::number(saved.pixel(2, 2), 16)));
    QVERIFY(qBlue(saved.pixel(32, 32)) > 200 && qRed(saved.pixel(32, 32)) < 60);
}

void TestMediaInterface::videoImageIsThePictureDecodedLast()
{
    REQUIRE_MEDIA_FIXTURES(m_media);
    void* prober = openProber(m_media.utf8("sound2s.mp4"));
    QVERIFY(prober);
    // Decoding the picture at time 0 makes it the one getVideoImage then returns unchanged.
    std::unique_ptr<QImage> first(QTKMediaInterface::getVideoInfoImage(prober, 160, 120, 0));
    std::unique_ptr<QImage> current(QTKMediaInterface::getVideoImage(prober, 160, 120));
    QVERIFY(first && current);
    QCOMPARE(current->size(), QSize(160, 120));
    QCOMPARE(*current, *first);
    // The test clip's counter changes between 0 s and 1.5 s.
    std::unique_ptr<QImage> later(QTKMediaInterface::getVideoInfoImage(prober, 160, 120, 1500000));
    current.reset(QTKMediaInterface::getVideoImage(prober, 160, 120));
    QVERIFY(later && current);
    QVERIFY(*later != *first);
    // After the later decode, getVideoImage returns that later picture.
    QCOMPARE(*current, *later);
    // The prober is closed before the null checks, which need none.
    closeProber(prober);
    QVERIFY(!QTKMediaInterface::getVideoImage(nullptr, 10, 10));
    QVERIFY(!QTKMediaInterface::getVideoInfoImage(nullptr, 10, 10, 0));
}

void TestMediaInterface::globalSetUpAnswersThePluginManager()
{
    // The test's library folder holds no filter engine, so the manager cannot start.
    tkMediaGlobalParam param{QStringLiteral("/codec")};
    // Setup through the interface fails both with this path and with no parameters.
    QVERIFY(!QTKMediaInterface::setMediaGlobalFunction(&param));
    QVERIFY(!QTKMediaInterface::setMediaGlobalFunction(nullptr));
    // The lower-level calls give these fixed results: 1 from global init and DEVCODEC_UNSUPPORTED
    // for the path.
    QCOMPARE(devcodec_global_init(1, 1), 1);
    QCOMPARE(devcodec_global_set_path("/codec"), DEVCODEC_UNSUPPORTED);
}

QTEST_GUILESS_MAIN(TestMediaInterface)
#include "tst_mediainterface.moc"
