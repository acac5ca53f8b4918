// The watermark preview over the real codec library with the null sound sink:
// the synthetic clip's format, its tracks, and short plays with a watermark
// and with a background sound.

#include "EventWait.h"
#include "SoundWritten.h"
#include "QBaseVideoWindow.h"
#include "QMediaFormatInfo.h"
#include "QWatermarkPlayWidget.h"
#include "RecordingPlayControl.h"
#include "ToneWav.h"
#include "ravel_codec.h"

#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QtTest>

#include <mutex>

namespace {

// One second in the time unit the codec calls and the widget take. At the default 25 frames per
// second one frame is 40000 of them, which is the step between the durations 960000, 1000000 and
// 1040000 checked below.
constexpr qint64 kSecond = 1000000;

// Keeps the last packed picture the codec's thread hands over.
class PictureWindow : public QBaseVideoWindow
{
public:
    // A QImage built over raw bytes does not own them, so copy() takes a deep copy that stays
    // valid after the call returns. lineSize is passed as the row stride so that padded rows are
    // read correctly. The frame count lets a test wait for several deliveries, not just the first.
    void showImage(unsigned char* data, unsigned int width, unsigned int height, unsigned int lineSize) override
    {
        const QImage picture(data, int(width), int(height), int(lineSize), QImage::Format_ARGB32);
        std::lock_guard<std::mutex> lock(m_lock);
        m_last = picture.copy();
        ++m_frames;
    }
    // Reads under the lock so the test thread never reads m_last while the codec's thread replaces
    // it. The returned QImage shares its data with m_last until one side changes.
    QImage last() const
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_last;
    }
    int frames() const
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_frames;
    }

private:
    // Mutable so the const readers can lock it. It guards m_last and m_frames, which showImage
    // writes on the codec's thread and the readers use on the test thread.
    mutable std::mutex m_lock;
    QImage m_last;
    int m_frames = 0;
};

// A synthetic player over one picture track, with the last picture it delivered.
struct TrackPlayer
{
    // The member initialisers have created track and player before this body runs, so the callback
    // is registered on a live player. this is the callback's context, and the mutex member makes
    // the object non-copyable and non-movable, so that pointer keeps naming this object.
    TrackPlayer()
    {
        devcodec_player_set_preview_callback(player, &TrackPlayer::keep, this);
    }
    // The player is released before the track it was opened on.
    ~TrackPlayer()
    {
        devcodec_player_release(player);
        devcodec_track_release(track);
    }
    // Static so that it fits a plain function-pointer callback, with context carrying the
    // TrackPlayer. Only plane 0 is read, as ARGB32, and it is deep-copied under the lock for the
    // same reason as in PictureWindow::showImage.
    static void keep(void* context, void* frame)
    {
        auto* self = static_cast<TrackPlayer*>(context);
        const QImage picture(devcodec_frame_data(frame, 0), devcodec_frame_width(frame), devcodec_frame_height(frame),
                             devcodec_frame_line_size(frame, 0), QImage::Format_ARGB32);
        std::lock_guard<std::mutex> guard(self->lock);
        self->last = picture.copy();
    }
    QImage lastPicture()
    {
        std::lock_guard<std::mutex> guard(lock);
        return last;
    }
    // Opens the player on the video track alone, with no second track, and then activates it.
    // Activation is tried only when opening succeeded, and both steps must succeed for true.
    bool open()
    {
        return devcodec_player_open_tracks(player, track, nullptr, 0, 0, 0, 0, 0)
            && devcodec_player_activate(player, 1);
    }

    devcodec_track_t* track = devcodec_track_create(DEVCODEC_TRACK_VIDEO);
    devcodec_player_t* player = devcodec_player_create(DEVCODEC_PLAYER_SYNTHETIC);
    std::mutex lock;
    QImage last;
};

// Two colours match when red, green and blue each differ by at most 3 and alpha is equal. For
// example 0xFFC82829 is near 0xFFC82828, but 0xFEC82828 is not.
bool near(QRgb got, QRgb want)
{
    return qAbs(qRed(got) - qRed(want)) <= 3 && qAbs(qGreen(got) - qGreen(want)) <= 3
        && qAbs(qBlue(got) - qBlue(want)) <= 3 && qAlpha(got) == qAlpha(want);
}

// Hex form for failure messages, e.g. 0xFF1E78DC becomes "ff1e78dc".
QString describe(QRgb colour)
{
    return QString::number(colour, 16);
}

} // namespace

// QtTest runs initTestCase first, then the other slots in declaration order. m_dir lives for the
// whole run, so files written by one test stay until the test object is destroyed.
class tst_WatermarkPlayWidget : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void defaultFormatIsBlackHdVideoWithStereoSound();
    void differenceLeavesTheSoundTagOut();
    void oddSizesUseEvenPlanes();
    void backgroundColourFillsThePictures_data();
    void backgroundColourFillsThePictures();
    void unknownPixelFormatFillsNothing();
    void alphaFormatIsStoredAsPlainAndOpaque();
    void playDurationIsTheRequestsOnceGiven();
    void shortPlayShowsTheWatermarkOverTheBackground();
    void backgroundSoundIsHeardOverTheClip_data();
    void backgroundSoundIsHeardOverTheClip();

private:
    QTemporaryDir m_dir;
};

void tst_WatermarkPlayWidget::initTestCase()
{
    // Set before any widget or player is made in this process, so every test's sound goes to the
    // null sink that the last test counts.
    qputenv("PARLOWE_AUDIO", "null");
    QVERIFY(m_dir.isValid());
}

void tst_WatermarkPlayWidget::defaultFormatIsBlackHdVideoWithStereoSound()
{
    const QMediaFormatInfo info;
    QCOMPARE(info.mBackgroundColor, QColor(0, 0, 0, 255));
    QCOMPARE(info.mWidth, 1280u);
    QCOMPARE(info.mHeight, 720u);
    QCOMPARE(info.mVframeFormat, 0u);
    QCOMPARE(info.mFrameRateNumerator, 25u);
    QCOMPARE(info.mFrameRateDenominator, 1u);
    QCOMPARE(info.mSampleRate, 44100u);
    QCOMPARE(info.mChannels, 2u);
    // The tags are compared as the four bytes of the integer as laid out in memory, so the check
    // depends on the byte order in which the tag value was stored.
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(&info.mVideoMediaTag), 4), QByteArray("VFRM"));
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(&info.mAudioMediaTag), 4), QByteArray("AFRM"));

    // A fresh widget starts with the default format as both its format info and its quality info.
    // The check goes through operator!=, whose rules the next test pins down.
    QWatermarkPlayWidget widget(nullptr, true);
    QVERIFY(!(widget.getMediaFormatInfo() != info));
    QVERIFY(!(widget.getMediaFormatQualityInfo() != info));
}

// operator!= ignores mAudioMediaTag: clearing the tag leaves the two equal, while a change of
// channel count or background colour makes them differ.
void tst_WatermarkPlayWidget::differenceLeavesTheSoundTagOut()
{
    const QMediaFormatInfo base;
    QMediaFormatInfo other = base;
    other.mAudioMediaTag = 0;
    QVERIFY(!(other != base));
    other.mChannels = 1;
    QVERIFY(other != base);
    other = base;
    other.mBackgroundColor = Qt::white;
    QVERIFY(other != base);
}

void tst_WatermarkPlayWidget::oddSizesUseEvenPlanes()
{
    QMediaFormatInfo info;
    info.mWidth = 1281;
    info.mHeight = 721;
    // Odd sizes are rounded up to the next even number, so 1281×721 gives 1282×722; even sizes
    // pass through unchanged.
    QCOMPARE(QMediaFormatInfo::evenPlaneSize(info), QSize(1282, 722));
    info.mWidth = 1280;
    info.mHeight = 720;
    QCOMPARE(QMediaFormatInfo::evenPlaneSize(info), QSize(1280, 720));

    // The odd picture still plays at its own size.
    info.mWidth = 161;
    info.mHeight = 91;
    info.mBackgroundColor = QColor(200, 40, 40);
    // InitVideoTrack sets the track up and seekVideoTrack gives it the range 0 to one second. The
    // delivered picture must keep the odd 161×91 size, not the even plane size.
    TrackPlayer p;
    QMediaFormatInfo::InitVideoTrack(p.track, info, 1);
    QMediaFormatInfo::seekVideoTrack(p.track, info, 0, kSecond, true);
    QVERIFY(p.open());
    WAIT_FOR(!p.lastPicture().isNull());
    const QImage picture = p.lastPicture();
    QCOMPARE(picture.size(), QSize(161, 91));
    // Pixel (160, 90) lies in the last column and row of the 161×91 picture, which lie outside a
    // 160×90 picture. It must carry the background 0xFFC82828, which is QColor(200, 40, 40) fully
    // opaque.
    QVERIFY2(near(picture.pixel(160, 90), 0xFFC82828), qPrintable(describe(picture.pixel(160, 90))));
}

void tst_WatermarkPlayWidget::backgroundColourFillsThePictures_data()
{
    // Format 0 is the default; the row names call it planar and call 30 packed. The 720 row checks
    // a much taller picture of the same width.
    QTest::addColumn<quint32>("format");
    QTest::addColumn<int>("height");
    QTest::newRow("planar, standard definition") << 0u << 90;
    QTest::newRow("planar, high definition") << 0u << 720;
    QTest::newRow("packed") << 30u << 90;
}

void tst_WatermarkPlayWidget::backgroundColourFillsThePictures()
{
    QFETCH(quint32, format);
    QFETCH(int, height);
    QMediaFormatInfo info;
    info.mWidth = 160;
    info.mHeight = quint32(height);
    info.mVframeFormat = format;
    info.mBackgroundColor = QColor(30, 120, 220);
    TrackPlayer p;
    QMediaFormatInfo::seekVideoTrack(p.track, info, 0, kSecond, true);
    QVERIFY(p.open());
    WAIT_FOR(!p.lastPicture().isNull());
    // The middle pixel, (80, 45) for height 90 or (80, 360) for 720, must hold the background
    // QColor(30, 120, 220), i.e. 0xFF1E78DC opaque.
    const QRgb got = p.lastPicture().pixel(80, height / 2);
    QVERIFY2(near(got, 0xFF1E78DC), qPrintable(describe(got)));
    // The range ends one frame past its end, on a frame boundary.
    QCOMPARE(devcodec_player_duration(p.player), qint64(1040000));
}

void tst_WatermarkPlayWidget::unknownPixelFormatFillsNothing()
{
    QMediaFormatInfo info;
    info.mWidth = 160;
    info.mHeight = 90;
    TrackPlayer p;
    QMediaFormatInfo::seekVideoTrack(p.track, info, 0, kSecond, false);
    QVERIFY(p.open());
    // With the last argument false, the same range from 0 to one second ends at 960000, one 40000
    // frame short of a second. With true, backgroundColourFillsThePictures got 1040000 for this
    // size and format.
    const qint64 filled = devcodec_player_duration(p.player);
    QCOMPARE(filled, qint64(960000));

    info.mVframeFormat = 20;
    // QtTest fails the test if this debug message is not emitted, so the call must report the
    // format. The duration staying at 960000 shows that nothing was added for the 3 s range.
    QTest::ignoreMessage(QtDebugMsg, "info.mVframeFormat is no support");
    QMediaFormatInfo::seekVideoTrack(p.track, info, 0, 3 * kSecond, true);
    QCOMPARE(devcodec_player_duration(p.player), filled);
    // A null track is left alone.
    QMediaFormatInfo::seekVideoTrack(nullptr, info, 0, kSecond, true);
}

// Format 35 is stored as 0 and the background's alpha of 128 as 255. The size is kept in both the
// format info and the quality info.
void tst_WatermarkPlayWidget::alphaFormatIsStoredAsPlainAndOpaque()
{
    QWatermarkPlayWidget widget(nullptr, true);
    QMediaFormatInfo info;
    info.mVframeFormat = 35;
    info.mBackgroundColor = QColor(10, 20, 30, 128);
    info.mWidth = 640;
    info.mHeight = 360;
    widget.setMediaFormatInfo(info);
    const QMediaFormatInfo stored = widget.getMediaFormatInfo();
    QCOMPARE(stored.mVframeFormat, 0u);
    QCOMPARE(stored.mBackgroundColor, QColor(10, 20, 30, 255));
    QCOMPARE(stored.mWidth, 640u);
    QCOMPARE(widget.getMediaFormatQualityInfo().mHeight, 360u);
}

// Before setWkPlayFile, the widget's playDuration answers 1.
void tst_WatermarkPlayWidget::playDurationIsTheRequestsOnceGiven()
{
    RecordingPlayControl bar;
    QWatermarkPlayWidget widget(nullptr, true);
    widget.setPlayControlWgt(&bar);
    QMediaFormatInfo info;
    info.mWidth = 160;
    info.mHeight = 90;
    widget.setMediaFormatInfo(info);
    // Without a player the base answers.
    QCOMPARE(widget.playDuration(), qint64(1));

    // A request starting 0.5 s into a 2 s duration sets the bar to 0.5 / 2 = 25 percent, current
    // 500000 and total 2000000, and playDuration then answers with the request's 2 s.
    QBaseMediaWKParam request;
    request.mStartPosition = kSecond / 2;
    request.mDuration = 2 * kSecond;
    widget.setWkPlayFile(&request);
    QCOMPARE(widget.playDuration(), 2 * kSecond);
    QCOMPARE(bar.percent, 25.0);
    QCOMPARE(bar.current, quint64(kSecond / 2));
    QCOMPARE(bar.total, quint64(2 * kSecond));
    // After the request the widget reports both picture and sound, and it has made the watermark
    // and background-sound objects.
    QVERIFY(widget.isHaveVideoAudio(true));
    QVERIFY(widget.isHaveVideoAudio(false));
    QVERIFY(widget.getWatermarkObject());
    QVERIFY(widget.getAudioBackgroundObject());

    // A change to the same 2 s keeps 25 percent; a duration of 0 gives 0 percent.
    widget.OnPlayDurationChange(2 * kSecond);
    QCOMPARE(bar.percent, 25.0);
    widget.OnPlayDurationChange(0);
    QCOMPARE(bar.percent, 0.0);
}

void tst_WatermarkPlayWidget::shortPlayShowsTheWatermarkOverTheBackground()
{
    // The watermark: left half opaque red, right half see-through.
    QImage mark(32, 18, QImage::Format_ARGB32);
    // A Format_ARGB32 QImage starts with uninitialised pixels, so it must be filled transparent
    // for the right half to be see-through.
    mark.fill(Qt::transparent);
    // The QPainter is a temporary destroyed at the end of this statement, which ends painting
    // before the image is saved.
    QPainter(&mark).fillRect(0, 0, 16, 18, QColor(255, 0, 0));
    const QString path = m_dir.filePath("watermark.png");
    QVERIFY(mark.save(path));

    RecordingPlayControl bar;
    QWatermarkPlayWidget widget(nullptr, true);
    widget.resize(320, 240);
    widget.setPlayControlWgt(&bar);
    // Parented to the widget so it is deleted together with the widget.
    auto* window = new PictureWindow;
    window->setParent(&widget);
    widget.setVideoPreviewWgt(window);
    QMediaFormatInfo info;
    info.mWidth = 160;
    info.mHeight = 90;
    info.mBackgroundColor = QColor(0, 0, 255);
    widget.setMediaFormatInfo(info);

    QBaseMediaWKParam request;
    request.mFilePath = path;
    request.mWatermark = true;
    request.mAudioBackground = true;
    request.mDuration = 2 * kSecond;
    widget.setWkPlayFile(&request);
    widget.OnPlay();
    WAIT_FOR(window->frames() >= 3);
    widget.OnPause();
    // getPlayObject returns an untyped pointer, cast here to the codec's player type.
    auto* player = static_cast<devcodec_player_t*>(widget.getPlayObject());
    // Inside the watermark's range, which is the clip's duration.
    QVERIFY(devcodec_player_video_time(player) < 2 * kSecond);

    const QImage last = window->last();
    QCOMPARE(last.size(), QSize(160, 90));
    // The 32×18 mark covers the whole 160×90 picture, scaled by 5. Its red half therefore spans
    // columns 0 to 79 and the blue background shows in columns 80 to 159. Every sample point stays
    // at least ten columns from that edge.
    for (const QPoint& red : {QPoint(5, 5), QPoint(70, 45), QPoint(10, 85)})
        QVERIFY2(near(last.pixel(red), 0xFFFF0000), qPrintable(describe(last.pixel(red))));
    for (const QPoint& blue : {QPoint(90, 5), QPoint(150, 45), QPoint(155, 85)})
        QVERIFY2(near(last.pixel(blue), 0xFF0000FF), qPrintable(describe(last.pixel(blue))));

    // Played on, the clip comes to its end.
    widget.OnPlay();
    // Played on after the pause, the player must report its end before OnClose.
    WAIT_FOR(devcodec_player_is_end(player));
    widget.OnClose();
}

// A 0.4 s sound under a 1 s clip: heard once, or to the clip's end when the
// player is asked to loop it. The null sink counts what it was handed.
void tst_WatermarkPlayWidget::backgroundSoundIsHeardOverTheClip_data()
{
    QTest::addColumn<bool>("loop");
    QTest::addColumn<int>("audibleMs");
    // The count the sink must have received is 44100 × ms / 1000: 17640 for the 0.4 s tone played
    // once, and 44100 when it repeats to fill the 1 s clip.
    QTest::newRow("once") << false << 400;
    QTest::newRow("looping") << true << 1000;
}

void tst_WatermarkPlayWidget::backgroundSoundIsHeardOverTheClip()
{
    QFETCH(bool, loop);
    QFETCH(int, audibleMs);
    const QString path = m_dir.filePath("tone.wav");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(toneWav(400)) > 0);
    file.close();

    RecordingPlayControl bar;
    QWatermarkPlayWidget widget(nullptr, false);
    widget.setPlayControlWgt(&bar);
    QMediaFormatInfo info;
    info.mWidth = 64;
    info.mHeight = 36;
    widget.setMediaFormatInfo(info);
    QBaseMediaWKParam request;
    request.mFilePath = path;
    request.mAudioBackground = true;
    request.mAttachMode = true;
    request.mDuration = kSecond;
    widget.setWkPlayFile(&request);
    auto* player = static_cast<devcodec_player_t*>(widget.getPlayObject());
    // The player exists only after setWkPlayFile has run, so the loop option can only be set here.
    // The option call must return 1.
    QVERIFY(player);
    if (loop)
        QCOMPARE(devcodec_player_set_option(player, DEVCODEC_OPTION_BACKGROUND_LOOP, 1), 1);
    widget.OnPlay();
    WAIT_FOR(devcodec_player_is_end(player));
    // The expected count is computed in 64-bit arithmetic. A non-empty answer describes the
    // mismatch and becomes the failure message.
    const QString misfit = SoundWritten::misfit(player, 44100LL * audibleMs / 1000);
    QVERIFY2(misfit.isEmpty(), qPrintable(misfit));
    widget.OnClose();
}

QTEST_MAIN(tst_WatermarkPlayWidget)
#include "tst_watermarkplaywidget.moc"
