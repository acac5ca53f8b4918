// The attachment player window over the real codec library with the null sound sink.

#include "EventWait.h"
#include "MMLog.h"
#include "MediaFixtures.h"
#include "PlayerClips.h"
#include "QBaseAudioDataWidget.h"
#include "QBaseVideoWindow.h"
#include "QDownWgt.h"
#include "QModalDialogAnswer.h"
#include "QPlayerCtrlWgt.h"
#include "QPlayerDialog.h"
#include "QStreamManager.h"
#include "QStreamPlayWidget.h"
#include "QTKBaseButton.h"
#include "QTKBaseSlider.h"
#include "QTKProjectPath.h"
#include "ravel_codec.h"

#include <QLabel>
#include <QSignalSpy>
#include <QSpontaneKeyEvent>
#include <QWheelEvent>
#include <QtTest>

namespace {
// One second on the player's time scale: the time label shows 7 * kSecond as 00:00:07.
constexpr quint64 kSecond = 1000000;

// A read stream the caller releases, as the category views hold one.
struct Stream {
    // The stream comes from QStreamManager::getPlayStream and is released in the destructor. Each
    // test declares it after the dialog, so it is released before the dialog is destroyed.
    explicit Stream(const QString& path)
        : handle(QStreamManager::getPlayStream(path.toUtf8().constData()))
    {
    }
    ~Stream() { devcodec_stream_release(static_cast<devcodec_stream_t*>(handle)); }
    // The "no stream" row builds one from an empty path but passes nullptr to the dialog instead
    // of this handle.
    void* handle;
};

// A press, a drag and a release of the mouse on a slider, in its own coordinates.
void dragSlider(QTKBaseSlider* slider, QPoint from, QPoint to)
{
    const auto send = [slider](QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
        // Each event also carries the global position from mapToGlobal, so code reading either
        // coordinate sees the same point.
        QMouseEvent event(type, at, slider->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(slider, &event);
    };
    send(QEvent::MouseButtonPress, from, Qt::LeftButton);
    // A move to the midpoint before the end point gives the slider an intermediate drag step
    // rather than a single jump.
    send(QEvent::MouseMove, (from + to) / 2, Qt::LeftButton);
    send(QEvent::MouseMove, to, Qt::LeftButton);
    // The release reports no buttons held, as after a real release.
    send(QEvent::MouseButtonRelease, to, Qt::NoButton);
}

// Wheel notches over the middle of a widget, sent as the window system sends them:
// they reach the widget under the pointer first, then its parents.
void turnWheel(QWidget* widget, int notches)
{
    const QPoint centre = widget->rect().center();
    // 120 is the angle delta of one wheel step, so notches = -2 sends -240.
    QWheelEvent event(centre, widget->mapToGlobal(centre), QPoint(), QPoint(0, 120 * notches), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    // As QTest sends its key events: sendEvent would clear the mark.
    QSpontaneKeyEvent::setSpontaneous(&event);
    // notify hands the event to the widget and, if the widget ignores it, on to its parents.
    qApp->notify(widget, &event);
}

QImage buttonImage(const QString& name)
{
    // Loads the expected button picture from the project's resource folder for pixel comparison.
    return QImage(QTKProjectPath::getResourcePath("/image/Player/" + name));
}
} // namespace

class tst_PlayerDialog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Set before any dialog exists, so every player in this test case uses the null sound
        // output.
        qputenv("PARLOWE_AUDIO", "null");
        REQUIRE_MEDIA_FIXTURES(m_fixtures);
        // m_clips produces its clips with the ffmpeg tool; ready() is false when they could not be
        // made.
        QVERIFY2(m_clips.ready(), "the ffmpeg tool could not make the player clips");
    }

    void windowLaysOutPlayAreaAndBar()
    {
        QPlayerDialog dialog;
        // The bar is 50 px high and flush with the bottom (bottom == height - 1). The play widget
        // starts 22 px below the valid rect, ends 50 px above its bottom, and shares the bar's
        // width.
        QCOMPARE(dialog.minimumSize(), QSize(650, 430));
        dialog.resize(800, 600);
        dialog.show();
        const QRect bar = dialog.controlBar()->geometry();
        QCOMPARE(bar.height(), 50);
        QCOMPARE(bar.bottom(), dialog.height() - 1);
        QCOMPARE(dialog.playWidget()->y(), dialog.getValidRect().top() + 22);
        QCOMPARE(dialog.playWidget()->geometry().bottom(), dialog.getValidRect().bottom() - 50);
        QCOMPARE(dialog.playWidget()->width(), bar.width());
        // Before any stream, the label has no spaces around the slash, unlike the format
        // setPlayLabelTime writes in timeLabel.
        QCOMPARE(dialog.controlBar()->timeLabel()->text(), QString("00:00:00/00:00:00"));
        QVERIFY(dialog.controlBar()->playButton()->isVisible());
        QVERIFY(!dialog.controlBar()->pauseButton()->isVisible());
        QCOMPARE(dialog.playWidget()->AudioDataWidget()->audioDataAttribute().drawStyle,
                 int(TK_MEDIA_COM::DrawVolumeWave));
        QCOMPARE(dialog.playWidget()->AudioDataWidget()->wavePictureWidth(), 265);
    }

    void timeLabel_data()
    {
        QTest::addColumn<quint64>("current");
        QTest::addColumn<quint64>("total");
        QTest::addColumn<QString>("text");
        // With a total of 0, both sides read zero, and a current time past the total is shown as
        // the total. 3723500000 is 3723.5 s, i.e. 1 h 2 min 3 s with the half second dropped.
        // Hours are not wrapped at 24, so 90 h reads 90.
        QTest::newRow("no total") << 5 * kSecond << quint64(0) << "00:00:00 / 00:00:00";
        QTest::newRow("past the total") << 9 * kSecond << 7 * kSecond << "00:00:07 / 00:00:07";
        QTest::newRow("hours minutes seconds") << quint64(3723500000) << quint64(3723500000) << "01:02:03 / 01:02:03";
        QTest::newRow("beyond a day") << 3 * kSecond << 90 * 3600 * kSecond << "00:00:03 / 90:00:00";
    }

    void timeLabel()
    {
        QFETCH(quint64, current);
        QFETCH(quint64, total);
        QFETCH(QString, text);
        QPlayerCtrlWgt bar;
        bar.setPlayLabelTime(current, total);
        QCOMPARE(bar.timeLabel()->text(), text);
        // After every change the label is resized to its size hint.
        QCOMPARE(bar.timeLabel()->size(), bar.timeLabel()->sizeHint());
    }

    // The knob at the top sends 200 to the player; at the bottom 0 and the mute picture.
    void volumeKnobEnds_data()
    {
        QTest::addColumn<bool>("top");
        QTest::addColumn<quint32>("volume");
        QTest::addColumn<QString>("toolTip");
        QTest::addColumn<QString>("image");
        // The volume sent is twice the knob's percent: 100 becomes 200 and 0 stays 0. The tooltip
        // shows the percent.
        QTest::newRow("top") << true << 200u << "Volume: 100" << "btn_volume.png";
        QTest::newRow("bottom") << false << 0u << "Volume: 0" << "btn_mute.png";
    }

    void volumeKnobEnds()
    {
        QFETCH(bool, top);
        QFETCH(quint32, volume);
        QFETCH(QString, toolTip);
        QFETCH(QString, image);
        QPlayerDialog dialog;
        dialog.resize(800, 600);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QPlayerCtrlWgt* bar = dialog.controlBar();
        QSignalSpy sent(bar, &QBasePlayControl::emitVolumeChange);
        // Starting at 50 lets a drag in either direction change the value.
        bar->setPlayVolumeSlider(50);
        QTest::mouseClick(bar->volumeButton(), Qt::LeftButton);
        WAIT_FOR(bar->volumePopup()->isVisible());
        QTKBaseSlider* slider = bar->volumeSlider();
        QVERIFY(bar->volumePopup()->isAncestorOf(slider));
        const int x = slider->width() / 2;
        // The drag ends 20 px beyond the slider's top or bottom, so the value has to clamp at that
        // end.
        dragSlider(slider, QPoint(x, slider->height() / 2), QPoint(x, top ? -20 : slider->height() + 20));
        QVERIFY(!sent.isEmpty());
        QCOMPARE(sent.last().first().toUInt(), volume);
        QCOMPARE(bar->volumeButton()->toolTip(), toolTip);
        QCOMPARE(bar->isMuteImage(), !top);
        QImage expected = buttonImage(image);
        // Gives the expected picture the button's pixel ratio, so the comparison does not fail on
        // the ratio alone.
        expected.setDevicePixelRatio(bar->volumeButton()->getButtonImage()->devicePixelRatio());
        QCOMPARE(*bar->volumeButton()->getButtonImage(), expected);
    }

    // A click on the volume button while its pop-up is open closes it; the next opens it again.
    void volumeButtonTogglesThePopup()
    {
        QPlayerDialog dialog;
        dialog.resize(800, 600);
        dialog.show();
        QPlayerCtrlWgt* bar = dialog.controlBar();
        QTest::mouseClick(bar->volumeButton(), Qt::LeftButton);
        QDownWgt* popup = bar->volumePopup();
        QVERIFY(popup->isVisible());
        QVERIFY(popup->isPopupDlg());
        const QPoint buttonTop = bar->volumeButton()->mapToGlobal(QPoint(bar->volumeButton()->width() / 2, 0));
        // The pop-up sits with its bottom 2 px above the button's top edge and is centred over the
        // button within 1 px.
        QCOMPARE(popup->geometry().bottom() + 2, buttonTop.y());
        QVERIFY(qAbs(popup->geometry().center().x() - buttonTop.x()) <= 1);
        QTest::mouseClick(bar->volumeButton(), Qt::LeftButton);
        // The second click closes the pop-up, yet volumePopup keeps returning the same widget.
        QVERIFY(!popup->isPopupDlg());
        QCOMPARE(bar->volumePopup(), popup);
        QTest::mouseClick(bar->volumeButton(), Qt::LeftButton);
        QVERIFY(bar->volumePopup()->isPopupDlg());
        QVERIFY(bar->volumePopup()->isVisible());
    }

    void playsAStreamAndStopsAtTheEnd()
    {
        QPlayerDialog dialog;
        dialog.resize(800, 600);
        dialog.show();
        Stream stream(m_fixtures.path("sound2s.mp4"));
        QVERIFY(stream.handle);
        dialog.setPlayStream(stream.handle);
        QPlayerCtrlWgt* bar = dialog.controlBar();
        // Playback starts as soon as the stream is set, with no click needed.
        QVERIFY(dialog.playWidget()->isPlaying());
        QVERIFY(bar->pauseButton()->isVisible());
        QVERIFY(bar->progressSlider()->isEnabled());
        WAIT_FOR(bar->progressSlider()->value() > 0);
        // The short clip plays to its own end while WAIT_FOR keeps the event loop running.
        WAIT_FOR(!dialog.playWidget()->isPlaying());
        // The end stops through the bar: back at the start, play button shown.
        WAIT_FOR(bar->playButton()->isVisible());
        QCOMPARE(bar->progressSlider()->value(), 0.0);
        // After the end, the label shows zero against the 2 s total.
        QVERIFY(bar->timeLabel()->text().startsWith("00:00:00 / 00:00:02"));
    }

    void playAndPauseFromTheBarAndTheSpaceKey()
    {
        QPlayerDialog dialog;
        dialog.resize(800, 600);
        dialog.show();
        Stream stream(m_fixtures.path("sound2s.mp4"));
        dialog.setPlayStream(stream.handle);
        QPlayerCtrlWgt* bar = dialog.controlBar();
        QTest::mouseClick(bar->pauseButton(), Qt::LeftButton);
        QVERIFY(!dialog.playWidget()->isPlaying());
        QTest::mouseClick(bar->playButton(), Qt::LeftButton);
        QVERIFY(dialog.playWidget()->isPlaying());
        // Space on the dialog toggles between pause and play.
        QTest::keyClick(&dialog, Qt::Key_Space);
        QVERIFY(!dialog.playWidget()->isPlaying());
        QVERIFY(bar->playButton()->isVisible());
        QTest::keyClick(&dialog, Qt::Key_Space);
        QVERIFY(dialog.playWidget()->isPlaying());
        // Escape does not close the window.
        QTest::keyClick(&dialog, Qt::Key_Escape);
        QVERIFY(dialog.isVisible());
        // Hiding the window stops playback.
        dialog.hide();
        QVERIFY(!dialog.playWidget()->isPlaying());
        // Hiding also resets the position to 0.
        QCOMPARE(dialog.playWidget()->getPlayerCurrentTime(), qint64(0));
    }

    // Opened as the category views do, before the window shows: it plays, and says so.
    void playingShowsPauseOnceTheWindowOpens_data()
    {
        QTest::addColumn<QString>("clip");
        QTest::newRow("video") << "long16s.mp4";
        QTest::newRow("voice note") << "voice.m4a";
    }

    void playingShowsPauseOnceTheWindowOpens()
    {
        QFETCH(QString, clip);
        QPlayerDialog dialog;
        dialog.resize(800, 600);
        Stream stream(m_clips.path(clip));
        dialog.setPlayFileName(clip);
        dialog.setPlayStream(stream.handle);
        // The starting values are the opposite of what is expected, so the checks fail if the
        // inspector never runs.
        bool playing = false;
        bool pauseShown = false;
        bool playShown = true;
        // Clicks the dialog's btnClose while it runs modally; the inspector reads the controls
        // while the dialog is shown.
        QModalDialogAnswer answer("btnClose", "QPlayerDialog");
        answer.setInspector([&](QWidget*) {
            QPlayerCtrlWgt* bar = dialog.controlBar();
            playing = dialog.playWidget()->isPlaying();
            pauseShown = bar->pauseButton()->isVisible() && bar->pauseButton()->isEnabled();
            playShown = bar->playButton()->isVisible();
        });
        // Blocks until the answer's click closes the dialog.
        dialog.exec();
        QVERIFY2(answer.answered(), qPrintable(answer.failure()));
        QVERIFY(playing);
        QVERIFY(pauseShown);
        QVERIFY(!playShown);
    }

    // After the end, the keys still reach the player, whichever control was clicked before.
    void spaceAfterTheEndPlaysAgain()
    {
        QPlayerDialog dialog;
        dialog.resize(800, 600);
        dialog.show();
        // The window is made active so keys sent to its window handle reach the focus widget.
        QApplication::setActiveWindow(&dialog);
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        Stream stream(m_fixtures.path("sound2s.mp4"));
        dialog.setPlayStream(stream.handle);
        QPlayerCtrlWgt* bar = dialog.controlBar();
        // The button clicks may take keyboard focus; the Space presses below must still reach the
        // player.
        QTest::mouseClick(bar->pauseButton(), Qt::LeftButton);
        QTest::mouseClick(bar->playButton(), Qt::LeftButton);
        QVERIFY(dialog.playWidget()->isPlaying());
        // Waits for the short clip to play to its end.
        WAIT_FOR(bar->playButton()->isVisible() && !dialog.playWidget()->isPlaying());
        // Sent to the QWindow, so the key goes to whichever widget has focus, as a real key press
        // would.
        QTest::keyClick(dialog.windowHandle(), Qt::Key_Space);
        QVERIFY(dialog.playWidget()->isPlaying());
        QVERIFY(bar->pauseButton()->isVisible());
        QTest::keyClick(dialog.windowHandle(), Qt::Key_Space);
        QVERIFY(!dialog.playWidget()->isPlaying());
        QVERIFY(dialog.isVisible());
    }

    // The wheel over the volume controls, the picture or the wave turns the volume
    // as the knob would; over the progress slider it leaves volume and position alone.
    void wheelTurnsTheVolume_data()
    {
        QTest::addColumn<QString>("over");
        QTest::addColumn<QString>("clip");
        QTest::addColumn<int>("notches");
        QTest::addColumn<int>("percent");
        // Every row starts at 50 percent, and each notch moves 5 points: +1 gives 55, -2 gives 40,
        // -1 gives 45. Twenty notches would reach 150 but clamp at 100. Over the progress slider
        // the volume stays at 50.
        QTest::newRow("volume button up") << "volume button" << "long16s.mp4" << 1 << 55;
        QTest::newRow("volume button down") << "volume button" << "long16s.mp4" << -2 << 40;
        QTest::newRow("volume slider") << "volume slider" << "long16s.mp4" << 1 << 55;
        QTest::newRow("picture") << "picture" << "long16s.mp4" << -1 << 45;
        QTest::newRow("wave") << "wave" << "voice.m4a" << 1 << 55;
        QTest::newRow("past the top") << "volume button" << "long16s.mp4" << 20 << 100;
        QTest::newRow("progress slider") << "progress slider" << "long16s.mp4" << 1 << 50;
    }

    void wheelTurnsTheVolume()
    {
        QFETCH(QString, over);
        QFETCH(QString, clip);
        QFETCH(int, notches);
        QFETCH(int, percent);
        QPlayerDialog dialog;
        dialog.resize(800, 600);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        Stream stream(m_clips.path(clip));
        dialog.setPlayStream(stream.handle);
        // Paused, so the progress position read below cannot move on its own.
        dialog.playWidget()->OnPause();
        QPlayerCtrlWgt* bar = dialog.controlBar();
        // Half way up, as a drag of the knob leaves it.
        bar->volumeSlider()->setValue(50.0);
        // Sets the player volume as a knob drag would: 0.5 gives 100, twice 50.
        bar->OnVolumeChange(0.5);
        QCOMPARE(dialog.playWidget()->getPlayerVolume(), 100u);
        const double position = bar->progressSlider()->value();
        QWidget* target = nullptr;
        if (over == "volume button") {
            target = bar->volumeButton();
        } else if (over == "volume slider") {
            // The volume slider only exists in the open pop-up, so it is opened first.
            QTest::mouseClick(bar->volumeButton(), Qt::LeftButton);
            WAIT_FOR(bar->volumePopup()->isVisible());
            target = bar->volumeSlider();
        } else if (over == "picture") {
            QVERIFY(dialog.playWidget()->VideoPreviewWgt()->isVisible());
            target = dialog.playWidget()->VideoPreviewWgt();
        } else if (over == "wave") {
            QVERIFY(dialog.playWidget()->AudioDataWidget()->isVisible());
            target = dialog.playWidget()->AudioDataWidget();
        } else {
            target = bar->progressSlider();
        }
        turnWheel(target, notches);
        // The slider value is a double, so it is rounded before comparing.
        QCOMPARE(qRound(bar->volumeSlider()->value()), percent);
        QCOMPARE(bar->volumeButton()->toolTip(), QString("Volume: %1").arg(percent));
        // The player gets twice the percent, e.g. 110 for 55.
        QCOMPARE(dialog.playWidget()->getPlayerVolume(), uint(2 * percent));
        // The wheel never seeks: the position is unchanged on every row.
        QCOMPARE(bar->progressSlider()->value(), position);
    }

    // Escape closes the volume pop-up, whose next click opens it again; the window stays.
    void escapeClosesTheVolumePopup()
    {
        QPlayerDialog dialog;
        dialog.resize(800, 600);
        dialog.show();
        QApplication::setActiveWindow(&dialog);
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        Stream stream(m_fixtures.path("sound2s.mp4"));
        dialog.setPlayStream(stream.handle);
        QPlayerCtrlWgt* bar = dialog.controlBar();
        QTest::mouseClick(bar->volumeButton(), Qt::LeftButton);
        QDownWgt* popup = bar->volumePopup();
        WAIT_FOR(popup->isVisible());
        // The pop-up is its own window, so the key goes to its window handle.
        QTest::keyClick(popup->windowHandle(), Qt::Key_Escape);
        WAIT_FOR(!popup->isVisible());
        QVERIFY(dialog.isVisible());
        QTest::mouseClick(bar->volumeButton(), Qt::LeftButton);
        WAIT_FOR(bar->volumePopup()->isVisible());
    }

    void sliderPressDragAndReleaseSeek()
    {
        QPlayerDialog dialog;
        dialog.resize(800, 600);
        dialog.show();
        Stream stream(m_fixtures.path("sound2s.mp4"));
        dialog.setPlayStream(stream.handle);
        // Paused, so the position changes only through the seek.
        dialog.playWidget()->OnPause();
        QTKBaseSlider* slider = dialog.controlBar()->progressSlider();
        QSignalSpy begun(dialog.controlBar(), &QBasePlayControl::emitBeginSeekAsync);
        QSignalSpy ended(dialog.controlBar(), &QBasePlayControl::emitEndSeekAsync);
        const int y = slider->height() / 2;
        // Drags from a quarter to half of the width. The whole drag gives one begin and one end
        // signal, not one per move.
        dragSlider(slider, QPoint(slider->width() / 4, y), QPoint(slider->width() / 2, y));
        QCOMPARE(begun.count(), 1);
        QCOMPARE(ended.count(), 1);
        const qint64 duration = dialog.playWidget()->playDuration();
        // The position must settle within kSecond / 5, a fifth of a second, of half the duration.
        WAIT_FOR(qAbs(dialog.playWidget()->getPlayerCurrentTime() - duration / 2) < qint64(kSecond) / 5);
        // Seeking does not resume playback.
        QVERIFY(!dialog.playWidget()->isPlaying());
    }

    void streamThatCannotOpenStillRunsPlay_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("no media") << "garbage.bin";
        QTest::newRow("no stream") << "";
    }

    void streamThatCannotOpenStillRunsPlay()
    {
        QFETCH(QString, name);
        QTemporaryDir logs;
        // Logging is switched on and pointed at the temporary folder before the failing open, then
        // closed and switched off before the file is read.
        MMLogEnable(1);
        QCOMPARE(MMLogInit(logs.path().toUtf8().constData(), "log.txt"), 1);
        QPlayerDialog dialog;
        dialog.resize(800, 600);
        dialog.show();
        Stream stream(name.isEmpty() ? QString() : m_fixtures.path(name));
        // The "no stream" row passes nullptr instead of a handle.
        dialog.setPlayStream(name.isEmpty() ? nullptr : stream.handle);
        MMLogClose();
        MMLogEnable(0);
        QPlayerCtrlWgt* bar = dialog.controlBar();
        // No play object is created for either row.
        QVERIFY(!dialog.playWidget()->getPlayObject());
        // Play ran: the pause button shows, greyed like the rest over an empty play area.
        QVERIFY(bar->pauseButton()->isVisible());
        QVERIFY(!bar->playButton()->isVisible());
        QVERIFY(!bar->pauseButton()->isEnabled());
        QVERIFY(!dialog.playWidget()->isPlaying());
        QVERIFY(!bar->progressSlider()->isEnabled());
        // The label stays in its initial, unspaced form.
        QCOMPARE(bar->timeLabel()->text(), QString("00:00:00/00:00:00"));
        QFile log(logs.filePath("log.txt"));
        QVERIFY(log.open(QIODevice::ReadOnly));
        // The failure is logged with the "[UI] Player:" prefix.
        QVERIFY(log.readAll().contains("[UI] Player:"));
        // The next attachment that opens plays as usual.
        Stream good(m_fixtures.path("sound2s.mp4"));
        // The failure does not stick: a good stream set next plays, and the pause button is
        // enabled again.
        dialog.setPlayStream(good.handle);
        QVERIFY(bar->pauseButton()->isEnabled());
        QVERIFY(dialog.playWidget()->isPlaying());
    }

    void voiceNoteShowsTheWave()
    {
        QPlayerDialog dialog;
        dialog.resize(800, 600);
        dialog.show();
        Stream stream(m_clips.path("voice.m4a"));
        dialog.setPlayStream(stream.handle);
        QBaseAudioDataWidget* levels = dialog.playWidget()->AudioDataWidget();
        // An audio-only clip shows the wave widget and hides the video preview.
        QVERIFY(levels->isVisible());
        QVERIFY(!dialog.playWidget()->VideoPreviewWgt()->isVisible());
        // Loudness rises above 0 once the audio levels arrive.
        WAIT_FOR(levels->loudness() > 0);
        QCOMPARE(levels->volumeWavePicture().size(), QSize(265, 120));
    }

    void nameIsOneLineElidedToTheWindow()
    {
        QPlayerDialog dialog;
        dialog.resize(700, 500);
        // Line breaks in the name become spaces in both the name and the title.
        dialog.setPlayFileName("clip\nof the\nday.mp4");
        QCOMPARE(dialog.playFileName(), QString("clip of the day.mp4"));
        QCOMPARE(dialog.getDlgTitle(), QString("clip of the day.mp4"));
        const QString longName = QString("holiday ").repeated(30) + ".mov";
        dialog.setPlayFileName(longName);
        // A long name is elided at its end.
        QVERIFY(dialog.getDlgTitle().endsWith(QChar(0x2026)));
        // The title may take at most the window width less 120, i.e. 580 px for a 700 px window.
        QVERIFY(QFontMetrics(dialog.font()).horizontalAdvance(dialog.getDlgTitle()) <= 700 - 120);
        dialog.resize(1000, 500);
        // Full screen swaps the full-screen button for the restore button; after restoring, the
        // title is checked against the current width.
        QTest::mouseClick(dialog.controlBar()->fullScreenButton(), Qt::LeftButton);
        QVERIFY(dialog.controlBar()->restoreButton()->isVisibleTo(dialog.controlBar()));
        QVERIFY(dialog.controlBar()->fullScreenButton()->isHidden());
        QTest::mouseClick(dialog.controlBar()->restoreButton(), Qt::LeftButton);
        QVERIFY(!dialog.controlBar()->fullScreenButton()->isHidden());
        QVERIFY(QFontMetrics(dialog.font()).horizontalAdvance(dialog.getDlgTitle()) <= dialog.width() - 120);
    }

    void nextAndPreviousLeaveTheWindow()
    {
        QPlayerDialog dialog;
        dialog.resize(800, 600);
        dialog.show();
        QSignalSpy next(&dialog, &QPlayerDialog::emitBtnNextClicked);
        QSignalSpy previous(&dialog, &QPlayerDialog::emitBtnPreClicked);
        // Each click emits its signal once.
        QTest::mouseClick(dialog.controlBar()->nextButton(), Qt::LeftButton);
        QTest::mouseClick(dialog.controlBar()->previousButton(), Qt::LeftButton);
        QCOMPARE(next.count(), 1);
        QCOMPARE(previous.count(), 1);
        // Disabling next greys out the button.
        dialog.setPlayNextEnable(false);
        QVERIFY(!dialog.controlBar()->nextButton()->isEnabled());
    }

    // The way the category views run it: modal until its close button.
    void execEndsWithTheCloseButton()
    {
        QPlayerDialog dialog;
        dialog.resize(800, 600);
        Stream stream(m_fixtures.path("sound2s.mp4"));
        dialog.setPlayFileName("sound.mp4");
        dialog.setPlayStream(stream.handle);
        QModalDialogAnswer answer("btnClose", "QPlayerDialog");
        // While the dialog runs modally, the stream must be playing.
        answer.setInspector([](QWidget* shown) {
            QVERIFY(static_cast<QPlayerDialog*>(shown)->playWidget()->isPlaying());
        });
        dialog.exec();
        QVERIFY2(answer.answered(), qPrintable(answer.failure()));
        // Closing through btnClose stops playback.
        QVERIFY(!dialog.playWidget()->isPlaying());
    }

private:
    // Checked once in initTestCase and shared by every test.
    MediaFixtures m_fixtures;
    // Clips made with the ffmpeg tool for the video and voice-note cases.
    PlayerClips m_clips;
};

QTEST_MAIN(tst_PlayerDialog)
#include "tst_playerdialog.moc"
