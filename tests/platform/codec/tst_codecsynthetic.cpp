// Synthetic tracks, their player, the watermark object and colour conversion
// of the codec library.

#include "EventWait.h"
#include "SoundWritten.h"
#include "ToneWav.h"
#include "ravel_codec.h"

#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QtTest>

#include <mutex>

namespace {

// Times here are in microseconds: a second is a million of them, so at 25 frames a second one
// frame lasts 40000.
constexpr int64_t kSecond = 1000000;
constexpr int64_t kFrame = 40000; // 25 frames a second

// A picture track of one packed colour from start to end, closed there.
void fillPacked(devcodec_track_t* track, QRgb colour, int width, int height, int64_t start, int64_t end)
{
    // The frame is read straight from this image's bits, so the image must stay alive until both
    // pushes below are done.
    QImage picture(width, height, QImage::Format_ARGB32);
    picture.fill(colour);
    const uint8_t* planes[4] = {picture.constBits()};
    const int lines[4] = {picture.bytesPerLine()};
    // Each range is prepared before its frames are pushed; the player later finds the frame to
    // show from these start and end times.
    devcodec_track_prepare(track, start, end, 0);
    void* frame = devcodec_video_frame_create(30, width, height, 5, planes, lines);
    // The same frame object is pushed twice, once stamped with the range's start and once with its
    // end, and is released only after both pushes.
    devcodec_frame_set_time(frame, start);
    devcodec_track_push_frame(track, frame);
    devcodec_frame_set_time(frame, end);
    devcodec_track_push_frame(track, frame);
    devcodec_silent_frame_release(frame);
    // An empty frame stamped at the end time closes the range; without it, the range is not closed
    // there.
    void* closing = devcodec_empty_frame_create();
    devcodec_frame_set_time(closing, end);
    devcodec_track_push_frame(track, closing);
    devcodec_silent_frame_release(closing);
}

// Owns one video track and one synthetic player, and records each frame the player previews so the
// test can read the latest picture and the count.
struct Synthetic
{
    // The default member initializers below run before this body, so player already exists when
    // keep is registered, with this object as its context.
    Synthetic()
    {
        devcodec_player_set_preview_callback(player, &Synthetic::keep, this);
    }
    // The player is released first, then the track that was opened on it.
    ~Synthetic()
    {
        devcodec_player_release(player);
        devcodec_track_release(video);
    }
    // Preview callback. It may run on a thread other than the test's, which is why the lock guards
    // both last and frames.
    static void keep(void* context, void* frame)
    {
        auto* self = static_cast<Synthetic*>(context);
        // This QImage only wraps the frame's first plane without copying it; copy() below gives
        // last its own pixels, which stay valid after the callback returns.
        const QImage picture(devcodec_frame_data(frame, 0), devcodec_frame_width(frame), devcodec_frame_height(frame),
                             devcodec_frame_line_size(frame, 0), QImage::Format_ARGB32);
        std::lock_guard<std::mutex> guard(self->lock);
        self->last = picture.copy();
        ++self->frames;
    }
    QImage lastPicture()
    {
        std::lock_guard<std::mutex> guard(lock);
        return last;
    }
    int frameCount()
    {
        std::lock_guard<std::mutex> guard(lock);
        return frames;
    }

    devcodec_track_t* video = devcodec_track_create(DEVCODEC_TRACK_VIDEO);
    devcodec_player_t* player = devcodec_player_create(DEVCODEC_PLAYER_SYNTHETIC);
    std::mutex lock;
    QImage last;
    int frames = 0;
};

// Written by countRefill and reset by the test itself; each test builds its own player but shares
// these globals.
int refills = 0;
int64_t refillTime = -1;

int countRefill(void* /*context*/, int64_t time)
{
    ++refills;
    refillTime = time;
    return 2;
}

} // namespace

class TestCodecSynthetic : public QObject
{
    Q_OBJECT

private slots:
    void coloursBecomeYuvOfTheirColourSpace_data();
    void coloursBecomeYuvOfTheirColourSpace();
    void framesHoldUntilTheRangeCloses();
    void seekingAsksForFrames();
    void frameStepsMoveWholeFrames_data();
    void frameStepsMoveWholeFrames();
    void watermarkKeepsItsProportionsInItsBox();
    void optionValuesBeyondThePlayersFormsAreRefused_data();
    void optionValuesBeyondThePlayersFormsAreRefused();
    void backgroundSoundPlaysOverItsRange_data();
    void backgroundSoundPlaysOverItsRange();
    void badValuesAreRefused();
};

// Each row gives one colour-space number, an RGB colour and the Y, Cb and Cr expected for it. In
// the BT.601 red row, Y = 16 + 219 × 0.299 ≈ 81.5 and Cr = 128 + 112 = 240.
void TestCodecSynthetic::coloursBecomeYuvOfTheirColourSpace_data()
{
    QTest::addColumn<int>("colourSpace");
    QTest::addColumn<QColor>("colour");
    QTest::addColumn<int>("luma");
    QTest::addColumn<int>("blueDifference");
    QTest::addColumn<int>("redDifference");
    QTest::newRow("black") << 5 << QColor(0, 0, 0) << 16 << 128 << 128;
    QTest::newRow("white") << 1 << QColor(255, 255, 255) << 235 << 128 << 128;
    QTest::newRow("red, BT.601") << 5 << QColor(255, 0, 0) << 81 << 90 << 240;
    QTest::newRow("red, BT.709") << 1 << QColor(255, 0, 0) << 63 << 102 << 240;
}

void TestCodecSynthetic::coloursBecomeYuvOfTheirColourSpace()
{
    QFETCH(int, colourSpace);
    QFETCH(QColor, colour);
    QFETCH(int, luma);
    QFETCH(int, blueDifference);
    QFETCH(int, redDifference);
    uint8_t y = 0;
    uint8_t u = 0;
    uint8_t v = 0;
    QVERIFY(devcodec_colour_to_yuv(colourSpace, uint8_t(colour.red()), uint8_t(colour.green()),
                                   uint8_t(colour.blue()), &y, &u, &v));
    const QString got = QStringLiteral("%1 %2 %3").arg(y).arg(u).arg(v);
    // Each component may be off by one level, which allows for rounding; got is printed when the
    // check fails.
    QVERIFY2(qAbs(y - luma) <= 1 && qAbs(u - blueDifference) <= 1 && qAbs(v - redDifference) <= 1, qPrintable(got));
}

void TestCodecSynthetic::framesHoldUntilTheRangeCloses()
{
    Synthetic s;
    fillPacked(s.video, 0xFF10C020, 16, 8, 0, 10 * kFrame);
    // The width check below expects 0 because fillPacked gives the track no size, only frames.
    QVERIFY(devcodec_player_open_tracks(s.player, s.video, nullptr, 0, 0, 0, 0, 0));
    QVERIFY(devcodec_player_set_frame_rate(s.player, 25, 1));
    QCOMPARE(devcodec_player_duration(s.player), 10 * kFrame);
    QCOMPARE(devcodec_player_video_width(s.player), 0); // the track was given no size
    QVERIFY(devcodec_player_has_video(s.player));
    QVERIFY(!devcodec_player_has_audio(s.player));
    QVERIFY(devcodec_player_activate(s.player, 1));
    // Activating the player shows the frame at the current time once, before any play or seek.
    WAIT_FOR_COMPARE(s.frameCount(), 1);
    QCOMPARE(s.lastPicture().pixel(3, 3), 0xFF10C020u);

    // A later range in another colour, after a gap.
    fillPacked(s.video, 0xFF2020F0, 16, 8, 20 * kFrame, 30 * kFrame);
    // 25 frames falls inside the second range, which runs from frame 20 to frame 30.
    QVERIFY(devcodec_player_seek(s.player, 25 * kFrame));
    WAIT_FOR_COMPARE(s.lastPicture().pixel(3, 3), 0xFF2020F0u);
    const int shown = s.frameCount();
    // In the gap no frame holds, so nothing new is shown.
    QVERIFY(devcodec_player_seek(s.player, 15 * kFrame));
    QVERIFY(devcodec_player_frame_step(s.player, 1));
    // Gives late preview callbacks time to arrive before the count is compared, so a frame shown
    // by mistake would be caught.
    EventWait::letStraysShow(50);
    QCOMPARE(s.frameCount(), shown);

    QVERIFY(devcodec_player_seek(s.player, 28 * kFrame));
    QVERIFY(devcodec_player_play(s.player));
    // Play runs from frame 28 to the close of the last range at 30 × 40000 = 1200000, and stops
    // there.
    WAIT_FOR(devcodec_player_is_end(s.player));
    QVERIFY(!devcodec_player_play_state(s.player));
    QCOMPARE(devcodec_player_current_time(s.player), 30 * kFrame);
}

void TestCodecSynthetic::seekingAsksForFrames()
{
    Synthetic s;
    fillPacked(s.video, 0xFF000000, 16, 8, 0, 10 * kFrame);
    devcodec_track_set_refill_callback(s.video, countRefill, nullptr);
    QVERIFY(devcodec_player_open_tracks(s.player, s.video, nullptr, 0, 0, 0, 0, 0));
    // Reset after opening, so that only the seeks below are counted.
    refills = 0;
    devcodec_player_seek(s.player, 3 * kFrame);
    // With the track's refill-on-seek parameter unset, a seek asks for no frames.
    QCOMPARE(refills, 0);
    devcodec_track_set_param(s.video, DEVCODEC_TRACK_REFILL_ON_SEEK, 1);
    devcodec_player_seek(s.player, 4 * kFrame);
    // Once the parameter is set, the next seek calls the refill callback once, with the seek's
    // target time of 4 × 40000 = 160000.
    QCOMPARE(refills, 1);
    QCOMPARE(refillTime, 4 * kFrame);
}

void TestCodecSynthetic::frameStepsMoveWholeFrames_data()
{
    QTest::addColumn<int>("numerator");
    QTest::addColumn<int>("denominator");
    QTest::addColumn<qint64>("fifthFrame");
    QTest::addColumn<qint64>("thirdFrame");
    // The expected times are each frame's start, rounded up to a whole microsecond. At 24/1 a
    // frame lasts 41666.67, so the fifth is 208333.3, expected as 208334.
    QTest::newRow("25/1") << 25 << 1 << qint64(200000) << qint64(120000);
    QTest::newRow("30/1") << 30 << 1 << qint64(166667) << qint64(100000);
    QTest::newRow("24/1") << 24 << 1 << qint64(208334) << qint64(125000);
    // Here a frame lasts 1001000 / 30000 ≈ 33366.7: five frames make 166833.3, expected as 166834,
    // and three make exactly 100100.
    QTest::newRow("30000/1001") << 30000 << 1001 << qint64(166834) << qint64(100100);
}

void TestCodecSynthetic::frameStepsMoveWholeFrames()
{
    QFETCH(int, numerator);
    QFETCH(int, denominator);
    QFETCH(qint64, fifthFrame);
    QFETCH(qint64, thirdFrame);
    Synthetic s;
    fillPacked(s.video, 0xFF000000, 16, 8, 0, kSecond);
    QVERIFY(devcodec_player_open_tracks(s.player, s.video, nullptr, 0, 0, 0, 0, 0));
    QVERIFY(devcodec_player_set_frame_rate(s.player, numerator, denominator));
    // The seek to 0 gives the steps a known starting point; five steps forward and two back end on
    // frame three.
    QVERIFY(devcodec_player_seek(s.player, 0));
    for (int step = 0; step < 5; ++step)
        QVERIFY(devcodec_player_frame_step(s.player, 1));
    QCOMPARE(devcodec_player_current_time(s.player), fifthFrame);
    for (int step = 0; step < 2; ++step)
        QVERIFY(devcodec_player_frame_step(s.player, -1));
    QCOMPARE(devcodec_player_current_time(s.player), thirdFrame);
}

void TestCodecSynthetic::watermarkKeepsItsProportionsInItsBox()
{
    QTemporaryDir dir;
    // The mark is 20 × 10, a 2:1 shape, in yellow.
    QImage mark(20, 10, QImage::Format_ARGB32);
    mark.fill(QColor(255, 255, 0));
    const QString path = dir.filePath("mark.png");
    QVERIFY(mark.save(path));

    Synthetic s;
    fillPacked(s.video, 0xFF000000, 100, 100, 0, 10 * kFrame);
    QVERIFY(devcodec_player_open_tracks(s.player, s.video, nullptr, 0, 0, 0, 0, 0));
    // The player offers only watermark 0; asking for watermark 1 gives null.
    devcodec_watermark_t* watermark = devcodec_player_watermark(s.player, 0);
    QVERIFY(watermark);
    QVERIFY(!devcodec_player_watermark(s.player, 1));
    devcodec_stream_t* stream = devcodec_stream_open_file(path.toUtf8().constData(), 0);
    QCOMPARE(devcodec_watermark_attach(watermark, stream), 1);
    // The stream is released as soon as it is attached, and the watermark still shows below.
    devcodec_stream_release(stream);
    // The right half of the picture: the 2:1 mark fills its width, centred in height.
    QCOMPARE(devcodec_watermark_set_position(watermark, 0.5, 0.0), 1);
    QCOMPARE(devcodec_watermark_set_size(watermark, 0.5, 1.0), 1);
    QCOMPARE(devcodec_watermark_set_range(watermark, 0, 0), 1);
    QCOMPARE(devcodec_player_set_option(s.player, DEVCODEC_OPTION_WATERMARK_ON, 1), 1);
    QVERIFY(devcodec_player_activate(s.player, 1));
    // Waits until the mark's middle, (75, 50), shows yellow.
    WAIT_FOR(!s.lastPicture().isNull() && s.lastPicture().pixel(75, 50) == 0xFFFFFF00u);
    const QImage picture = s.lastPicture();
    // (25, 50) lies in the left half and (75, 10) and (75, 90) lie above and below the mark, so
    // all three stay black; (55, 40) lies just inside the mark's top-left area.
    QCOMPARE(picture.pixel(25, 50), 0xFF000000u);
    QCOMPARE(picture.pixel(75, 10), 0xFF000000u);
    QCOMPARE(picture.pixel(55, 40), 0xFFFFFF00u);
    QCOMPARE(picture.pixel(75, 90), 0xFF000000u);

    // Switched off, the picture is the background alone.
    QCOMPARE(devcodec_player_set_option(s.player, DEVCODEC_OPTION_WATERMARK_ON, 0), 1);
    WAIT_FOR(s.lastPicture().pixel(75, 50) == 0xFF000000u);
}

void TestCodecSynthetic::optionValuesBeyondThePlayersFormsAreRefused_data()
{
    QTest::addColumn<int>("option");
    QTest::addColumn<qint64>("value");
    QTest::addColumn<int>("answer");
    // For each option, one accepted value returns 1 and one value outside the player's forms
    // returns DEVCODEC_UNSUPPORTED.
    QTest::newRow("still watermark") << DEVCODEC_OPTION_WATERMARK_MOVING << qint64(0) << 1;
    QTest::newRow("moving watermark") << DEVCODEC_OPTION_WATERMARK_MOVING << qint64(1) << DEVCODEC_UNSUPPORTED;
    QTest::newRow("watermark on") << DEVCODEC_OPTION_WATERMARK_ON << qint64(1) << 1;
    QTest::newRow("watermark 2") << DEVCODEC_OPTION_WATERMARK_ON << qint64(2) << DEVCODEC_UNSUPPORTED;
    QTest::newRow("background on") << DEVCODEC_OPTION_BACKGROUND_ON << qint64(1) << 1;
    QTest::newRow("background loop") << DEVCODEC_OPTION_BACKGROUND_LOOP << qint64(1) << 1;
    QTest::newRow("background -1") << DEVCODEC_OPTION_BACKGROUND_ON << qint64(-1) << DEVCODEC_UNSUPPORTED;
    QTest::newRow("first format 1") << DEVCODEC_OPTION_FORMAT_FIRST << qint64(1) << 1;
    QTest::newRow("first format 0") << DEVCODEC_OPTION_FORMAT_FIRST << qint64(0) << DEVCODEC_UNSUPPORTED;
    QTest::newRow("second format 1") << DEVCODEC_OPTION_FORMAT_SECOND << qint64(1) << 1;
    QTest::newRow("second format 3") << DEVCODEC_OPTION_FORMAT_SECOND << qint64(3) << DEVCODEC_UNSUPPORTED;
    QTest::newRow("extra 0") << DEVCODEC_OPTION_EXTRA << qint64(0) << 1;
    QTest::newRow("extra 1") << DEVCODEC_OPTION_EXTRA << qint64(1) << DEVCODEC_UNSUPPORTED;
    // 8 is not one of the named options, so it is refused.
    QTest::newRow("unknown option") << 8 << qint64(0) << DEVCODEC_UNSUPPORTED;
}

void TestCodecSynthetic::optionValuesBeyondThePlayersFormsAreRefused()
{
    QFETCH(int, option);
    QFETCH(qint64, value);
    Synthetic s;
    // Each row opens a fresh player. The checks after the option call are the same for every row
    // and do not depend on the option just set.
    QVERIFY(devcodec_player_open_tracks(s.player, s.video, nullptr, 0, 0, 0, 0, 0));
    QTEST(devcodec_player_set_option(s.player, option, value), "answer");
    devcodec_stream_t* stream = devcodec_stream_open_memory("x", 1, 1);
    // attach_ex with 0, 0 is refused for the watermark and for the background sound, but the
    // background accepts 1, 0.
    QCOMPARE(devcodec_watermark_attach_ex(devcodec_player_watermark(s.player, 0), stream, 0, 0), DEVCODEC_UNSUPPORTED);
    devcodec_audio_background_t* background = devcodec_player_audio_background(s.player, 0);
    QCOMPARE(devcodec_audio_background_attach_ex(background, stream, 0, 0), DEVCODEC_UNSUPPORTED);
    QCOMPARE(devcodec_audio_background_attach_ex(background, stream, 1, 0), 1);
    // A negative start is answered with 0, not with DEVCODEC_UNSUPPORTED.
    QCOMPARE(devcodec_audio_background_set_range(background, -1, 0), 0);
    devcodec_stream_release(stream);
}

// A 0.2 s sound laid under a 1 s clip from 0.25 s for 0.5 s: heard once, or
// again and again to the end of its range when it loops.
void TestCodecSynthetic::backgroundSoundPlaysOverItsRange_data()
{
    QTest::addColumn<bool>("loop");
    QTest::addColumn<int>("audibleMs");
    QTest::newRow("once") << false << 200;
    // Expected samples at 44100 a second: 200 ms gives 8820, and the whole 500 ms range gives
    // 22050 when the sound loops.
    QTest::newRow("looping") << true << 500;
}

void TestCodecSynthetic::backgroundSoundPlaysOverItsRange()
{
    QFETCH(bool, loop);
    QFETCH(int, audibleMs);
    // Set before Synthetic creates its player below.
    qputenv("PARLOWE_AUDIO", "null");
    Synthetic s;
    fillPacked(s.video, 0xFF000000, 16, 16, 0, kSecond);
    QVERIFY(devcodec_player_open_tracks(s.player, s.video, nullptr, 0, 0, 0, 0, 0));
    const QByteArray tone = toneWav(200);
    devcodec_stream_t* stream = devcodec_stream_open_memory(tone.constData(), tone.size(), 1);
    devcodec_audio_background_t* background = devcodec_player_audio_background(s.player, 0);
    QCOMPARE(devcodec_player_set_option(s.player, DEVCODEC_OPTION_BACKGROUND_ON, 1), 1);
    QCOMPARE(devcodec_player_set_option(s.player, DEVCODEC_OPTION_BACKGROUND_LOOP, loop ? 1 : 0), 1);
    QCOMPARE(devcodec_audio_background_attach(background, stream), 1);
    devcodec_stream_release(stream);
    // The range starts at 250000 and lasts 500000, within the 1000000-long clip.
    QCOMPARE(devcodec_audio_background_set_range(background, kSecond / 4, kSecond / 2), 1);
    QVERIFY(devcodec_player_play(s.player));
    WAIT_FOR(devcodec_player_is_end(s.player));
    // The sound the player wrote is checked against the expected number of samples; the returned
    // text is empty when the two agree.
    const QString misfit = SoundWritten::misfit(s.player, 44100LL * audibleMs / 1000);
    QVERIFY2(misfit.isEmpty(), qPrintable(misfit));
}

void TestCodecSynthetic::badValuesAreRefused()
{
    // A file player has no synthetic calls, and a synthetic player opens no files.
    devcodec_player_t* filePlayer = devcodec_player_create(-1);
    QVERIFY(!devcodec_player_watermark(filePlayer, 0));
    QVERIFY(!devcodec_player_open_tracks(filePlayer, nullptr, nullptr, 0, 0, 0, 0, 0));
    devcodec_player_release(filePlayer);
    Synthetic s;
    QVERIFY(!devcodec_player_open_tracks(s.player, nullptr, nullptr, 0, 0, 0, 0, 0));
    QVERIFY(!devcodec_player_set_frame_rate(s.player, 0, 1));
    devcodec_stream_t* stream = devcodec_stream_open_memory("x", 1, 1);
    QVERIFY(!devcodec_player_open_stream(s.player, stream, 0, 0, 0, 0));
    devcodec_stream_release(stream);

    // One zeroed pixel stands for every plane, with 4 bytes a line.
    const uint8_t pixel[4] = {};
    const uint8_t* planes[4] = {pixel, pixel, pixel, pixel};
    const int lines[4] = {4, 4, 4, 4};
    // Each of these three calls changes one argument of fillPacked's call (30, width, height, 5):
    // the first number, the fourth, or a width of 0.
    QVERIFY(!devcodec_video_frame_create(20, 1, 1, 5, planes, lines));
    QVERIFY(!devcodec_video_frame_create(30, 1, 1, 2, planes, lines));
    QVERIFY(!devcodec_video_frame_create(30, 0, 1, 5, planes, lines));
    uint8_t y = 0;
    // Colour space 2 is refused, while 1 and 5 convert in the first test.
    QVERIFY(!devcodec_colour_to_yuv(2, 0, 0, 0, &y, &y, &y));
    // Track type 3 is refused, so no track is created.
    QVERIFY(!devcodec_track_create(3));
}

QTEST_GUILESS_MAIN(TestCodecSynthetic)
#include "tst_codecsynthetic.moc"
