/*
 * Tests TKAudioRecognizer on copies of the media fixtures retagged by the ffmpeg tool. It covers
 * the bit depth lookup, tags and cover read from a path or a codec stream, the reset state after
 * an unreadable file or a release, and the byte limit of the frame queue. Results are checked
 * through the getters and through the lines the recognizer writes to the MMLog file, which
 * initTestCase opens in a temporary folder. That file grows across all test functions, so a
 * contains check also sees lines from earlier ones.
 */
#include "MMLog.h"
#include "MediaFixtures.h"
#include "TKAudioRecognizer.h"
#include "ravel_codec.h"

#include <QProcess>
#include <QtTest>

class TestAudioRecognizer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void bitDepth_data();
    void bitDepth();
    void tagsOfTaggedFiles_data();
    void tagsOfTaggedFiles();
    void trackWithoutCover();
    void tagsThroughStream();
    void unreadableFileStaysReset();
    void framesAfterOverflowAreDropped();
    void releaseClearsTags();

private:
    // A copy of a fixture with tags written by ffmpeg; without the cover when
    // keepCover is false.
    QString tagged(const QString& source, const QString& target, bool keepCover);
    // Reads the whole log again on each call; returns empty when the file cannot be opened.
    QString log() const;

    MediaFixtures m_fixtures;
    // Holds log.txt for the whole run.
    QTemporaryDir m_logDir;
};

void TestAudioRecognizer::initTestCase()
{
    REQUIRE_MEDIA_FIXTURES(m_fixtures);
    MMLogEnable(1);
    // Logging has to be on before any recognizer runs, or the log checks find nothing.
    QCOMPARE(MMLogInit(qPrintable(m_logDir.path()), "log.txt"), 1);
}

QString TestAudioRecognizer::log() const
{
    QFile file(m_logDir.filePath("log.txt"));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

QString TestAudioRecognizer::tagged(const QString& source, const QString& target, bool keepCover)
{
    QStringList arguments{"-nostdin", "-hide_banner", "-loglevel", "error", "-y", "-i", m_fixtures.path(source)};
    // -map 0 keeps every stream, the cover picture included. -map 0:a keeps only the audio, so
    // that copy has no cover.
    arguments << (keepCover ? QStringList{"-map", "0"} : QStringList{"-map", "0:a"});
    // Streams are copied, not re-encoded. The title is compared after fromUtf8 later on, so its
    // umlaut must come back as UTF-8 bytes.
    arguments << QStringList{"-c", "copy", "-metadata", QStringLiteral("title=Lied über Wasser"),
                             "-metadata", "artist=The Testers", "-metadata", "album=Fixtures",
                             "-metadata", "genre=Ambient"};
    const QString out = m_fixtures.path(target);
    arguments << out;
    QProcess ffmpeg;
    ffmpeg.start("ffmpeg", arguments);
    // waitForFinished(-1) waits with no timeout. A failed run returns an empty path, which every
    // caller checks.
    if (!ffmpeg.waitForFinished(-1) || ffmpeg.exitCode() != 0)
        return QString();
    return out;
}

void TestAudioRecognizer::bitDepth_data()
{
    QTest::addColumn<uint>("format");
    QTest::addColumn<int>("depth");
    // Formats 0 to 4 map to depths 8, 16, 32, 32 and 64. Every other value, up to the largest
    // uint, gives 0.
    QTest::newRow("0") << 0u << 8;
    QTest::newRow("1") << 1u << 16;
    QTest::newRow("2") << 2u << 32;
    QTest::newRow("3") << 3u << 32;
    QTest::newRow("4") << 4u << 64;
    QTest::newRow("5") << 5u << 0;
    QTest::newRow("7") << 7u << 0;
    QTest::newRow("huge") << 0xFFFFFFFFu << 0;
}

void TestAudioRecognizer::bitDepth()
{
    QFETCH(uint, format);
    QFETCH(int, depth);
    QCOMPARE(TKAudioRecognizer::getBitDepth(format), depth);
}

void TestAudioRecognizer::tagsOfTaggedFiles_data()
{
    QTest::addColumn<QString>("source");
    QTest::newRow("mp3") << "song.mp3";
    QTest::newRow("m4a") << "song.m4a";
}

void TestAudioRecognizer::tagsOfTaggedFiles()
{
    QFETCH(QString, source);
    const QString path = tagged(source, "tagged-" + source, true);
    QVERIFY(!path.isEmpty());
    QFile cover(m_fixtures.path("cover.jpg"));
    QVERIFY(cover.open(QIODevice::ReadOnly));

    TKAudioRecognizer recognizer;
    recognizer.CreateAudioRecognizerFromFilepath(path);
    QVERIFY(log().contains("[UI] Recognizer_OpenTrack   Success!"));
    QVERIFY(log().contains("[UI] Recognizer_Start   Success!"));
    QVERIFY(recognizer.GetRecognizerCompleted());
    const TKAudioTagInfo tags = recognizer.GetAudioTagInfo();
    QCOMPARE(QString::fromUtf8(tags.title), QStringLiteral("Lied über Wasser"));
    QCOMPARE(tags.artist, QByteArray("The Testers"));
    QCOMPARE(tags.album, QByteArray("Fixtures"));
    QCOMPARE(tags.genre, QByteArray("Ambient"));
    QVERIFY(tags.dvdClip.isEmpty());
    // Tags ffmpeg was not asked to write stay empty.
    QVERIFY(tags.year.isEmpty());
    // The embedded cover must match the fixture's cover.jpg byte for byte, and the size field must
    // equal its length.
    QCOMPARE(tags.coverImage, cover.readAll());
    QCOMPARE(tags.coverImageSize, tags.coverImage.size());
}

void TestAudioRecognizer::trackWithoutCover()
{
    const QString path = tagged("song.mp3", "tagged-bare.mp3", false);
    QVERIFY(!path.isEmpty());
    TKAudioRecognizer recognizer;
    recognizer.CreateAudioRecognizerFromFilepath(path);
    const TKAudioTagInfo tags = recognizer.GetAudioTagInfo();
    QCOMPARE(tags.genre, QByteArray("Ambient"));
    QVERIFY(tags.coverImage.isEmpty());
    QCOMPARE(tags.coverImageSize, 0);
}

// A stream object of the codec library as the source: the tags come through
// and the recognizer is started, so it completes on the next frame.
void TestAudioRecognizer::tagsThroughStream()
{
    const QString path = tagged("song.m4a", "tagged-stream.m4a", true);
    QVERIFY(!path.isEmpty());
    devcodec_stream_t* stream = devcodec_stream_open_file(path.toUtf8().constData(), 0);
    QVERIFY(stream);
    TKAudioRecognizer recognizer;
    recognizer.CreateAudioRecognizer(static_cast<void*>(stream));
    // The stream is released right after Create, yet the tags are read below, so Create must
    // already hold them.
    devcodec_stream_release(stream);
    QCOMPARE(recognizer.GetAudioTagInfo().artist, QByteArray("The Testers"));

    void* frame = devcodec_silent_frame_create(1, 44100, 2, 1024);
    // This frame completes the recognizer, and completion leaves nothing queued.
    recognizer.RecognizerAudioFrane(frame);
    QVERIFY(log().contains("[UI] Recognizer_IsCompleted Completed!"));
    QCOMPARE(recognizer.queuedBytes(), 0);
    devcodec_silent_frame_release(frame);
}

void TestAudioRecognizer::unreadableFileStaysReset()
{
    TKAudioRecognizer recognizer;
    // Opening fails on a file that is not media; the recognizer stays incomplete and its tags stay
    // empty.
    recognizer.CreateAudioRecognizerFromFilepath(m_fixtures.path("garbage.bin"));
    QVERIFY(log().contains("[UI] Recognizer_OpenTrack   Failure!"));
    QVERIFY(!recognizer.GetRecognizerCompleted());
    QVERIFY(recognizer.GetAudioTagInfo().title.isEmpty());
    // A path that does not exist also leaves it incomplete.
    recognizer.CreateAudioRecognizerFromFilepath(m_fixtures.path("no such file.mp3"));
    QVERIFY(!recognizer.GetRecognizerCompleted());
}

void TestAudioRecognizer::framesAfterOverflowAreDropped()
{
    TKAudioRecognizer recognizer;
    const TKRecognizerAudioFormat format{1, 44100, 2, 0};
    recognizer.CreateAudioRecognizer(format);
    QVERIFY(!recognizer.GetRecognizerCompleted());

    // 16 MiB of stereo 16-bit samples, shared by every queued copy.
    const int64_t frameBytes = 16 * 1024 * 1024;
    // frameBytes/4 sample frames, since each stereo 16-bit frame takes 4 bytes.
    void* frame = devcodec_silent_frame_create(1, 44100, 2, int(frameBytes / 4));
    QVERIFY(frame);
    int64_t expected = 0;
    // Frames are pushed until the total reaches or passes kQueueLimit. Each accepted frame is
    // counted in full, and no overflow is logged along the way.
    while (expected < TKAudioRecognizer::kQueueLimit) {
        recognizer.RecognizerAudioFrane(frame);
        expected += frameBytes;
        QCOMPARE(recognizer.queuedBytes(), expected);
    }
    QVERIFY(!log().contains("[UI] Track_GetQueueSize Overflow!"));
    // The first frame past the limit logs the overflow and is dropped. So is every later frame,
    // and so is a null frame.
    recognizer.RecognizerAudioFrane(frame);
    QVERIFY(log().contains("[UI] Track_GetQueueSize Overflow!"));
    QCOMPARE(recognizer.queuedBytes(), expected);
    recognizer.RecognizerAudioFrane(frame);
    QCOMPARE(recognizer.queuedBytes(), expected);
    recognizer.RecognizerAudioFrane(nullptr);
    QCOMPARE(recognizer.queuedBytes(), expected);

    // The next Create starts with an empty queue and pushes again.
    recognizer.CreateAudioRecognizer(format);
    QCOMPARE(recognizer.queuedBytes(), 0);
    recognizer.RecognizerAudioFrane(frame);
    QCOMPARE(recognizer.queuedBytes(), frameBytes);
    devcodec_silent_frame_release(frame);
}

void TestAudioRecognizer::releaseClearsTags()
{
    const QString path = tagged("song.mp3", "tagged-release.mp3", true);
    QVERIFY(!path.isEmpty());
    TKAudioRecognizer recognizer;
    recognizer.CreateAudioRecognizerFromFilepath(path);
    QVERIFY(!recognizer.GetAudioTagInfo().title.isEmpty());
    // Release clears the completed flag, the tags and the cover.
    recognizer.ReleaseAudioRecognizer();
    QVERIFY(!recognizer.GetRecognizerCompleted());
    QVERIFY(recognizer.GetAudioTagInfo().title.isEmpty());
    QVERIFY(recognizer.GetAudioTagInfo().coverImage.isEmpty());
}

QTEST_GUILESS_MAIN(TestAudioRecognizer)
#include "tst_audiorecognizer.moc"
