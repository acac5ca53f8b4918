// The play widget over the real codec library with the null sound sink.

#include "EventWait.h"
#include "KeyedCopy.h"
#include "MediaFixtures.h"
#include "PlayerClips.h"
#include "QBaseAudioDataWidget.h"
#include "QBasePlayWidget.h"
#include "QTKVideoShowWidget.h"
#include "RecordingPlayControl.h"
#include "RecordingVideoWindow.h"
#include "ravel_codec.h"

#include <QPointer>

#include <atomic>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QtTest>

namespace {
// The player and bar count time in microseconds, so 19 * kSecond / 10 is 1.9 s.
constexpr qint64 kSecond = 1000000;

// Bundles a play widget with a recording control bar and a recording video window. bar is declared
// before widget, so it is destroyed after it. The window is parented to the widget but deleted
// explicitly once the codec is closed.
struct Player {
    explicit Player(bool notifyFinish = true)
        : widget(nullptr, notifyFinish)
    {
        // A size of 640 by 480 with zero margins makes the window's view rect the whole widget,
        // which the size checks below rely on.
        widget.resize(640, 480);
        widget.setPlayControlWgt(&bar);
        window = new RecordingVideoWindow;
        window->setParent(&widget);
        widget.setVideoPreviewWgt(window);
        widget.setPlayWgtMargin(QMargins(0, 0, 0, 0));
    }
    // The codec's threads draw into the window until the player is released.
    ~Player()
    {
        widget.OnClose();
        delete window;
    }

    // Returns null while no file is open or after an open failed; the tests use this to see
    // whether the codec came up.
    devcodec_player_t* codec() { return static_cast<devcodec_player_t*>(widget.getPlayObject()); }

    RecordingPlayControl bar;
    QBasePlayWidget widget;
    RecordingVideoWindow* window = nullptr;
};
} // namespace

class tst_BasePlayWidget : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // This is set before any player exists, so the codec library picks the null sound sink and
        // no audio device is needed.
        qputenv("PARLOWE_AUDIO", "null");
        REQUIRE_MEDIA_FIXTURES(m_fixtures);
        QVERIFY2(m_clips.ready(), "the ffmpeg tool could not make the player clips");
    }

    void lentWidgetsStayTheLenders()
    {
        QWidget lender;
        QPointer<QBaseVideoWindow> preview(new QBaseVideoWindow(&lender));
        QPointer<QBaseVideoWindow> original(new QBaseVideoWindow(&lender));
        QPointer<QBaseVideoWindow> secondOriginal(new QBaseVideoWindow(&lender));
        QPointer<QBaseAudioDataWidget> level(new QBaseAudioDataWidget(&lender));
        QPointer<QBaseAudioDataWidget> secondLevel(new QBaseAudioDataWidget(&lender));
        QPointer<QBaseAudioDataWidget> originalLevel(new QBaseAudioDataWidget(&lender));
        {
            QBasePlayWidget widget(nullptr, true);
            // The widget first makes an original window of its own, which the lent one then
            // replaces.
            widget.createVideoOriginalWgt();
            widget.setVideoPreviewWgt(preview);
            widget.setVideoOriginalWgt(original);
            widget.setAudioDataWidget(level);
            widget.setOriginalAudioDataWidget(originalLevel);
            QCOMPARE(widget.VideoPreviewWgt(), preview.data());
            QCOMPARE(widget.getVideoOriginalWgt(), original.data());
            QCOMPARE(widget.AudioDataWidget(), level.data());
            QCOMPARE(widget.originalAudioDataWidget(), originalLevel.data());
            // A later setter replaces a lent widget without deleting it.
            widget.setVideoOriginalWgt(secondOriginal);
            widget.setAudioDataWidget(secondLevel);
            QVERIFY(original);
            QVERIFY(level);
        }
        QVERIFY(preview);
        QVERIFY(secondOriginal);
        QVERIFY(secondLevel);
        QVERIFY(originalLevel);
    }

    void withoutPlayerNothingHappens()
    {
        Player p;
        // With no file open, the duration reads 1 rather than 0 and seeking and snapshots fail.
        // OnPlay and OnStop still flip the bar's playing state.
        QCOMPARE(p.widget.playDuration(), qint64(1));
        QVERIFY(!p.widget.isPlaying());
        QVERIFY(!p.widget.seekPlayerTime(5));
        QVERIFY(!p.widget.screenShots(QDir::temp().filePath("never.png")));
        p.widget.OnPlay();
        QVERIFY(p.bar.playing);
        p.widget.OnStop();
        QVERIFY(!p.bar.playing);
    }

    void openShowsTheFirstPictureAndTheTimes()
    {
        Player p;
        p.widget.show();
        QVERIFY(p.widget.setPlayFile(m_fixtures.path("sound2s.mp4"), 0, 0, nullptr));
        QVERIFY(p.codec());
        QVERIFY(p.widget.isHaveVideoAudio(true));
        QVERIFY(p.widget.isHaveVideoAudio(false));
        // A file with a picture hides the level view and shows the video window. The bar starts at
        // volume 100 and time 0.
        QVERIFY(p.widget.AudioDataWidget()->isHidden());
        QVERIFY(!p.window->isHidden());
        QCOMPARE(p.bar.volume, 100u);
        QCOMPARE(p.bar.current, 0ull);
        QVERIFY(p.bar.total > quint64(19 * kSecond / 10));
        // The picture reaches the window from the codec's threads; 320 x 240 fills 640 x 480.
        WAIT_FOR(p.window->yuvFrames() > 0);
        // 320 by 240 scales by exactly 2 to 640 by 480, so the view rect is the whole window.
        QCOMPARE(p.window->lastSize(), QSize(320, 240));
        QCOMPARE(p.window->getVideoViewRect(), QRect(0, 0, 640, 480));
    }

    // A phone's portrait video is shown upright, in a portrait frame, as the
    // file says: its quarters' colours where FFmpeg's command line shows them.
    void aPortraitVideoShowsUpright()
    {
        Player p;
        p.widget.show();
        QVERIFY(p.widget.setPlayFile(m_clips.path("portrait.mp4"), 0, 0, nullptr));
        WAIT_FOR(p.window->yuvFrames() > 0);
        // The 48 by 64 frame scales by 480 / 64 = 7.5 to 360 by 480, centred at x = (640 - 360) /
        // 2 = 140.
        QCOMPARE(p.window->lastSize(), QSize(48, 64));
        QCOMPARE(p.window->getVideoViewRect(), QRect(140, 0, 360, 480));
        // Lime, white, red and blue (BT.601 luma 145, 235, 81, 41) from the top left.
        const QVector<int> luma = p.window->quarterLuma();
        const QVector<int> expected{145, 235, 81, 41};
        QCOMPARE(luma.size(), expected.size());
        for (int i = 0; i < expected.size(); ++i)
            QVERIFY2(qAbs(luma[i] - expected[i]) < 20, qPrintable(QString("quarter %1: %2").arg(i).arg(luma[i])));
    }

    // A sticker shows the window's background through its transparency, never
    // the colour its transparent pixels hide nor a square of black; an
    // animated one goes on to its next frame.
    void stickersShowOverTheWindowsBackground_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("animated");
        QTest::newRow("still WebP") << "sticker.webp" << false;
        QTest::newRow("animated WebP") << "sticker-moving.webp" << true;
    }

    void stickersShowOverTheWindowsBackground()
    {
        QFETCH(QString, file);
        QFETCH(bool, animated);
        const QColor background(0, 128, 0);
        Player p;
        // The background is set before opening, so the first packed image is already composed over
        // it.
        p.window->setBgColor(background);
        p.widget.show();
        QVERIFY(p.widget.setPlayFile(m_fixtures.path(file), 0, 0, nullptr));
        WAIT_FOR(!p.window->lastPacked().isNull());
        // Stickers reach the window as packed images, not YUV frames, so the YUV count stays 0.
        QCOMPARE(p.window->yuvFrames(), 0);
        // A pixel matches when the summed absolute differences of red, green and blue are under
        // 30.
        const auto shows = [&p](const QPoint& at, const QColor& colour) {
            const QColor shown = p.window->lastPacked().pixelColor(at);
            return qAbs(shown.red() - colour.red()) + qAbs(shown.green() - colour.green())
                + qAbs(shown.blue() - colour.blue()) < 30;
        };
        QCOMPARE(p.window->lastPacked().size(), QSize(64, 64));
        QVERIFY(shows(QPoint(32, 32), Qt::blue));
        // The centre must show opaque blue and the corner must show the window's green.
        QVERIFY2(shows(QPoint(2, 2), background), qPrintable(p.window->lastPacked().pixelColor(2, 2).name()));
        if (animated) {
            // An animated sticker advances only once it plays: the centre turns yellow while the
            // corner keeps the background.
            p.widget.OnPlay();
            WAIT_FOR(shows(QPoint(32, 32), Qt::yellow));
            QVERIFY(shows(QPoint(2, 2), background));
        }
    }

    // The named frame hooks draw a codec frame: the preview's into the preview
    // window, the original's into the original window, the general one anywhere.
    void frameHooksDrawIntoTheirWindows()
    {
        Player p;
        auto* original = new RecordingVideoWindow;
        original->setParent(&p.widget);
        p.widget.setVideoOriginalWgt(original);
        QVERIFY(p.widget.setPlayFile(m_fixtures.path("sound2s.mp4"), 0, 0, nullptr));
        RecordingVideoWindow other;
        // The hook runs on a codec thread, so the counter is atomic. hooks lives on the stack and
        // must outlive every call, which the OnClose at the end ensures.
        struct Hooks {
            QBasePlayWidget* widget;
            RecordingVideoWindow* other;
            std::atomic<int> drawn{0};
        } hooks{&p.widget, &other};
        const auto hook = [](void* context, void* frame) {
            auto* self = static_cast<Hooks*>(context);
            // All four draws must succeed for a call to count: into the preview, into the
            // original, into another window, and with a null window.
            if (self->widget->drawVideoFrame(frame) && self->widget->DrawOrignalVideoFrame(frame)
                && self->widget->drawVideoFrame(frame, self->other)
                && self->widget->drawVideoFrame(frame, nullptr))
                ++self->drawn;
        };
        devcodec_player_set_preview_callback(p.codec(), hook, &hooks);
        // The codec's own original callback is cleared, so any new frame in the original window
        // must come through DrawOrignalVideoFrame in the hook.
        devcodec_player_set_original_callback(p.codec(), nullptr, nullptr);
        const int before = p.window->yuvFrames();
        const int originalBefore = original->yuvFrames();
        // Asks the codec to deliver the current frame again, which runs the preview hook.
        devcodec_player_refresh_frame(p.codec());
        WAIT_FOR(hooks.drawn > 0);
        QVERIFY(p.window->yuvFrames() > before);
        QVERIFY(original->yuvFrames() > originalBefore);
        QCOMPARE(other.lastSize(), QSize(320, 240));
        // The codec is closed here so it stops calling the hook before hooks and the original
        // window go away.
        p.widget.OnClose();
        delete original;
    }

    void soundWithoutPictureShowsTheLevelView()
    {
        Player p;
        p.widget.show();
        p.widget.setPlayFile(m_clips.path("voice.m4a"), 0, 0, nullptr);
        // The audio-only clip reports no video, so the level view is shown and the video window is
        // hidden.
        QVERIFY(!p.widget.isHaveVideoAudio(true));
        QVERIFY(!p.widget.AudioDataWidget()->isHidden());
        QVERIFY(p.window->isHidden());
        int blocks = 0;
        bool lastWasBlock = false;
        int halfRate = 0;
        // Counts the non-null blocks, notes whether the last emission carried a block, and keeps
        // the rate of the latest non-null one.
        connect(&p.widget, &QBasePlayWidget::emitAudioData, this, [&](unsigned char* block, int rate) {
            blocks += block != nullptr;
            lastWasBlock = block != nullptr;
            halfRate = block ? rate : halfRate;
        });
        p.widget.OnPlay();
        WAIT_FOR(blocks > 2);
        // With this clip, each block comes with 8000 as its second argument.
        QCOMPARE(halfRate, 8000);
        p.widget.OnPause();
        // Pausing emits a null block last, the same signal that clears a level view.
        QVERIFY(!lastWasBlock);
    }

    void playsToTheEndByTheClock_data()
    {
        QTest::addColumn<bool>("notifyFinish");
        QTest::newRow("stops through the bar") << true;
        QTest::newRow("marks itself finished") << false;
    }

    void playsToTheEndByTheClock()
    {
        QFETCH(bool, notifyFinish);
        // With notifyFinish, the end is reported through the bar's stop signal, which resets the
        // bar to 0. Without it, the bar stays at 100 percent with current equal to total.
        Player p(notifyFinish);
        QSignalSpy stops(&p.bar, &QBasePlayControl::emitStop);
        p.widget.setPlayFile(m_fixtures.path("sound2s.mp4"), 0, 0, nullptr);
        p.widget.OnPlay();
        QVERIFY(p.widget.isPlaying());
        QVERIFY(p.bar.playing);
        WAIT_FOR(!p.widget.isPlaying() && !p.bar.playing);
        if (notifyFinish) {
            QCOMPARE(stops.count(), 1);
            QCOMPARE(p.bar.percent, 0.0);
            QCOMPARE(p.bar.current, 0ull);
        } else {
            QCOMPARE(stops.count(), 0);
            QCOMPARE(p.bar.percent, 100.0);
            QCOMPARE(p.bar.current, p.bar.total);
            // The next play starts from the beginning.
            p.widget.OnPlay();
            // After a finish the widget marked itself, the next play rewinds before starting.
            QVERIFY(p.widget.getPlayerCurrentTime() < kSecond);
        }
    }

    void pauseAndStop()
    {
        Player p;
        p.widget.setPlayFile(m_fixtures.path("sound2s.mp4"), 0, 0, nullptr);
        p.widget.OnPlay();
        WAIT_FOR(p.bar.current > 0);
        p.widget.OnPause();
        QVERIFY(!p.widget.isPlaying());
        QVERIFY(!p.bar.playing);
        // A paused player still counts as actively updating.
        QVERIFY(p.widget.isActiveUpdata());
        const qint64 pausedAt = p.widget.getPlayerCurrentTime();
        QVERIFY(pausedAt > 0);
        // Gives stray queued events 150 ms to arrive; none of them may move the paused time.
        EventWait::letStraysShow(150);
        QCOMPARE(p.widget.getPlayerCurrentTime(), pausedAt);
        p.widget.OnStop();
        // Stop rewinds both the player time and the bar to 0.
        QCOMPARE(p.widget.getPlayerCurrentTime(), qint64(0));
        QCOMPARE(p.bar.percent, 0.0);
    }

    void sliderSeeksAndFrameStepsWhilePaused()
    {
        Player p;
        p.widget.setPlayFile(m_fixtures.path("sound2s.mp4"), 0, 0, nullptr);
        const qint64 duration = p.widget.playDuration();
        // Between BeginAsyncSeek and EndAsyncSeek, the bar lands on the last value given, half the
        // duration.
        p.widget.BeginAsyncSeek();
        p.widget.progressValueChange(0.25);
        p.widget.progressValueChange(0.5);
        p.widget.EndAsyncSeek();
        QCOMPARE(p.bar.current, quint64(duration / 2));
        // The player clock and the video clock each settle within 0.1 s of the target.
        WAIT_FOR(qAbs(p.widget.getPlayerCurrentTime() - duration / 2) < kSecond / 10);
        WAIT_FOR(qAbs(p.widget.getVideoCurrentTime() - duration / 2) < kSecond / 10);
        const qint64 before = p.widget.getVideoCurrentTime();
        // Stepping a frame forward keeps the player paused and moves the video time on. Stepping
        // back brings it below where the forward step left it.
        p.widget.frameStepUp();
        QVERIFY(!p.widget.isPlaying());
        const qint64 after = p.widget.getVideoCurrentTime();
        QVERIFY(after > before);
        p.widget.frameStepDown();
        QVERIFY(p.widget.getVideoCurrentTime() < after);
    }

    // Dragging to the end after the end was reached stops the codec and then seeks.
    void seekAfterTheEndStopsFirst()
    {
        Player p(false);
        p.widget.setPlayFile(m_fixtures.path("sound2s.mp4"), 0, 0, nullptr);
        // Starting at 95 percent lets the 2 s clip reach its end quickly.
        p.widget.progressValueChange(0.95);
        p.widget.OnPlay();
        WAIT_FOR(!p.widget.isPlaying());
        QVERIFY(devcodec_player_is_end(p.codec()));
        p.widget.progressValueChange(1.0);
        // After the seek to 1.0 the codec's end flag is clear, and the bar shows the full
        // duration.
        QVERIFY(!devcodec_player_is_end(p.codec()));
        QCOMPARE(p.bar.current, quint64(p.widget.playDuration()));
    }

    void sectionPlayerShowsItsOwnTimes()
    {
        Player p;
        // The section runs 5 s from 10 s and is set before opening, so the duration and bar total
        // are the section's length rather than the clip's.
        p.widget.setPlaySection(10 * kSecond, 5 * kSecond);
        QVERIFY(p.widget.getIsSectionPlayer());
        p.widget.setPlayFile(m_clips.path("long16s.mp4"), 0, 0, nullptr);
        QCOMPARE(p.widget.playDuration(), 5 * kSecond);
        QCOMPARE(p.bar.total, quint64(5 * kSecond));
        p.widget.progressValueChange(0.9);
        // 0.9 of the 5 s section is 4.5 s in, which is 14.5 s into the media.
        WAIT_FOR(qAbs(devcodec_player_current_time(p.codec()) - 145 * kSecond / 10) < kSecond / 5);
        QSignalSpy stops(&p.bar, &QBasePlayControl::emitStop);
        p.widget.OnPlay();
        WAIT_FOR(stops.count() == 1);
        // Stopped at 5 s of the section, then rewound to its start at 10 s of the media.
        QVERIFY(!p.widget.isPlaying());
        QCOMPARE(p.bar.current, 0ull);
        WAIT_FOR(qAbs(devcodec_player_current_time(p.codec()) - 10 * kSecond) < kSecond / 5);
        // Widget time is relative to the section, so 10 s of media reads as about 0.
        QVERIFY(qAbs(p.widget.getPlayerCurrentTime()) < kSecond / 5);
    }

    void volumeGoesToThePlayerUnlessRendererVolumeIsOn()
    {
        Player p;
        p.widget.setPlayFile(m_fixtures.path("sound2s.mp4"), 0, 0, nullptr);
        p.widget.volumeValueChange(150);
        // A volume above 100 is passed on as it is.
        QCOMPARE(p.widget.getPlayerVolume(), 150u);
        p.widget.setRendererVolumeEnable(true);
        // With renderer volume on, the ordinary volume change leaves the player volume at 150.
        // Only rendererVolumeValueChange sets the renderer's volume.
        p.widget.volumeValueChange(20);
        QCOMPARE(p.widget.getPlayerVolume(), 150u);
        p.widget.rendererVolumeValueChange(30);
        QCOMPARE(p.widget.getPlayerRendererVolume(), 30u);
    }

    void snapshotsGetATimeStampAndNeverOverwrite()
    {
        Player p;
        QTemporaryDir folder;
        const QString shots = folder.filePath("shots");
        // With empty second and third arguments, the shot lands in the shots folder, which does
        // not exist beforehand. Its name is Snapshot_ followed by 17 digits and .png.
        p.widget.setScreenShotsInfo(shots, "", "");
        p.widget.setPlayFile(m_fixtures.path("sound2s.mp4"), 0, 0, nullptr);
        QSignalSpy saved(&p.widget, &QBasePlayWidget::emitScreenShotsPath);
        WAIT_FOR(p.window->yuvFrames() > 0);
        p.widget.OnSnapshot();
        QCOMPARE(saved.count(), 1);
        const QString path = saved.first().first().toString();
        QVERIFY2(QRegularExpression("/shots/Snapshot_\\d{17}\\.png$").match(path).hasMatch(), qPrintable(path));
        // The shot has the frame's own size, 320 by 240, not the window's.
        QCOMPARE(QImage(path).size(), QSize(320, 240));
        QFile kept(folder.filePath("kept.png"));
        QVERIFY(kept.open(QIODevice::WriteOnly));
        kept.write("mine");
        kept.close();
        // screenShots refuses a path that already exists and leaves its contents untouched.
        QVERIFY(!p.widget.screenShots(kept.fileName()));
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), QByteArray("mine"));
        // Nor through a link, to a file or to one not there yet.
        const QString elsewhere = folder.filePath("elsewhere.png");
        QVERIFY(QFile::link(kept.fileName(), folder.filePath("to-kept.png")));
        QVERIFY(QFile::link(elsewhere, folder.filePath("to-nothing.png")));
        QVERIFY(!p.widget.screenShots(folder.filePath("to-kept.png")));
        QVERIFY(!p.widget.screenShots(folder.filePath("to-nothing.png")));
        // Neither link is written through: the dangling link's target is never created, and kept
        // stays 4 bytes long.
        QVERIFY(!QFile::exists(elsewhere));
        QCOMPARE(QFileInfo(kept.fileName()).size(), 4);
        // With no folder given, OnSnapshot saves nothing and emits no path, so the count stays at
        // 1.
        p.widget.setScreenShotsInfo(QString(), "x", "png");
        p.widget.OnSnapshot();
        QCOMPARE(saved.count(), 1);
    }

    // A file written through key 7 plays with key 7, its key in a header or
    // not, and is not opened with key 8.
    void keyedFilePlaysWithItsKey_data()
    {
        QTest::addColumn<bool>("header");
        QTest::addColumn<uint>("key");
        QTest::addColumn<bool>("async");
        QTest::addColumn<bool>("opens");
        // Every key and header case runs twice: once with the open done at once and once on the
        // open thread.
        for (bool async : {false, true}) {
            const char* how = async ? "on the open thread" : "at once";
            QTest::addRow("header, key 7, %s", how) << true << 7u << async << true;
            QTest::addRow("no header, key 7, %s", how) << false << 7u << async << true;
            QTest::addRow("header, key 8, %s", how) << true << 8u << async << false;
            QTest::addRow("no header, key 8, %s", how) << false << 8u << async << false;
        }
    }

    void keyedFilePlaysWithItsKey()
    {
        QFETCH(bool, header);
        QFETCH(uint, key);
        QFETCH(bool, async);
        QFETCH(bool, opens);
        const QString path = m_fixtures.path("keyed.mp4");
        // Each row writes the copy to the same fixture path, replacing the previous row's copy.
        QVERIFY(writeKeyedCopy(m_fixtures.path("sound2s.mp4"), path, 7, header));
        Player p;
        p.widget.show();
        p.widget.setAsyncOpen(async);
        QSignalSpy finished(&p.widget, &QBasePlayWidget::emitPlayerOpenFinish);
        QVERIFY(p.widget.setPlayFileForKey(path, key, 0, 0, nullptr));
        if (async)
            QVERIFY(finished.count() == 1 || finished.wait(EventWait::kDeadlineMs));
        // setPlayFileForKey returns true in every row; only a codec's presence tells whether the
        // key opened the file.
        QCOMPARE(p.codec() != nullptr, opens);
        if (!opens)
            return;
        QVERIFY(p.bar.total > quint64(19 * kSecond / 10));
        WAIT_FOR(p.window->yuvFrames() > 0);
        QCOMPARE(p.window->lastSize(), QSize(320, 240));
        p.widget.OnPlay();
        WAIT_FOR(p.bar.current > quint64(kSecond / 2));
    }

    void asyncOpenArrivesThroughTheOpenThread()
    {
        Player p;
        p.widget.setAsyncOpen(true);
        QSignalSpy finished(&p.widget, &QBasePlayWidget::emitPlayerOpenFinish);
        // With async open, setPlayFile returns before the codec exists. The codec and the bar
        // total are checked only after emitPlayerOpenFinish arrives.
        QVERIFY(p.widget.setPlayFile(m_fixtures.path("sound2s.mp4"), 0, 0, nullptr));
        QVERIFY(finished.wait(EventWait::kDeadlineMs));
        QVERIFY(p.codec());
        QVERIFY(p.bar.total > quint64(kSecond));
    }

    void refusedOpenParameterReleasesThePlayer()
    {
        Player p;
        QPlayerParamInfo param;
        param.value = 7;
        // A parameter the codec refuses leaves no codec. The window falls back to the same rect
        // that resetPlayView gives.
        p.widget.setPlayFile(m_fixtures.path("sound2s.mp4"), 0, 0, &param);
        QVERIFY(!p.codec());
        QCOMPARE(p.window->getVideoViewRect(), QRect(4000, 430, 1, 1));
    }

    void videoSizeKeepsTheAspectRatio_data()
    {
        QTest::addColumn<QSize>("video");
        QTest::addColumn<QRect>("surface");
        QTest::newRow("wide") << QSize(1920, 1080) << QRect(0, 75, 800, 450);
        QTest::newRow("tall") << QSize(600, 900) << QRect(200, 0, 400, 600);
        QTest::newRow("unknown") << QSize(0, 1080) << QRect(2000, 430, 81, 21);
    }

    // The video is fitted into the 800 by 600 window at its own ratio. 1920 by 1080 scales to 800
    // by 450 at y = (600 - 450) / 2 = 75, and 600 by 900 scales to 400 by 600 at x = 200. A zero
    // side gives a fixed rect instead.
    void videoSizeKeepsTheAspectRatio()
    {
        QFETCH(QSize, video);
        QFETCH(QRect, surface);
        QBaseVideoWindow window;
        window.resize(800, 600);
        window.setVideoSize(video.width(), video.height());
        QCOMPARE(window.getVideoViewRect(), surface);
        window.resetPlayView();
        QCOMPARE(window.getVideoViewRect(), QRect(4000, 430, 1, 1));
    }

private:
    MediaFixtures m_fixtures;
    // Holds the clips made with the ffmpeg tool; initTestCase fails unless they are ready.
    PlayerClips m_clips;
};

QTEST_MAIN(tst_BasePlayWidget)
#include "tst_baseplaywidget.moc"
