// What the media worker hands back is bounded by the program's own rules: a
// walk's records are cut at their cap, a decoder refused memory costs its
// file its open, and a picture is read from a regular file only.

#include "ravel_codec.h"

#include <QBuffer>
#include <QDataStream>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The most records a packet walk or a sound read hands back.
constexpr int kMostWalkRecords = 1 << 20;

// An AMR-WB file of frames that carry no sound (NO_DATA, one byte each),
// each decoded as a frame of silence: the cheapest records a walk can be
// made to count.
bool writeEmptyAmr(const QString& path, int frames)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write("#!AMR-WB\n") == 9
           && file.write(QByteArray(frames, '\x7c')) == frames;
}

// A CAF file of ALAC sound whose setup declares samplesPerFrame samples to a
// frame: ALAC's decoder takes 4 bytes a sample, three buffers a channel, as
// it opens.
bool writeAlacCaf(const QString& path, quint32 samplesPerFrame)
{
    QByteArray description;
    QDataStream(&description, QIODevice::WriteOnly)
        << double(44100) << quint32(0x616c6163) /* alac */ << quint32(1) /* from 16 bits */
        << quint32(16) /* bytes a packet */ << quint32(4096) /* frames a packet */ << quint32(2) /* channels */
        << quint32(0);
    QByteArray setup;
    QDataStream(&setup, QIODevice::WriteOnly)
        << samplesPerFrame << quint8(0) /* version */ << quint8(16) /* bits */ << quint8(40) << quint8(10)
        << quint8(14) << quint8(2) /* channels */ << quint16(255) << quint32(0) << quint32(0) << quint32(44100);
    const QByteArray packets = QByteArray(4, '\0') /* edits */ + QByteArray(8 * 16, '\0');
    QByteArray file("caff\0\1\0\0", 8);
    for (const auto& chunk : {qMakePair(QByteArray("desc"), description), qMakePair(QByteArray("kuki"), setup),
                              qMakePair(QByteArray("data"), packets)}) {
        QByteArray size;
        QDataStream(&size, QIODevice::WriteOnly) << qint64(chunk.second.size());
        file += chunk.first + size + chunk.second;
    }
    QFile written(path);
    return written.open(QIODevice::WriteOnly) && written.write(file) == file.size();
}

int packetsWalked(const QByteArray& path, bool* cut)
{
    devcodec_prober_t* prober = devcodec_prober_create(-1);
    int packets = 0;
    if (devcodec_prober_open_file(prober, path.constData())) {
        while (devcodec_prober_read_packet(prober, nullptr, nullptr, nullptr))
            ++packets;
        *cut = devcodec_prober_packets_cut(prober) != 0;
    }
    devcodec_prober_release(prober);
    return packets;
}

// A sound read has no mark of its own for a cut.
int soundFramesRead(const QByteArray& path, bool* cut)
{
    constexpr int kAudioReaderKind = 2;
    devcodec_stream_t* stream = devcodec_stream_open_file(path.constData(), 0);
    devcodec_audio_reader_t* reader = devcodec_audio_reader_create(kAudioReaderKind);
    int frames = 0;
    if (stream && devcodec_audio_reader_open_stream(reader, stream, 0, 0, 0, 1)) {
        while (devcodec_audio_frame_t* frame = devcodec_audio_reader_read(reader)) {
            ++frames;
            devcodec_audio_frame_release(frame);
        }
    }
    devcodec_audio_reader_release(reader);
    devcodec_stream_release(stream);
    *cut = frames == kMostWalkRecords;
    return frames;
}

using Walk = int (*)(const QByteArray& path, bool* cut);

QByteArray smallPng()
{
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    QBuffer buffer;
    return buffer.open(QIODevice::WriteOnly) && picture.save(&buffer, "png") ? buffer.data() : QByteArray();
}

bool writeWhole(int descriptor, const QByteArray& bytes)
{
    return descriptor >= 0 && ::write(descriptor, bytes.constData(), size_t(bytes.size())) == bytes.size();
}

// A descriptor for the picture reader: a regular file, a FIFO or a folder in
// folder, or /dev/zero; -1 when it could not be made. The FIFO holds the whole
// PNG and its writer is gone, so a read of it ends.
int openAs(const QByteArray& kind, const QTemporaryDir& folder, const QByteArray& png)
{
    const QByteArray path = QFile::encodeName(folder.filePath("picture.png"));
    if (kind == "regular") {
        const int written = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        const bool whole = writeWhole(written, png);
        if (written >= 0)
            ::close(written);
        return whole ? ::open(path.constData(), O_RDONLY | O_CLOEXEC) : -1;
    }
    if (kind == "fifo") {
        if (::mkfifo(path.constData(), 0600) != 0)
            return -1;
        const int reading = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        const int writing = ::open(path.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        const bool whole = writeWhole(writing, png);
        if (writing >= 0)
            ::close(writing);
        if (!whole && reading >= 0)
            ::close(reading);
        return whole ? reading : -1;
    }
    if (kind == "folder")
        return ::open(QFile::encodeName(folder.path()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    return kind == "device" ? ::open("/dev/zero", O_RDONLY | O_CLOEXEC) : -1;
}

} // namespace

Q_DECLARE_METATYPE(Walk)

class TestCodecBounds : public QObject
{
    Q_OBJECT

private slots:
    void walksAreCutAtTheirRecords_data();
    void walksAreCutAtTheirRecords();
    void decoderRefusedItsMemoryRefusesTheFile_data();
    void decoderRefusedItsMemoryRefusesTheFile();
    void picturesAreReadFromRegularFilesOnly_data();
    void picturesAreReadFromRegularFilesOnly();
    void photoKindsBeyondQtAreTold_data();
    void photoKindsBeyondQtAreTold();
};

void TestCodecBounds::walksAreCutAtTheirRecords_data()
{
    QTest::addColumn<Walk>("walk");
    QTest::newRow("packet walk") << Walk(packetsWalked);
    QTest::newRow("sound read") << Walk(soundFramesRead);
}

// Nearly twice the records the cap allows, and few enough bytes for the
// worker's memory to hold them all: only the cap stops the walk.
void TestCodecBounds::walksAreCutAtTheirRecords()
{
    QFETCH(Walk, walk);
    constexpr int kEmptyFrames = 2000000;
    QTemporaryDir folder;
    const QString path = folder.filePath("empty.amr");
    QVERIFY(writeEmptyAmr(path, kEmptyFrames));
    bool cut = false;
    QCOMPARE(walk(QFile::encodeName(path), &cut), kMostWalkRecords);
    QVERIFY(cut);
}

void TestCodecBounds::decoderRefusedItsMemoryRefusesTheFile_data()
{
    QTest::addColumn<quint32>("samplesPerFrame");
    QTest::addColumn<bool>("opens");
    QTest::newRow("ALAC of 4096 samples a frame") << quint32(4096) << true;
    // 384 MB of buffers: past the open's memory.
    QTest::newRow("ALAC of 16777216 samples a frame") << quint32(16777216) << false;
}

// A decoder refused memory as it opens leaves FFmpeg's probe going on with
// the stream's header alone, and the file would open; the worker ends
// instead, and the file is refused.
void TestCodecBounds::decoderRefusedItsMemoryRefusesTheFile()
{
    QFETCH(quint32, samplesPerFrame);
    QFETCH(bool, opens);
    QTemporaryDir folder;
    const QString path = folder.filePath("sound.caf");
    QVERIFY(writeAlacCaf(path, samplesPerFrame));
    devcodec_prober_t* prober = devcodec_prober_create(-1);
    const bool opened = devcodec_prober_open_file(prober, QFile::encodeName(path).constData()) == 1;
    const bool sound = devcodec_prober_has_audio(prober) == 1;
    devcodec_prober_release(prober);
    QCOMPARE(opened, opens);
    QCOMPARE(sound, opens);
}

void TestCodecBounds::picturesAreReadFromRegularFilesOnly_data()
{
    QTest::addColumn<QByteArray>("kind");
    QTest::addColumn<bool>("reads");
    QTest::newRow("a regular file") << QByteArray("regular") << true;
    // A whole picture can be read from it, but only from its start once.
    QTest::newRow("a FIFO holding a PNG") << QByteArray("fifo") << false;
    QTest::newRow("a folder") << QByteArray("folder") << false;
    QTest::newRow("a device") << QByteArray("device") << false;
}

// A descriptor handed to the picture reader that is no regular file is refused.
void TestCodecBounds::picturesAreReadFromRegularFilesOnly()
{
    QFETCH(QByteArray, kind);
    QFETCH(bool, reads);
    QTemporaryDir folder;
    const int descriptor = openAs(kind, folder, smallPng());
    QVERIFY(descriptor >= 0);
    devcodec_image_t* picture = devcodec_image_decode(descriptor, 0, 0, 64 * 48);
    ::close(descriptor);
    const QSize size(devcodec_image_width(picture), devcodec_image_height(picture));
    devcodec_image_release(picture);
    QCOMPARE(size, reads ? QSize(64, 48) : QSize(0, 0));
}

// WebP and AVIF photos are told by their first bytes, so that the program
// asks the worker for their thumbnails; stickers (transparent, animated) and
// what Qt reads itself are not.
void TestCodecBounds::photoKindsBeyondQtAreTold_data()
{
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<QString>("kind"); // empty: none
    const QByteArray riff = QByteArray("RIFF\x40\x00\x00\x00WEBP", 12);
    const QByteArray vp8x = riff + QByteArray("VP8X\x0a\x00\x00\x00", 8);
    const QByteArray sides = QByteArray(10, '\x01');
    QTest::newRow("lossy WebP photo") << riff + QByteArray("VP8 \x20\x00\x00\x00", 8) + sides << "webp";
    QTest::newRow("WebP photo, extended header") << vp8x + QByteArray(1, '\x00') + sides << "webp";
    QTest::newRow("WebP photo with a profile") << vp8x + QByteArray(1, '\x20') + sides << "webp";
    QTest::newRow("WebP sticker with alpha") << vp8x + QByteArray(1, '\x10') + sides << "";
    QTest::newRow("animated WebP") << vp8x + QByteArray(1, '\x02') + sides << "";
    QTest::newRow("lossless WebP") << riff + QByteArray("VP8L\x20\x00\x00\x00", 8) + sides << "";
    QTest::newRow("WebP cut short") << riff + QByteArray("VP8", 3) << "";
    QTest::newRow("AVIF photo") << QByteArray("\x00\x00\x00\x1c" "ftypavif\x00\x00\x00\x00mif1", 24) << "avif";
    QTest::newRow("AVIF sequence") << QByteArray("\x00\x00\x00\x1c" "ftypavis\x00\x00\x00\x00mif1", 24) << "";
    QTest::newRow("HEIC") << QByteArray("\x00\x00\x00\x1c" "ftypheic\x00\x00\x00\x00mif1", 24) << "";
    QTest::newRow("JPEG") << QByteArray("\xff\xd8\xff\xe0\x00\x10JFIF\x00", 11) << "";
    QTest::newRow("nothing") << QByteArray() << "";
}

void TestCodecBounds::photoKindsBeyondQtAreTold()
{
    QFETCH(QByteArray, head);
    QFETCH(QString, kind);
    const char* told = devcodec_image_photo_kind(reinterpret_cast<const unsigned char*>(head.constData()), head.size());
    QCOMPARE(QString::fromLatin1(told), kind);
}

QTEST_GUILESS_MAIN(TestCodecBounds)
#include "tst_codecbounds.moc"
