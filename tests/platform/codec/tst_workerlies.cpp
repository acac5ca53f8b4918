// Every number a media worker's job sends back is checked in its full width,
// before anything narrows it, against what the file can hold: the test
// worker's jobs over a file that starts "parlowe-lie:NAME" tell that lie in
// their facts, packet walk, sound read or picture, one number at a time, and
// the program refuses what they send. A picture's answer larger than the box
// asked, records more than the file has bytes, a JPEG larger than its sides
// allow, are refused before the program takes a byte of them; facts are read
// no further than the first not believed.

#include "PeakMemory.h"
#include "ravel_codec.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

namespace {

// What reads the lie: a prober's open (its facts), its packet walk, the
// audio reader's open (its sound read), the picture reader, a photo's JPEG.
enum class Reader
{
    Prober,
    Walk,
    Sound,
    Picture,
    Jpeg,
};

// A row's lie: its name in the file, the reader it reaches, believed or not.
struct Lie
{
    const char* name;
    Reader reader;
    bool believed;
};

constexpr Lie kLies[] = {
    {"facts-none", Reader::Prober, true},
    {"facts-flag-of-2", Reader::Prober, false},
    {"facts-rotation-past-an-int", Reader::Prober, false},
    {"facts-width-past-an-int", Reader::Prober, false},
    {"facts-sides-wrapping-64-bits", Reader::Prober, false},
    {"facts-codec-unknown", Reader::Prober, false},
    {"facts-codec-past-an-int", Reader::Prober, false},
    {"facts-first-picture-unread", Reader::Prober, false},
    {"facts-tag-count-below-zero", Reader::Prober, false},
    {"facts-tag-repeated", Reader::Prober, false},
    {"facts-tag-with-a-zero-byte", Reader::Prober, false},
    {"facts-chapter-count-below-zero", Reader::Prober, false},
    {"facts-chapter-at-the-end-of-time", Reader::Prober, false},
    {"facts-chapter-length-below-zero", Reader::Prober, false},
    {"facts-chapter-past-the-end", Reader::Prober, false},
    {"facts-filling-the-answer", Reader::Prober, false},
    {"packets-none", Reader::Walk, true},
    {"packets-time-at-the-end-of-time", Reader::Walk, false},
    {"packets-time-at-the-start-of-time", Reader::Walk, false},
    {"packets-decoding-at-the-end-of-time", Reader::Walk, false},
    {"packets-cut-of-2", Reader::Walk, false},
    {"packets-duration-below-zero", Reader::Walk, false},
    {"packets-duration-past-the-file", Reader::Walk, false},
    {"packets-as-many-as-bytes", Reader::Walk, true},
    {"packets-one-past-the-bytes", Reader::Walk, false},
    {"packets-filling-the-answer", Reader::Walk, false},
    {"sound-none", Reader::Sound, true},
    {"sound-time-at-the-start-of-time", Reader::Sound, false},
    {"sound-time-at-the-end-of-time", Reader::Sound, false},
    {"sound-duration-below-zero", Reader::Sound, false},
    {"sound-peak-not-a-number", Reader::Sound, false},
    {"sound-peak-infinite", Reader::Sound, false},
    {"sound-peak-past-a-float", Reader::Sound, false},
    {"sound-length-below-zero", Reader::Sound, false},
    {"sound-length-past-64-bits", Reader::Sound, false},
    {"sound-length-past-the-file", Reader::Sound, false},
    {"sound-as-many-as-bytes", Reader::Sound, true},
    {"sound-one-past-the-bytes", Reader::Sound, false},
    {"sound-filling-the-answer", Reader::Sound, false},
    {"none", Reader::Picture, true},
    {"sides", Reader::Picture, false},
    {"sides-past-an-int", Reader::Picture, false},
    {"stride", Reader::Picture, false},
    {"format", Reader::Picture, false},
    {"bytes", Reader::Picture, false},
    {"large", Reader::Picture, false},
    {"jpeg", Reader::Jpeg, true},
    {"jpeg-sides-past-the-pixels", Reader::Jpeg, false},
    {"jpeg-at-its-bound", Reader::Jpeg, true},
    {"jpeg-one-byte-past-its-bound", Reader::Jpeg, false},
};

// True when the prober opened, and for a walk, when it handed back a packet;
// *truthful when what it answers is what a truthful probe sent (a 320 x 240
// video with one chapter).
bool proberBelieves(const QByteArray& path, bool walk, bool* truthful)
{
    devcodec_prober_t* prober = devcodec_prober_create(-1);
    bool believed = devcodec_prober_open_file(prober, path.constData()) == 1;
    *truthful = devcodec_prober_width(prober) == 320 && devcodec_prober_height(prober) == 240
                && devcodec_prober_chapter_count(prober) == 1;
    int64_t presentation = 0;
    int64_t decoding = 0;
    int64_t duration = 0;
    if (walk)
        believed = believed && devcodec_prober_read_packet(prober, &presentation, &decoding, &duration) == 1;
    devcodec_prober_release(prober);
    return believed;
}

bool soundBelieved(const QByteArray& path)
{
    devcodec_stream_t* stream = devcodec_stream_open_file(path.constData(), 0);
    devcodec_audio_reader_t* reader = devcodec_audio_reader_create(2);
    const bool believed = stream && devcodec_audio_reader_open_stream(reader, stream, 0, 0, 0, 1) == 1;
    devcodec_audio_reader_release(reader);
    devcodec_stream_release(stream);
    return believed;
}

bool pictureBelieved(int descriptor)
{
    constexpr int64_t kMostPixels = 100;
    devcodec_image_t* image = devcodec_image_decode(descriptor, 0, 0, kMostPixels);
    const bool believed = image && devcodec_image_width(image) * devcodec_image_height(image) == 16;
    devcodec_image_release(image);
    return believed;
}

// The most pixels a JPEG is asked for: 4 x 4 fits, 1000 x 101 does not; its
// result's room, 4 bytes a pixel, holds more than a 4 x 4 JPEG may take.
constexpr int64_t kMostJpegPixels = 100000;

bool jpegBelieved(int descriptor)
{
    const int jpeg = devcodec_image_jpeg(descriptor, kMostJpegPixels);
    if (jpeg >= 0)
        close(jpeg);
    return jpeg >= 0;
}

// Whether reader believes the file open in file; *truthful when a prober's
// answers are those a truthful probe sent (always for the other readers).
bool believedBy(Reader reader, const QFile& file, bool* truthful)
{
    const QByteArray path = QFile::encodeName(file.fileName());
    *truthful = true;
    switch (reader) {
    case Reader::Prober:
    case Reader::Walk:
        return proberBelieves(path, reader == Reader::Walk, truthful);
    case Reader::Sound:
        return soundBelieved(path);
    case Reader::Picture:
        return pictureBelieved(file.handle());
    case Reader::Jpeg:
        return jpegBelieved(file.handle());
    }
    return false;
}

// A file that names lie, a line's end and then bytes up to fileBytes, left open to read.
bool writeLie(QFile* file, const QByteArray& lie, qint64 fileBytes)
{
    const QByteArray named = "parlowe-lie:" + lie + (fileBytes > 0 ? "\n" : "");
    if (!file->open(QIODevice::WriteOnly) || file->write(named) != named.size()
        || (fileBytes > named.size() && !file->resize(fileBytes)))
        return false;
    file->close();
    return file->open(QIODevice::ReadOnly);
}

// A 240 x 180 thumbnail of the file open at descriptor; true when one came.
bool thumbnailOf(int descriptor)
{
    devcodec_image_t* image = devcodec_image_decode(descriptor, 240, 180, 64LL * 1024 * 1024);
    const bool made = image != nullptr;
    devcodec_image_release(image);
    return made;
}

} // namespace

Q_DECLARE_METATYPE(Reader)

class TestWorkerLies : public QObject
{
    Q_OBJECT

private slots:
    void liesAreRefused_data();
    void liesAreRefused();
    void answersPastTheirBoundLeaveThePeak_data();
    void answersPastTheirBoundLeaveThePeak();
    void largePictureLeavesThePeak();

private:
    QTemporaryDir m_folder;
};

void TestWorkerLies::liesAreRefused_data()
{
    QTest::addColumn<QByteArray>("lie");
    QTest::addColumn<Reader>("reader");
    QTest::addColumn<bool>("believed");
    for (const Lie& lie : kLies)
        QTest::newRow(lie.name) << QByteArray(lie.name) << lie.reader << lie.believed;
}

void TestWorkerLies::liesAreRefused()
{
    QFETCH(QByteArray, lie);
    QFETCH(Reader, reader);
    QFETCH(bool, believed);
    QFile file(m_folder.filePath("lie-" + lie));
    QVERIFY(writeLie(&file, lie, 0));
    bool truthful = false;
    QCOMPARE(believedBy(reader, file, &truthful), believed);
    QVERIFY(truthful || !believed);
}

void TestWorkerLies::answersPastTheirBoundLeaveThePeak_data()
{
    QTest::addColumn<QByteArray>("lie");
    QTest::addColumn<QByteArray>("truth");
    QTest::addColumn<Reader>("reader");
    QTest::addColumn<qint64>("fileBytes");
    constexpr qint64 kSmall = 0;
    // A 13 MB video's facts may take 1 MB and twice its bytes.
    constexpr qint64 kVideoBytes = 13LL * 1024 * 1024;
    QTest::newRow("packets-filling-the-answer") << QByteArray("packets-filling-the-answer")
                                                << QByteArray("packets-none") << Reader::Walk << kSmall;
    QTest::newRow("sound-filling-the-answer")
        << QByteArray("sound-filling-the-answer") << QByteArray("sound-none") << Reader::Sound << kSmall;
    QTest::newRow("facts-filling-the-answer") << QByteArray("facts-filling-the-answer") << QByteArray("facts-none")
                                              << Reader::Prober << kVideoBytes;
}

// An answer that fills the room its job was given, past what the file can
// hold: refused, and this process's peak rises no more than for a truthful
// answer over a file of the same size, give or take a few MB.
void TestWorkerLies::answersPastTheirBoundLeaveThePeak()
{
    QFETCH(QByteArray, lie);
    QFETCH(QByteArray, truth);
    QFETCH(Reader, reader);
    QFETCH(qint64, fileBytes);
    QFile truthful(m_folder.filePath("truth-" + lie));
    QFile lying(m_folder.filePath("peak-" + lie));
    QVERIFY(writeLie(&truthful, truth, fileBytes) && writeLie(&lying, lie, fileBytes));
    bool told = false;
    // The servers started, the library's first allocations made.
    QVERIFY(believedBy(reader, truthful, &told));
    bool believed = false;
    const long truthGrew = PeakMemory::grewDuring([&] { believed = believedBy(reader, truthful, &told); });
    QVERIFY(believed);
    const long lieGrew = PeakMemory::grewDuring([&] { believed = believedBy(reader, lying, &told); });
    QVERIFY(!believed);
    constexpr long kFewMegabytes = 3 * 1024;
    QVERIFY2(lieGrew < truthGrew + kFewMegabytes,
             qPrintable(QString("the peak rose %1 kB, %2 kB for a truthful answer").arg(lieGrew).arg(truthGrew)));
}

// A job that answers a 4096 x 4096 picture (64 MB) for a 240 x 180
// thumbnail: refused, and this process's peak rises no more than a clean
// thumbnail's does, give or take a few MB.
void TestWorkerLies::largePictureLeavesThePeak()
{
    QFile clean(m_folder.filePath("clean.png"));
    QImage picture(640, 480, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    QVERIFY(picture.save(&clean, "PNG"));
    clean.close();
    QVERIFY(clean.open(QIODevice::ReadOnly));
    QFile large(m_folder.filePath("large"));
    QVERIFY(large.open(QIODevice::WriteOnly) && large.write("parlowe-lie:large") > 0);
    large.close();
    QVERIFY(large.open(QIODevice::ReadOnly));
    // The servers started, the library's first allocations made.
    QVERIFY(thumbnailOf(clean.handle()));
    bool made = false;
    const long cleanGrew = PeakMemory::grewDuring([&] { made = thumbnailOf(clean.handle()); });
    QVERIFY(made);
    const long largeGrew = PeakMemory::grewDuring([&] { made = thumbnailOf(large.handle()); });
    constexpr long kFewKilobytes = 4 * 1024;
    QVERIFY2(largeGrew < cleanGrew + kFewKilobytes,
             qPrintable(QString("the peak rose %1 kB, %2 kB for a clean thumbnail").arg(largeGrew).arg(cleanGrew)));
    QVERIFY(!made);
}

QTEST_GUILESS_MAIN(TestWorkerLies)
#include "tst_workerlies.moc"
