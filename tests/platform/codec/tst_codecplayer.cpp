// The codec library's player: pictures at their time, seeking, stepping,
// snapshots and PCM blocks, with sound going to the null sink; pictures shown
// as the file says, the decode watchdog, and a release that does not wait.

#include "EventWait.h"
#include "LocalHttpServer.h"
#include "MediaFixtures.h"
#include "ravel_codec.h"

#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include <climits>
#include <memory>
#include <mutex>

namespace {

// One second in microseconds, the unit of every time the player reports; 40000 is then one picture
// step, and openPlayer's 50000 is 50 ms.
constexpr int64_t kSecond = 1000000;

// Counts the pictures a callback gets, on the player's threads.
struct FrameLog
{
    // Guards every field: record runs on the player's threads while the test reads, so reads of
    // size or format outside count() take the lock first.
    std::mutex mutex;
    int frames = 0;
    // -1 until a first picture arrives; each later picture overwrites format and size with its
    // own.
    int format = -1;
    QSize size;
    // Starts true and only ever turns false, so one picture missing a plane fails the check for
    // good.
    bool planesComplete = true;

    static void record(void* context, void* frame)
    {
        auto* log = static_cast<FrameLog*>(context);
        std::lock_guard<std::mutex> lock(log->mutex);
        ++log->frames;
        log->format = devcodec_frame_format(frame);
        log->size = QSize(devcodec_frame_width(frame), devcodec_frame_height(frame));
        // Three planes are expected in each picture, each with data and a positive line size.
        for (int plane = 0; plane < 3; ++plane) {
            if (!devcodec_frame_data(frame, plane) || devcodec_frame_line_size(frame, plane) <= 0)
                log->planesComplete = false;
        }
    }
    int count()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return frames;
    }
};

struct PlayerRelease
{
    // unique_ptr calls this only for a non-null player, so an empty PlayerPtr releases nothing.
    void operator()(devcodec_player_t* player) const { devcodec_player_release(player); }
};
using PlayerPtr = std::unique_ptr<devcodec_player_t, PlayerRelease>;

// A player opened on a file; the stream's only other hold is the player's.
PlayerPtr openPlayer(const QByteArray& path, int width = 0, int height = 0)
{
    devcodec_stream_t* stream = devcodec_stream_open_file(path.constData(), 0);
    PlayerPtr player(devcodec_player_create(-1));
    // Both the stream and the open must succeed; a null stream never reaches open_stream.
    const bool opened = stream && devcodec_player_open_stream(player.get(), stream, width, height, 0, 0);
    // Released on both paths: on failure nothing else holds the stream, and returning nullptr
    // releases the player through PlayerRelease.
    devcodec_stream_release(stream);
    if (!opened)
        return nullptr;
    // 50000 is 50 ms in kSecond's units, the window that pcmBlocksCarryAWavHeader bounds its block
    // by.
    devcodec_player_set_param(player.get(), 50000);
    return player;
}

quint32 headerField(const unsigned char* block, int at)
{
    // A little-endian 32-bit field of the 44-byte WAV header: offset 4 is the RIFF size, 24 the
    // sample rate and 40 the data size.
    return qFromLittleEndian<quint32>(block + at);
}

// Whether the player shows a picture within a frame of time; it shows none
// (INT64_MIN) before the first.
bool showsNear(devcodec_player_t* player, int64_t time)
{
    const int64_t shown = devcodec_player_video_time(player);
    // INT64_MIN is tested first, so the subtraction never overflows; the tolerance of 40000 is one
    // picture step.
    return shown != INT64_MIN && qAbs(shown - time) <= 40000;
}

bool ffmpeg(const QStringList& arguments)
{
    QProcess process;
    // -nostdin keeps ffmpeg from reading the test's input, and -y lets it overwrite. If ffmpeg
    // cannot start, waitForFinished returns false.
    process.start("ffmpeg", QStringList{"-nostdin", "-hide_banner", "-loglevel", "error", "-y"} + arguments);
    return process.waitForFinished(EventWait::kDeadlineMs) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

QImage bmpImage(unsigned char* bmp, int length)
{
    QImage image;
    // A null buffer gives a null image of size 0 × 0, so a later size check fails.
    if (bmp)
        image.loadFromData(bmp, length, "BMP");
    return image;
}

// The prober's picture at the start: the thumbnail's road.
QImage thumbnail(const QByteArray& path)
{
    QImage image;
    devcodec_prober_t* prober = devcodec_prober_create(-1);
    if (devcodec_prober_open_file(prober, path.constData())) {
        unsigned char* bmp = devcodec_prober_decode_frame(prober, 0, 1, 0, 0, 0);
        // A BMP file stores its total length at byte 2, little-endian, so that is how many bytes
        // are handed to the loader.
        image = bmp ? bmpImage(bmp, int(qFromLittleEndian<quint32>(bmp + 2))) : QImage();
        devcodec_prober_free_frame(bmp);
    }
    devcodec_prober_release(prober);
    return image;
}

// The colours at the middles of the picture's quarters, row by row.
QVector<QColor> quarters(const QImage& image)
{
    QVector<QColor> colours;
    // The middle of each quarter: for 64 × 48 that is x 16 or 48 and y 12 or 36, in the order
    // top-left, top-right, bottom-left, bottom-right.
    for (int row = 0; row < 2; ++row) {
        for (int column = 0; column < 2; ++column)
            colours << image.pixelColor(image.width() * (1 + 2 * column) / 4, image.height() * (1 + 2 * row) / 4);
    }
    return colours;
}

bool near(const QVector<QColor>& shown, const QVector<QColor>& expected)
{
    for (int i = 0; i < expected.size(); ++i) {
        // Each channel may stray by 48 of 255, room for the lossy mpeg4 round trip between the
        // drawn colours and the decoded ones.
        if (qAbs(shown[i].red() - expected[i].red()) > 48 || qAbs(shown[i].green() - expected[i].green()) > 48
            || qAbs(shown[i].blue() - expected[i].blue()) > 48)
            return false;
    }
    return shown.size() == expected.size();
}

// Sets the decode budget the players and conversions made meanwhile take.
struct DecodeBudget
{
    // An empty budget sets nothing, so the library keeps its own budget. The destructor unsets the
    // variable in every case, so no later test inherits a budget.
    explicit DecodeBudget(const QByteArray& milliseconds)
    {
        if (!milliseconds.isEmpty())
            qputenv("PARLOWE_DECODE_BUDGET_MS", milliseconds);
    }
    ~DecodeBudget() { qunsetenv("PARLOWE_DECODE_BUDGET_MS"); }
};

} // namespace

// QtTest runs these slots in declaration order after initTestCase; the later slots open the
// fixtures it made in m_made by name.
class TestCodecPlayer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void opensTheClip();
    void playsToTheEndAndStops();
    void pauseHoldsTheClock();
    void seekShowsAPictureNearItsTime();
    void framesStepBothWays();
    void previewsComeAtTheAskedSize();
    void snapshotsLoadAsImages();
    void pcmBlocksCarryAWavHeader();
    void volumeZeroGivesSilentLevels();
    void soundOnlyPlaysOnTheWallClock();
    void playsWithoutASoundServer();
    void soundReachesTheSink_data();
    void soundReachesTheSink();
    void openParameters_data();
    void openParameters();
    void refusesWhatIsNoMedia();
    void twoPlayersAtOnce();
    void showsThePictureAsTheFileDoes_data();
    void showsThePictureAsTheFileDoes();
    void aDecodePastItsBudgetEndsPlaying_data();
    void aDecodePastItsBudgetEndsPlaying();
    void releaseDoesNotWaitForTheReadUnderWay();

private:
    QString made(const QString& name) const { return m_made.filePath(name); }

    MediaFixtures m_media;
    // Holds the files initTestCase makes with ffmpeg; it is removed along with the test object.
    QTemporaryDir m_made;
};

void TestCodecPlayer::initTestCase()
{
    REQUIRE_MEDIA_FIXTURES(m_media);
    // Players send sound to the null sink unless a slot changes the variable, and those slots put
    // null back right after opening their player.
    qputenv("PARLOWE_AUDIO", "null");
    // Four coloured quarters, stored as they are and with each display rotation a phone writes.
    QVERIFY(ffmpeg({"-f", "lavfi", "-i",
                    "color=c=red:s=64x48:r=10:d=1,drawbox=x=32:y=0:w=32:h=24:c=lime:t=fill,"
                    "drawbox=x=0:y=24:w=32:h=24:c=blue:t=fill,drawbox=x=32:y=24:w=32:h=24:c=white:t=fill",
                    "-c:v", "mpeg4", "-q:v", "2", made("turn0.mp4")}));
    // -c copy keeps the pictures byte for byte; only the video stream's rotate tag differs between
    // the four files.
    for (const char* degrees : {"90", "180", "270"}) {
        QVERIFY(ffmpeg({"-i", made("turn0.mp4"), "-c", "copy", "-metadata:s:v:0", QString("rotate=") + degrees,
                        made(QString("turn%1.mp4").arg(degrees))}));
    }
    // Full-size pictures of noise: each packet a costly decode.
    QVERIFY(ffmpeg({"-f", "lavfi", "-i", "color=c=gray:s=1920x1080:r=5:d=1,noise=alls=100:allf=t", "-c:v", "mpeg4",
                    "-q:v", "2", "-g", "1", made("noise1080.mp4")}));
    // Its index first, so that the first half of the file opens it.
    QVERIFY(ffmpeg({"-i", m_media.path("sound2s.mp4"), "-c", "copy", "-movflags", "+faststart", made("fast.mp4")}));
}

void TestCodecPlayer::opensTheClip()
{
    PlayerPtr player = openPlayer(m_media.utf8("sound2s.mp4"));
    QVERIFY(player);
    // Within a tenth of a second either side of 2 s, that is 1.9 to 2.1 s.
    QVERIFY(qAbs(devcodec_player_duration(player.get()) - 2 * kSecond) < kSecond / 10);
    QVERIFY(devcodec_player_has_video(player.get()));
    QVERIFY(devcodec_player_has_audio(player.get()));
    QCOMPARE(devcodec_player_video_width(player.get()), 320);
    QCOMPARE(devcodec_player_video_height(player.get()), 240);
    int numerator = 0;
    int denominator = 0;
    devcodec_player_display_aspect(player.get(), &numerator, &denominator);
    QCOMPARE(numerator, 4);
    QCOMPARE(denominator, 3);
    // 0 is the paused state and 1 playing; a freshly opened player is not playing and sits at time
    // 0.
    QCOMPARE(devcodec_player_play_state(player.get()), 0);
    QCOMPARE(devcodec_player_current_time(player.get()), int64_t(0));
    QVERIFY(!devcodec_player_is_end(player.get()));
    // The first picture is shown without playing.
    WAIT_FOR_COMPARE(devcodec_player_video_time(player.get()), int64_t(0));
}

void TestCodecPlayer::playsToTheEndAndStops()
{
    PlayerPtr player = openPlayer(m_media.utf8("sound2s.mp4"));
    QVERIFY(player);
    FrameLog log;
    devcodec_player_set_preview_callback(player.get(), &FrameLog::record, &log);
    QVERIFY(devcodec_player_play(player.get()));
    QCOMPARE(devcodec_player_play_state(player.get()), 1);
    // Half a second of play at 40000 per picture is about a dozen pictures, so more than two must
    // have reached the callback.
    WAIT_FOR(devcodec_player_current_time(player.get()) > kSecond / 2);
    {
        // Locked because the callback keeps writing these fields while playback goes on.
        std::lock_guard<std::mutex> lock(log.mutex);
        QVERIFY(log.frames > 2);
        QCOMPARE(log.format, 0);
        QCOMPARE(log.size, QSize(320, 240));
        QVERIFY(log.planesComplete);
    }
    WAIT_FOR(devcodec_player_is_end(player.get()));
    QCOMPARE(devcodec_player_play_state(player.get()), 0);
    // At the end the clock stops exactly on the duration, not past it.
    QCOMPARE(devcodec_player_current_time(player.get()), devcodec_player_duration(player.get()));
    QVERIFY(devcodec_player_video_time(player.get()) > kSecond * 19 / 10);

    devcodec_player_stop(player.get());
    // stop rewinds the clock at once, while the first picture comes back later, hence the wait
    // below.
    QCOMPARE(devcodec_player_current_time(player.get()), int64_t(0));
    QVERIFY(!devcodec_player_is_end(player.get()));
    WAIT_FOR(devcodec_player_video_time(player.get()) < kSecond / 10);
}

void TestCodecPlayer::pauseHoldsTheClock()
{
    PlayerPtr player = openPlayer(m_media.utf8("sound2s.mp4"));
    QVERIFY(player);
    QVERIFY(devcodec_player_play(player.get()));
    WAIT_FOR(devcodec_player_current_time(player.get()) > kSecond / 5);
    QVERIFY(devcodec_player_pause(player.get()));
    const int64_t held = devcodec_player_current_time(player.get());
    // Any late clock update gets 150 ms to show; the held time must survive it unchanged.
    EventWait::letStraysShow(150);
    QCOMPARE(devcodec_player_current_time(player.get()), held);
    QCOMPARE(devcodec_player_play_state(player.get()), 0);
    QVERIFY(devcodec_player_play(player.get()));
    // Playing again resumes from the held time instead of restarting.
    WAIT_FOR(devcodec_player_current_time(player.get()) > held);
}

void TestCodecPlayer::seekShowsAPictureNearItsTime()
{
    PlayerPtr player = openPlayer(m_media.utf8("sound2s.mp4"));
    QVERIFY(player);
    FrameLog log;
    devcodec_player_set_preview_callback(player.get(), &FrameLog::record, &log);
    QVERIFY(devcodec_player_seek(player.get(), kSecond));
    // The clock takes the seek target at once; the picture for it arrives asynchronously.
    QCOMPARE(devcodec_player_current_time(player.get()), kSecond);
    WAIT_FOR(showsNear(player.get(), kSecond));
    const int before = log.count();
    // refresh_frame sends the current picture to the callback again without moving, so the count
    // grows and the time stays near 1 s.
    devcodec_player_refresh_frame(player.get());
    WAIT_FOR(log.count() > before);
    QVERIFY(showsNear(player.get(), kSecond));

    // A dragged slider ends with an exact seek.
    devcodec_player_seek_begin(player.get(), 2000000);
    QVERIFY(devcodec_player_seek(player.get(), kSecond / 2));
    devcodec_player_seek_end(player.get());
    WAIT_FOR(showsNear(player.get(), kSecond / 2));
}

void TestCodecPlayer::framesStepBothWays()
{
    PlayerPtr player = openPlayer(m_media.utf8("sound2s.mp4"));
    QVERIFY(player);
    QVERIFY(devcodec_player_seek(player.get(), kSecond));
    WAIT_FOR(showsNear(player.get(), kSecond));
    // Steps are exact, not near: each moves the shown time by one 40000 µs step, and does so
    // before frame_step returns, since no wait follows.
    const int64_t start = devcodec_player_video_time(player.get());
    QVERIFY(devcodec_player_frame_step(player.get(), 1));
    QCOMPARE(devcodec_player_video_time(player.get()), start + 40000);
    QVERIFY(devcodec_player_frame_step(player.get(), 1));
    QCOMPARE(devcodec_player_video_time(player.get()), start + 80000);
    QVERIFY(devcodec_player_frame_step(player.get(), -1));
    QCOMPARE(devcodec_player_video_time(player.get()), start + 40000);
    // Stepping never starts playback.
    QCOMPARE(devcodec_player_play_state(player.get()), 0);
}

void TestCodecPlayer::previewsComeAtTheAskedSize()
{
    // 160 × 120 is the preview size; the original callback still gets the file's 320 × 240.
    PlayerPtr player = openPlayer(m_media.utf8("sound2s.mp4"), 160, 120);
    QVERIFY(player);
    FrameLog preview;
    FrameLog original;
    devcodec_player_set_preview_callback(player.get(), &FrameLog::record, &preview);
    devcodec_player_set_original_callback(player.get(), &FrameLog::record, &original);
    devcodec_player_refresh_frame(player.get());
    WAIT_FOR(preview.count() > 0 && original.count() > 0);
    // Both logs stay locked to the end of the test, so no callback can change a size between the
    // two comparisons.
    std::lock_guard<std::mutex> lockPreview(preview.mutex);
    std::lock_guard<std::mutex> lockOriginal(original.mutex);
    QCOMPARE(preview.size, QSize(160, 120));
    QCOMPARE(original.size, QSize(320, 240));
}

void TestCodecPlayer::snapshotsLoadAsImages()
{
    PlayerPtr player = openPlayer(m_media.utf8("sound2s.mp4"));
    QVERIFY(player);
    // Snapshots are taken only once a picture is shown.
    WAIT_FOR(devcodec_player_video_time(player.get()) != INT64_MIN);
    for (const QSize& size : {QSize(0, 0), QSize(160, 100)}) {
        int length = 0;
        // A size of 0 × 0 asks for the file's own 320 × 240; 160 × 100 comes back at exactly that
        // size, though it is not 4:3.
        unsigned char* bytes = devcodec_player_snapshot(player.get(), size.width(), size.height(), 0, &length);
        QVERIFY(bytes);
        QImage image;
        // No format is named: the loader detects it from the bytes.
        QVERIFY(image.loadFromData(bytes, length));
        QCOMPARE(image.size(), size.isNull() ? QSize(320, 240) : size);
        devcodec_player_free_snapshot(bytes);
    }
}

void TestCodecPlayer::pcmBlocksCarryAWavHeader()
{
    PlayerPtr player = openPlayer(m_media.utf8("sound2s.mp4"));
    QVERIFY(player);
    QVERIFY(devcodec_player_play(player.get()));
    unsigned char* block = nullptr;
    WAIT_FOR((block = devcodec_player_pcm_block(player.get(), 1)) != nullptr);
    // Offsets from the canonical header: "RIFF" at 0 and "WAVEfmt " at 8, with the 44-byte header
    // ending where the samples begin.
    QCOMPARE(QByteArray(reinterpret_cast<char*>(block), 4), QByteArray("RIFF"));
    QCOMPARE(QByteArray(reinterpret_cast<char*>(block) + 8, 8), QByteArray("WAVEfmt "));
    QCOMPARE(headerField(block, 24), 44100u);
    const quint32 bytes = headerField(block, 40);
    // Two bytes a sample, so the data size is even.
    QVERIFY(bytes > 0 && bytes % 2 == 0);
    // A 50 ms window holds at most 2205 samples at 44.1 kHz.
    QVERIFY(bytes <= 2206 * 2);
    // The RIFF size counts everything after its own 8 bytes: the 36 remaining header bytes plus
    // the data.
    QCOMPARE(headerField(block, 4), 36 + bytes);
    quint32 loudest = 0;
    for (quint32 i = 0; i < bytes / 2; ++i)
        loudest = qMax<quint32>(loudest, qFromLittleEndian<quint16>(block + 44 + 2 * i));
    // Some sample must read above 1000, so the block is not silence.
    QVERIFY(loudest > 1000);
    devcodec_player_free_pcm_block(block);
}

void TestCodecPlayer::volumeZeroGivesSilentLevels()
{
    PlayerPtr player = openPlayer(m_media.utf8("sound2s.mp4"));
    QVERIFY(player);
    // set_volume is called between volume_update(1) and volume_update(0); with the volume at 0,
    // every sample must be exactly 0, not merely quiet.
    devcodec_player_volume_update(player.get(), 1);
    devcodec_player_set_volume(player.get(), 0);
    devcodec_player_volume_update(player.get(), 0);
    QVERIFY(devcodec_player_play(player.get()));
    unsigned char* block = nullptr;
    WAIT_FOR((block = devcodec_player_pcm_block(player.get(), 1)) != nullptr);
    const quint32 bytes = headerField(block, 40);
    for (quint32 i = 0; i < bytes / 2; ++i)
        QCOMPARE(qFromLittleEndian<quint16>(block + 44 + 2 * i), quint16(0));
    devcodec_player_free_pcm_block(block);
}

void TestCodecPlayer::soundOnlyPlaysOnTheWallClock()
{
    PlayerPtr player = openPlayer(m_media.utf8("song.m4a"));
    QVERIFY(player);
    QVERIFY(!devcodec_player_has_video(player.get()));
    QVERIFY(devcodec_player_has_audio(player.get()));
    // Without video, frame stepping and snapshots are refused.
    QVERIFY(!devcodec_player_frame_step(player.get(), 1));
    QVERIFY(!devcodec_player_snapshot(player.get(), 0, 0, 0, nullptr));
    QVERIFY(devcodec_player_play(player.get()));
    WAIT_FOR(devcodec_player_is_end(player.get()));
    // As with video, the clock stops exactly at the duration.
    QCOMPARE(devcodec_player_current_time(player.get()), devcodec_player_duration(player.get()));
    // Play after the end starts again from the beginning.
    QVERIFY(devcodec_player_play(player.get()));
    QVERIFY(!devcodec_player_is_end(player.get()));
    QVERIFY(devcodec_player_current_time(player.get()) < kSecond);
}

void TestCodecPlayer::playsWithoutASoundServer()
{
    // The test sandbox has no sound server: the player falls back to the null sink.
    qunsetenv("PARLOWE_AUDIO");
    PlayerPtr player = openPlayer(m_media.utf8("song.m4a"));
    qputenv("PARLOWE_AUDIO", "null");
    QVERIFY(player);
    QVERIFY(devcodec_player_play(player.get()));
    WAIT_FOR(devcodec_player_is_end(player.get()));
}

void TestCodecPlayer::soundReachesTheSink_data()
{
    QTest::addColumn<unsigned>("volume");
    QTest::newRow("as recorded") << 100u;
    QTest::newRow("muted") << 0u;
}

void TestCodecPlayer::soundReachesTheSink()
{
    QFETCH(unsigned, volume);
    QTemporaryDir work;
    const QString heard = work.filePath("heard.raw");
    // "file:" followed by a path sends the sound to that file. The variable is reset to null right
    // after opening, yet the file still fills during play.
    qputenv("PARLOWE_AUDIO", "file:" + heard.toUtf8());
    PlayerPtr player = openPlayer(m_media.utf8("song.m4a"));
    qputenv("PARLOWE_AUDIO", "null");
    QVERIFY(player);
    devcodec_player_set_volume(player.get(), volume);
    QVERIFY(devcodec_player_play(player.get()));
    WAIT_FOR(devcodec_player_is_end(player.get()));
    // The player is released before the file is read, so the sink is done with the file by then.
    player.reset();
    QFile file(heard);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray samples = file.readAll();
    // The 2 s tone at 44.1 kHz, 2 bytes a sample, each sample once.
    QVERIFY2(qAbs(samples.size() - 2 * 44100 * 2) < 44100 * 2 / 5, qPrintable(QString::number(samples.size())));
    int loudest = 0;
    for (int i = 0; i + 1 < samples.size(); i += 2)
        loudest = qMax(loudest, qAbs(int(qFromLittleEndian<qint16>(samples.constData() + i))));
    // Muted, the file still has its full length, but of samples no louder than 1000.
    QCOMPARE(loudest > 1000, volume > 0);
}

void TestCodecPlayer::openParameters_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<uint>("value");
    QTest::addColumn<bool>("accepted");
    // The value is read as bits: 1 alone and 2 alone are accepted, while 0, 3, the unknown 4 and 2
    // on song.m4a, which has no pictures, are refused.
    QTest::newRow("nothing") << "sound2s.mp4" << 0u << false;
    QTest::newRow("unknown bit") << "sound2s.mp4" << 4u << false;
    QTest::newRow("no pictures") << "sound2s.mp4" << 1u << true;
    QTest::newRow("no sound") << "sound2s.mp4" << 2u << true;
    QTest::newRow("neither") << "sound2s.mp4" << 3u << false;
    QTest::newRow("no sound in a song") << "song.m4a" << 2u << false;
}

void TestCodecPlayer::openParameters()
{
    QFETCH(QString, file);
    QFETCH(uint, value);
    QFETCH(bool, accepted);
    PlayerPtr player = openPlayer(m_media.utf8(file));
    QVERIFY(player);
    QCOMPARE(devcodec_player_apply_open_param(player.get(), value) != 0, accepted);
    // Once sound is dropped, the player reports none, still plays and hands out no PCM blocks.
    if (accepted && value == 2) {
        QVERIFY(!devcodec_player_has_audio(player.get()));
        QVERIFY(devcodec_player_play(player.get()));
        QVERIFY(!devcodec_player_pcm_block(player.get(), 1));
    }
}

void TestCodecPlayer::refusesWhatIsNoMedia()
{
    // garbage.bin fails to open, so openPlayer returns an empty pointer.
    QVERIFY(!openPlayer(m_media.utf8("garbage.bin")));
    PlayerPtr player(devcodec_player_create(-1));
    // A player never opened refuses play, pause and seek, keeps the clock at 0 and shows no
    // picture (INT64_MIN).
    QVERIFY(!devcodec_player_open_stream(player.get(), nullptr, 0, 0, 0, 0));
    QVERIFY(!devcodec_player_play(player.get()));
    QVERIFY(!devcodec_player_pause(player.get()));
    QVERIFY(!devcodec_player_seek(player.get(), kSecond));
    QCOMPARE(devcodec_player_current_time(player.get()), int64_t(0));
    QCOMPARE(devcodec_player_video_time(player.get()), int64_t(INT64_MIN));
    QVERIFY(!devcodec_player_pcm_block(player.get(), 1));
    // A null player is refused, and releasing null does nothing.
    QVERIFY(!devcodec_player_play(nullptr));
    devcodec_player_release(nullptr);

    // An interrupted player's streams stop reading.
    devcodec_interrupt_t* interrupt = devcodec_player_interrupt_handle(player.get());
    // The stream is opened under the interrupt handle of a player that never opened anything.
    devcodec_stream_t* stream =
        devcodec_stream_open_file_interruptible(m_media.utf8("song.mp3").constData(), 0, interrupt);
    char byte = 0;
    QCOMPARE(devcodec_stream_read(stream, &byte, 1), int64_t(1));
    // While the interrupt is set to 1, a read fails with -1; setting it back to 0 lets the next
    // read succeed, so it is not sticky.
    devcodec_interrupt(interrupt, 1);
    QCOMPARE(devcodec_stream_read(stream, &byte, 1), int64_t(-1));
    devcodec_interrupt(interrupt, 0);
    QCOMPARE(devcodec_stream_read(stream, &byte, 1), int64_t(1));
    devcodec_stream_release(stream);
}

void TestCodecPlayer::twoPlayersAtOnce()
{
    PlayerPtr first = openPlayer(m_media.utf8("sound2s.mp4"));
    // The second runs downscaled to 320 × 180 alongside the first, each with its own log.
    PlayerPtr second = openPlayer(m_media.utf8("clip1080.mp4"), 320, 180);
    QVERIFY(first && second);
    FrameLog firstLog;
    FrameLog secondLog;
    devcodec_player_set_preview_callback(first.get(), &FrameLog::record, &firstLog);
    devcodec_player_set_preview_callback(second.get(), &FrameLog::record, &secondLog);
    QVERIFY(devcodec_player_play(first.get()));
    QVERIFY(devcodec_player_play(second.get()));
    WAIT_FOR(devcodec_player_is_end(first.get()));
    // The second is rewound once the first ends, so it is still showing pictures while both counts
    // are awaited.
    QVERIFY(devcodec_player_seek(second.get(), 0));
    WAIT_FOR(firstLog.count() > 10 && secondLog.count() > 2);
    std::lock_guard<std::mutex> lock(secondLog.mutex);
    QCOMPARE(secondLog.size, QSize(320, 180));
}

void TestCodecPlayer::showsThePictureAsTheFileDoes_data()
{
    QTest::addColumn<int>("degrees");
    for (int degrees : {0, 90, 180, 270})
        QTest::addRow("turned %d", degrees) << degrees;
}

void TestCodecPlayer::showsThePictureAsTheFileDoes()
{
    QFETCH(int, degrees);
    const QByteArray path = made(QString("turn%1.mp4").arg(degrees)).toUtf8();
    // 90 and 270 turn the picture sideways, swapping 64 × 48 to 48 × 64 and 4:3 to 3:4.
    const bool sideways = degrees % 180 != 0;
    const QSize shownSize = sideways ? QSize(48, 64) : QSize(64, 48);
    PlayerPtr player = openPlayer(path);
    QVERIFY(player);
    QCOMPARE(QSize(devcodec_player_video_width(player.get()), devcodec_player_video_height(player.get())), shownSize);
    int numerator = 0;
    int denominator = 0;
    devcodec_player_display_aspect(player.get(), &numerator, &denominator);
    QCOMPARE(QSize(numerator, denominator), sideways ? QSize(3, 4) : QSize(4, 3));

    FrameLog original;
    devcodec_player_set_original_callback(player.get(), &FrameLog::record, &original);
    WAIT_FOR(devcodec_player_video_time(player.get()) != INT64_MIN);
    // The callback was set after the first picture may already have been sent, so refresh_frame
    // sends it again.
    devcodec_player_refresh_frame(player.get());
    WAIT_FOR(original.count() > 0);
    {
        std::lock_guard<std::mutex> lock(original.mutex);
        QCOMPARE(original.size, shownSize);
    }
    int length = 0;
    unsigned char* bmp = devcodec_player_snapshot(player.get(), 0, 0, 0, &length);
    const QImage shown = bmpImage(bmp, length);
    devcodec_player_free_snapshot(bmp);
    QCOMPARE(shown.size(), shownSize);

    // The stored quarters turned as FFmpeg's command line shows the file, and as the thumbnail does.
    const QColor red(255, 0, 0), lime(0, 255, 0), blue(0, 0, 255), white(255, 255, 255);
    // Each row lists top-left, top-right, bottom-left, bottom-right. For 90, red moves from
    // top-left to bottom-left and lime from top-right to top-left: a quarter turn anticlockwise.
    const QMap<int, QVector<QColor>> upright{{0, {red, lime, blue, white}},
                                             {90, {lime, white, red, blue}},
                                             {180, {white, blue, lime, red}},
                                             {270, {blue, red, white, lime}}};
    // On failure the message shows the top-left colour found.
    QVERIFY2(near(quarters(shown), upright[degrees]), qPrintable(QColor(quarters(shown)[0]).name()));
    const QImage thumb = thumbnail(path);
    QCOMPARE(thumb.size(), shownSize);
    // The prober's thumbnail must match the player's snapshot quarter by quarter.
    QVERIFY(near(quarters(shown), quarters(thumb)));
}

void TestCodecPlayer::aDecodePastItsBudgetEndsPlaying_data()
{
    QTest::addColumn<QByteArray>("budget");
    QTest::addColumn<bool>("fails");
    // The real budget lets the costliest pictures through; one far below a
    // picture's decode ends the decoding at the first.
    QTest::newRow("the real budget") << QByteArray() << false;
    QTest::newRow("a budget of 1 ms") << QByteArray("1") << true;
}

void TestCodecPlayer::aDecodePastItsBudgetEndsPlaying()
{
    QFETCH(QByteArray, budget);
    QFETCH(bool, fails);
    // Kept for the whole test, so the player below is created while the budget is set.
    const DecodeBudget set(budget);
    PlayerPtr player = openPlayer(made("noise1080.mp4").toUtf8());
    QVERIFY(player);
    FrameLog frames;
    devcodec_player_set_original_callback(player.get(), &FrameLog::record, &frames);
    QVERIFY(devcodec_player_play(player.get()));
    WAIT_FOR(devcodec_player_is_end(player.get()));
    // decode_failed reports 1 once the budget was passed and 0 otherwise.
    QCOMPARE(devcodec_player_decode_failed(player.get()), fails ? 1 : 0);
    // Past the budget no picture is decoded, also after a seek; else all five are shown.
    if (fails) {
        // Seeking and playing again does not clear the failure: still no picture reaches the
        // callback.
        QVERIFY(devcodec_player_seek(player.get(), 0));
        QVERIFY(devcodec_player_play(player.get()));
        WAIT_FOR(devcodec_player_is_end(player.get()));
    }
    // No picture at all exactly when the budget fails; under the real budget at least one arrives.
    QCOMPARE(frames.count() == 0, fails);
}

void TestCodecPlayer::releaseDoesNotWaitForTheReadUnderWay()
{
    // The server holds back the clip's second half: the player's reading
    // thread waits on the network, under an interrupt that release does not
    // set (another player's), until the read's own limit of seconds.
    QFile clip(made("fast.mp4"));
    QVERIFY(clip.open(QIODevice::ReadOnly));
    LocalHttpServer server;
    LocalHttpServer::Reply reply;
    reply.behaviour = LocalHttpServer::Behaviour::Ranges;
    reply.body = clip.readAll();
    reply.holdFrom = reply.body.size() / 2;
    server.setReply("/clip.mp4", reply);
    // The bystander lives to the end of the test, so its interrupt handle, under which the stream
    // reads, stays valid and is never set.
    PlayerPtr bystander(devcodec_player_create(-1));
    devcodec_stream_t* stream = devcodec_stream_open_url_interruptible(
        server.url("/clip.mp4").toUtf8().constData(), 0, devcodec_player_interrupt_handle(bystander.get()));
    QVERIFY(stream);
    PlayerPtr player(devcodec_player_create(-1));
    QVERIFY(devcodec_player_open_stream(player.get(), stream, 0, 0, 0, 0));
    // The test's hold on the stream is dropped; the player keeps its own.
    devcodec_stream_release(stream);
    FrameLog frames;
    devcodec_player_set_preview_callback(player.get(), &FrameLog::record, &frames);
    QVERIFY(devcodec_player_play(player.get()));
    // Playing has passed a third of the clip: the reader, ahead of it, waits at the half.
    WAIT_FOR(devcodec_player_video_time(player.get()) > 2 * kSecond / 3);
    // Exactly one connection waits on the held half at this point.
    QCOMPARE(server.heldConnections(), 1);

    player.reset();
    // Released while the read still waits; no callback runs after it.
    QCOMPARE(server.heldConnections(), 1);
    const int counted = frames.count();
    // The released player ends in the background and lets the connection go.
    WAIT_FOR_COMPARE(server.heldConnections(), 0);
    // The count taken after release must not change, even once the held read has ended.
    QCOMPARE(frames.count(), counted);
}

QTEST_GUILESS_MAIN(TestCodecPlayer)
#include "tst_codecplayer.moc"
