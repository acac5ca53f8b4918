/*
 * Shows a codec player inside a widget. The player pushes decoded frames through two callbacks
 * into a preview window and an optional original window. The control bar's signals drive play,
 * pause, stop, seek, volume, frame steps and snapshots. A player is opened here, opened on the
 * open thread and delivered through its signals, or handed in through setPlayObject; releasePlayer
 * stops and releases whichever one is held. Three timers share the work: the progress timer moves
 * the bar and detects the end, the level timer feeds PCM blocks to the level views, and the screen
 * timer refreshes the frame between plays. Section playback shifts player times by m_sectionStart,
 * so callers see times from zero.
 */
#include "QBasePlayWidget.h"

#include "QBaseAudioDataWidget.h"
#include "QBasePlayControl.h"
#include "QBaseVideoWindow.h"
#include "QCodecPicture.h"
#include "QFileUtil.h"
#include "QPlayerOpenThread.h"
#include "QTheadTimer.h"
#include "ravel_codec.h"

#include <QDateTime>
#include <QDir>
#include <QImage>
#include <QTimerEvent>
#include <QtEndian>

#include <climits>

namespace {
// Period of the progress and level timers, and of the screen timer started on open, pause and
// stop.
constexpr int kTimerMs = 50;
// The time one PCM block of the level view covers.
constexpr int64_t kPcmBlockTime = 50000;
// Byte offset of the little-endian 32-bit field read from each PCM block; half of its value is
// emitted as the length.
constexpr int kSampleRateOffset = 24;

// The player is kept as an untyped pointer, and every codec call here goes through this cast.
devcodec_player_t* codec(void* player)
{
    return static_cast<devcodec_player_t*>(player);
}

// The callbacks make no virtual call: they may run while the widget is being
// destroyed, up to the release of the player in the base's destructor.
void VideoFrameLoopCall(void* context, void* frame)
{
    // context is the this pointer that InitPayerView registered with the player.
    static_cast<QBasePlayWidget*>(context)->drawVideoFrame(frame);
}

void VideoOriginalFrameLoopCall(void* context, void* frame)
{
    static_cast<QBasePlayWidget*>(context)->DrawOrignalVideoFrame(frame);
}

// QRect's right and bottom edges are inclusive, so the corners move in by the margins. For
// example, 0,0 to 99,99 with margins of 10 becomes 10,10 to 89,89, an 80 by 80 rect.
QRect shrunk(const QRect& rect, const QMargins& margins)
{
    return QRect(QPoint(rect.left() + margins.left(), rect.top() + margins.top()),
                 QPoint(rect.right() - margins.right(), rect.bottom() - margins.bottom()));
}

// Puts widget in slot, deleting the one there only when it was ours; a lent
// widget stays its lender's. False when nothing new was put in.
template <typename Widget>
bool adopt(Widget*& slot, bool& notOwned, Widget* widget, bool owned)
{
    // The same widget again changes nothing, including the ownership flag, so callers do not
    // repeat their attach steps.
    if (widget == slot)
        return false;
    // notOwned still describes the old widget at this point.
    if (!notOwned)
        delete slot;
    slot = widget;
    notOwned = !owned;
    // A null widget empties the slot and reports false, so callers skip attaching.
    return widget != nullptr;
}

void makeFrameless(QWidget* window)
{
    // Adds the frameless flag while keeping the window's other flags.
    window->setWindowFlags(window->windowFlags() | Qt::FramelessWindowHint);
}
} // namespace

// notifyFinish chooses what the end of playback does. True calls playFinished; false sets
// m_finished, so the next OnPlay stops the player before playing.
QBasePlayWidget::QBasePlayWidget(QWidget* parent, bool notifyFinish)
    : QTKWidget(parent, DrawFixed)
    , m_notifyFinish(notifyFinish)
{
    setFocusPolicy(Qt::ClickFocus);
    InitWgt();
}

QBasePlayWidget::~QBasePlayWidget()
{
    // The player is stopped and released first, while the windows its frame callbacks draw into
    // still exist.
    releasePlayer();
    // Views and the open thread are deleted only when owned; m_openParam is always this widget's
    // own copy.
    if (!m_levelViewNotOwned)
        delete m_levelView;
    delete m_screenTimer;
    if (!m_previewNotOwned)
        delete m_preview;
    if (!m_originalNotOwned)
        delete m_original;
    if (m_openThreadOwned)
        delete m_openThread;
    delete m_openParam;
}

void QBasePlayWidget::InitWgt()
{
    // The first preview window is owned, so a later setVideoPreviewWgt deletes it when lending
    // another.
    adopt(m_preview, m_previewNotOwned, new QBaseVideoWindow(this), true);
    makeFrameless(m_preview);
    m_preview->show();
    m_screenTimer = new QTheadTimer(this);
    connect(m_screenTimer, &QTheadTimer::emitTimerUpdata, this, &QBasePlayWidget::updataScreenTimer);
    // adopt is true for a new view, so the first level view is wired to emitAudioData and made
    // transparent to the mouse.
    if (adopt(m_levelView, m_levelViewNotOwned, new QBaseAudioDataWidget(this), true))
        attachLevelView(m_levelView);
    // Level views stay hidden until IsNoVideoSet finds audio without video.
    m_levelView->hide();
    m_openThread = new QPlayerOpenThread();
    connectOpenThread();
}

void QBasePlayWidget::connectOpenThread()
{
    connect(m_openThread, &QPlayerOpenThread::emitStartOpen, this, &QBasePlayWidget::onStartOpenPlayer);
    connect(m_openThread, &QPlayerOpenThread::emitFinishOpen, this, &QBasePlayWidget::onFinishOpenPlayer);
    connect(m_openThread, &QPlayerOpenThread::emitStopedOpen, this, &QBasePlayWidget::onStopedOpenPlayer);
}

void QBasePlayWidget::setPlayControlWgt(QBasePlayControl* control)
{
    // A null control is allowed; every push back to the bar checks m_control.
    m_control = control;
    if (!control)
        return;
    // emitStop also arrives when the base control's playFinished runs, since it re-emits as
    // emitStop.
    connect(control, &QBasePlayControl::emitPlay, this, &QBasePlayWidget::OnPlay);
    connect(control, &QBasePlayControl::emitPause, this, &QBasePlayWidget::OnPause);
    connect(control, &QBasePlayControl::emitStop, this, &QBasePlayWidget::OnStop);
    connect(control, &QBasePlayControl::emitProgressChange, this, &QBasePlayWidget::progressValueChange);
    connect(control, &QBasePlayControl::emitVolumeChange, this, &QBasePlayWidget::volumeValueChange);
    connect(control, &QBasePlayControl::emitFrameStepUp, this, &QBasePlayWidget::frameStepUp);
    connect(control, &QBasePlayControl::emitFrameStepDown, this, &QBasePlayWidget::frameStepDown);
    connect(control, &QBasePlayControl::emitBeginSeekAsync, this, &QBasePlayWidget::BeginAsyncSeek);
    connect(control, &QBasePlayControl::emitEndSeekAsync, this, &QBasePlayWidget::EndAsyncSeek);
    connect(control, &QBasePlayControl::emitRendererVolumeChange, this, &QBasePlayWidget::rendererVolumeValueChange);
    connect(control, &QBasePlayControl::emitScreenShot, this, &QBasePlayWidget::OnSnapshot);
}

void QBasePlayWidget::releasePlayer()
{
    // Stops before releasing. Clearing m_player turns later calls into no-ops through their null
    // checks.
    if (!m_player)
        return;
    devcodec_player_stop(codec(m_player));
    devcodec_player_release(codec(m_player));
    m_player = nullptr;
}

void QBasePlayWidget::setOpenParam(QPlayerParamInfo* param)
{
    delete m_openParam;
    // A copy is kept, so the caller keeps its param. Null clears it, and OpenFinishSet then skips
    // the open-param step.
    m_openParam = param ? new QPlayerParamInfo(*param) : nullptr;
}

// Both stored volumes go to the bar, but only the one matching m_rendererVolumeMode reaches the
// player, because each change slot returns early in the other mode.
void QBasePlayWidget::applyVolumes()
{
    setCtrlVolume(m_volume);
    volumeValueChange(m_volume);
    setCtrlRendererVolume(m_rendererVolume);
    rendererVolumeValueChange(m_rendererVolume);
}

void QBasePlayWidget::setPlayObject(void* player, qint64 position)
{
    // Takes over an opened player, which releasePlayer later stops and releases; null is ignored.
    if (!player)
        return;
    OnStop();
    // Zeroing the size makes previewVideoSize read the new player's own dimensions.
    m_previewSize = QSize(0, 0);
    // Handing in the current player again keeps it instead of releasing it.
    if (player != m_player)
        releasePlayer();
    m_player = player;
    m_preview->hide();
    resetPlayerView();
    devcodec_player_stop(codec(m_player));
    // position is section-relative; seekPlayerTime adds m_sectionStart.
    seekPlayerTime(position);
    devcodec_player_refresh_frame(codec(m_player));
    devcodec_player_set_param(codec(m_player), kPcmBlockTime);
    applyVolumes();
    ResizeVideoWindow();
    startUpdata(kTimerMs);
    playPosChange(position, playDuration());
    showTime(quint64(position));
    IsNoVideoSet();
    m_preview->show();
}

void QBasePlayWidget::playObjChange(void* player, qint64 position)
{
    setPlayObject(player, position);
}

void QBasePlayWidget::playObjChange(void* player)
{
    playObjChange(player, 0);
}

bool QBasePlayWidget::setPlayFile(QString path, uint width, uint height, QPlayerParamInfo* param)
{
    return setPlayFileForKey(path, 0, width, height, param);
}

bool QBasePlayWidget::setPlayFileForKey(QString path, uint key, uint width, uint height, QPlayerParamInfo* param)
{
    return openForKey(path, false, key, width, height, param);
}

bool QBasePlayWidget::setPlayUrlFile(QString url, uint key, uint width, uint height, QPlayerParamInfo* param)
{
    return openForKey(url, true, key, width, height, param);
}

bool QBasePlayWidget::openForKey(const QString& source, bool url, uint key, uint width, uint height,
                                 QPlayerParamInfo* param)
{
    // The current player is stopped and released before opening. The given size then overrides the
    // player's own size in previewVideoSize whenever its height is non-zero.
    OnStop();
    m_previewSize = QSize(0, 0);
    m_urlSource = url;
    releasePlayer();
    setOpenParam(param);
    m_previewSize = QSize(int(width), int(height));
    // Asynchronous: the thread opens the source and reports through onStartOpenPlayer,
    // onFinishOpenPlayer or onStopedOpenPlayer. A true result here means only that the open was
    // started.
    if (m_asyncOpen) {
        if (url)
            m_openThread->setPlayUrlFileForKey(source, key, width, height);
        else
            m_openThread->setPlayFileForKey(source, key, width, height);
        return true;
    }
    // Synchronous: OpenFinishSet runs at once, and its result is not passed on.
    m_player = url ? m_openThread->creatOpenPlayerWithUrl(source, key, width, height)
                   : m_openThread->creatOpenPlayer(source, key, width, height);
    OpenFinishSet();
    return true;
}

bool QBasePlayWidget::OpenFinishSet()
{
    if (!m_player)
        return false;
    // A zero result from applying the copied open param counts as failure. Both windows are
    // cleared and the player is released, leaving m_player null.
    if (m_openParam && devcodec_player_apply_open_param(codec(m_player), m_openParam->value) == 0) {
        m_preview->resetPlayView();
        if (m_original)
            m_original->resetPlayView();
        releasePlayer();
        return false;
    }
    // The same setup as setPlayObject, but from time 0 and without a seek.
    resetPlayerView();
    devcodec_player_refresh_frame(codec(m_player));
    devcodec_player_set_param(codec(m_player), kPcmBlockTime);
    applyVolumes();
    ResizeVideoWindow();
    startUpdata(kTimerMs);
    showTime(0);
    IsNoVideoSet();
    return true;
}

void QBasePlayWidget::onStartOpenPlayer()
{
    m_preview->resetPlayView();
    if (m_original)
        m_original->resetPlayView();
    emit emitPlayerOpenStart();
    if (m_control)
        m_control->setPlayerOpenStart();
}

void QBasePlayWidget::onFinishOpenPlayer()
{
    // The player comes from the thread; OpenFinishSet returns false at once when it is null, and
    // the bar and listeners are told either way.
    m_player = m_openThread->getPlayer();
    OpenFinishSet();
    if (m_control)
        m_control->setPlayerOpenFinish();
    emit emitPlayerOpenFinish();
}

void QBasePlayWidget::onStopedOpenPlayer()
{
    if (m_control)
        m_control->setPlayerOpenStoped();
    emit emitPlayerOpenStoped();
}

void QBasePlayWidget::resetPlayerView()
{
    if (m_player)
        InitPayerView();
}

void QBasePlayWidget::refreshPlayerView()
{
    if (m_player)
        devcodec_player_refresh_frame(codec(m_player));
}

void QBasePlayWidget::InitPayerView()
{
    if (!m_player)
        return;
    // Registers both frame callbacks with this widget as context. It runs for each new player,
    // from setPlayObject and OpenFinishSet.
    devcodec_player_set_preview_callback(codec(m_player), VideoFrameLoopCall, this);
    devcodec_player_set_original_callback(codec(m_player), VideoOriginalFrameLoopCall, this);
    m_preview->resetOpenGl();
    if (m_original)
        m_original->resetOpenGl();
}

bool QBasePlayWidget::drawVideoFrame(void* frame)
{
    return drawVideoFrame(frame, m_preview);
}

bool QBasePlayWidget::DrawOrignalVideoFrame(void* frame)
{
    return drawVideoFrame(frame, m_original);
}

bool QBasePlayWidget::drawVideoFrame(void* frame, QBaseVideoWindow* window)
{
    const int format = devcodec_frame_format(frame);
    const int width = devcodec_frame_width(frame);
    const int height = devcodec_frame_height(frame);
    auto plane = [frame](int index) { return const_cast<unsigned char*>(devcodec_frame_data(frame, index)); };
    // Format 0 is drawn as three planes through showYUVImage, each plane with its own line size.
    if (format == 0) {
        unsigned char* planes[3] = {plane(0), plane(1), plane(2)};
        int lineSizes[3] = {devcodec_frame_line_size(frame, 0), devcodec_frame_line_size(frame, 1),
                            devcodec_frame_line_size(frame, 2)};
        if (window)
            window->showYUVImage(planes, width, height, lineSizes);
        return true;
    }
    if (format == 30) {
        const int stride = devcodec_frame_line_size(frame, 0);
        // With no window the frame is dropped but still counts as handled.
        if (!window)
            return true;
        // The player gives these rows only for pictures with an alpha channel,
        // whose alpha is real: a sticker shows the window's background through
        // its transparency, a wholly transparent frame included.
        QImage shown = QCodecPicture::overBackground(plane(0), width, height, stride, window->bgColor());
        // The composited image's own row length is passed, not the player's stride.
        window->showImage(shown.bits(), unsigned(width), unsigned(height), unsigned(shown.bytesPerLine()));
        return true;
    }
    // Any format other than 0 and 30 is reported as not drawn.
    return false;
}

QSize QBasePlayWidget::previewVideoSize(void* player)
{
    // A size given at open time, with a non-zero height, wins over the player's.
    if (m_previewSize.height() != 0)
        return m_previewSize;
    void* source = player ? player : m_player;
    // With no player, the zero size is returned as it is.
    if (!source)
        return m_previewSize;
    QSize size(devcodec_player_video_width(codec(source)), devcodec_player_video_height(codec(source)));
    int numerator = 0;
    int denominator = 0;
    devcodec_player_display_aspect(codec(source), &numerator, &denominator);
    // A known display aspect replaces the whole size with the ratio itself. For example, 1920 by
    // 1080 with aspect 16:9 gives 16 by 9, which the windows receive as their video size.
    if (numerator != 0 && denominator != 0)
        size = QSize(numerator, denominator);
    return size;
}

void QBasePlayWidget::ResizeVideoWindow()
{
    const QSize size = previewVideoSize(nullptr);
    m_preview->setVideoSize(size.width(), size.height());
    if (m_original)
        m_original->setVideoSize(size.width(), size.height());
}

void QBasePlayWidget::resetControlLocation()
{
    // When an original window exists, the rect inside the play margins is split in two. With left
    // 0 and right 999, the original takes 505 to 999 and the preview keeps 0 to 494, leaving a 10
    // pixel gap.
    QRect r = shrunk(rect(), m_playMargins);
    if (m_original) {
        m_original->setGeometry(QRect(QPoint(r.left() + r.width() / 2 + 5, r.top()), r.bottomRight()));
        r.setRight(r.right() - r.width() / 2 - 5);
    }
    if (m_originalLevelView)
        m_originalLevelView->setGeometry(QRect(QPoint(r.left() + r.width() / 2 + 5, r.top()), r.bottomRight()));
    m_preview->setGeometry(r);
    // The level view overlays the whole widget less its own margins, regardless of the play
    // margins.
    if (m_levelView)
        m_levelView->setGeometry(shrunk(rect(), m_levelMargins));
    ResizeVideoWindow();
    // With m_resizeShowFrame set, the current frame is refreshed at once at the new size.
    if (m_player && m_resizeShowFrame)
        devcodec_player_refresh_frame(codec(m_player));
}

void QBasePlayWidget::IsNoVideoSet()
{
    // With video, the windows are shown and the level views hidden; with audio only, the reverse.
    // With neither, visibility stays as it was.
    if (isHaveVideoAudio(true))
        showAudioDataDlg(false);
    else if (isHaveVideoAudio(false))
        showAudioDataDlg(true);
}

void QBasePlayWidget::showAudioDataDlg(bool show)
{
    for (QWidget* view : {static_cast<QWidget*>(m_levelView), static_cast<QWidget*>(m_originalLevelView)}) {
        if (view)
            view->setVisible(show);
    }
    for (QWidget* window : {static_cast<QWidget*>(m_preview), static_cast<QWidget*>(m_original)}) {
        if (window)
            window->setVisible(!show);
    }
}

bool QBasePlayWidget::isHaveVideoAudio(bool video)
{
    if (!m_player)
        return false;
    return (video ? devcodec_player_has_video(codec(m_player)) : devcodec_player_has_audio(codec(m_player))) != 0;
}

void QBasePlayWidget::setVideoPreviewWgt(QBaseVideoWindow* window)
{
    // A lent window stays the caller's; an owned one it replaces is deleted.
    if (adopt(m_preview, m_previewNotOwned, window, false))
        makeFrameless(window);
}

void QBasePlayWidget::setVideoOriginalWgt(QBaseVideoWindow* window)
{
    if (adopt(m_original, m_originalNotOwned, window, false))
        makeFrameless(window);
}

void QBasePlayWidget::createVideoOriginalWgt()
{
    // Each call replaces the original window with a new owned one, but the original level view is
    // created only once.
    adopt(m_original, m_originalNotOwned, new QBaseVideoWindow(this), true);
    makeFrameless(m_original);
    m_original->show();
    if (!m_originalLevelView) {
        adopt(m_originalLevelView, m_originalLevelViewNotOwned, new QBaseAudioDataWidget(this), true);
        attachLevelView(m_originalLevelView);
        m_originalLevelView->hide();
    }
}

void QBasePlayWidget::setAudioDataWidget(QBaseAudioDataWidget* view)
{
    if (adopt(m_levelView, m_levelViewNotOwned, view, false))
        attachLevelView(view);
}

void QBasePlayWidget::setOriginalAudioDataWidget(QBaseAudioDataWidget* view)
{
    if (adopt(m_originalLevelView, m_originalLevelViewNotOwned, view, false))
        attachLevelView(view);
}

void QBasePlayWidget::attachLevelView(QBaseAudioDataWidget* view)
{
    // Level views let mouse events through to the widget beneath and receive every emitAudioData.
    view->setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(this, &QBasePlayWidget::emitAudioData, view, &QBaseAudioDataWidget::setAudioData);
}

void QBasePlayWidget::setAudioDataWidgetMargin(QMargins margins)
{
    m_levelMargins = margins;
    resetControlLocation();
}

void QBasePlayWidget::setPlayWgtMargin(QMargins margins)
{
    m_playMargins = margins;
    resetControlLocation();
}

void QBasePlayWidget::setPlayerOpenThread(QPlayerOpenThread* thread, bool owned)
{
    // The old thread is deleted only when it was owned; owned decides whether this widget later
    // deletes the new one.
    if (thread == m_openThread)
        return;
    if (m_openThreadOwned)
        delete m_openThread;
    m_openThread = thread;
    m_openThreadOwned = owned;
    if (thread)
        connectOpenThread();
}

bool QBasePlayWidget::isPlaying()
{
    return m_player && devcodec_player_play_state(codec(m_player)) != 0;
}

qint64 QBasePlayWidget::playDuration()
{
    // Without a player the duration is 1, keeping divisions by the duration away from zero. A
    // section duration of at least 1 overrides the player's.
    if (!m_player)
        return 1;
    if (m_sectionDuration >= 1)
        return m_sectionDuration;
    return devcodec_player_duration(codec(m_player));
}

bool QBasePlayWidget::seekPlayerTime(qint64 time)
{
    if (!m_player)
        return false;
    // Times are section-relative: with m_sectionStart at 5000000, a seek to 1000000 goes to
    // 6000000 in the player.
    return devcodec_player_seek(codec(m_player), time + m_sectionStart) != 0;
}

qint64 QBasePlayWidget::getPlayerCurrentTime()
{
    if (!m_player)
        return 0;
    const qint64 time = devcodec_player_current_time(codec(m_player));
    // A player time of 0 stays 0 instead of going negative by the section start.
    return time == 0 ? 0 : time - m_sectionStart;
}

qint64 QBasePlayWidget::getVideoCurrentTime()
{
    if (!m_player)
        return 0;
    const qint64 time = devcodec_player_video_time(codec(m_player));
    // LLONG_MIN from the player means no video time and is reported as 0.
    return time == LLONG_MIN ? 0 : time - m_sectionStart;
}

// Takes effect on the next seek and time read; a duration below 1 falls back to the player's.
void QBasePlayWidget::setPlaySection(qint64 start, qint64 duration)
{
    m_sectionStart = start;
    m_sectionDuration = duration;
}

void QBasePlayWidget::setScreenShotsInfo(QString folder, QString prefix, QString format)
{
    m_snapshotFolder = folder;
    m_snapshotPrefix = prefix;
    m_snapshotFormat = format;
}

void QBasePlayWidget::startUpdata(int ms)
{
    // The screen timer only refreshes the frame; it runs while playback is paused or stopped.
    m_screenTimer->startTimer(ms);
}

void QBasePlayWidget::stopUpdata()
{
    m_screenTimer->stopTimer();
}

bool QBasePlayWidget::isActiveUpdata()
{
    return m_screenTimer->isActive();
}

void QBasePlayWidget::showTime(quint64 time)
{
    if (m_control)
        m_control->setPlayLabelTime(time, quint64(playDuration()));
}

void QBasePlayWidget::showPlayOrPause(bool playing)
{
    if (m_control)
        m_control->showPlayOrPause(playing);
}

void QBasePlayWidget::playFinished()
{
    if (m_control)
        m_control->playFinished();
}

void QBasePlayWidget::setCtrlProgress(double percent)
{
    if (m_control)
        m_control->setPlayProSlider(percent);
}

void QBasePlayWidget::setCtrlVolume(uint volume)
{
    if (m_control)
        m_control->setPlayVolumeSlider(volume);
}

void QBasePlayWidget::setCtrlRendererVolume(uint volume)
{
    if (m_control)
        m_control->setPlayRendererVolumeSlider(volume);
}

void QBasePlayWidget::setFrameBtnEnable(bool enable)
{
    if (m_control)
        m_control->setFrameBtnEnable(enable);
}

void QBasePlayWidget::OnPlay()
{
    // The bar shows playing even when there is no player.
    showPlayOrPause(true);
    if (!m_player)
        return;
    // After an end that was not reported, m_finished is set, so the player is stopped first with
    // the same call OnStop uses.
    if (m_finished)
        devcodec_player_stop(codec(m_player));
    devcodec_player_play(codec(m_player));
    m_finished = false;
    // While playing, the progress and level timers replace the screen timer; the level timer only
    // runs for a visible level view.
    if (isActiveUpdata())
        stopUpdata();
    if (m_levelView && !m_levelView->isHidden() && !m_levelTimer.isActive())
        m_levelTimer.start(kTimerMs, this);
    if (!m_progressTimer.isActive())
        m_progressTimer.start(kTimerMs, this);
}

void QBasePlayWidget::OnPause()
{
    showPlayOrPause(false);
    m_finished = false;
    // A zero result from pause leaves the timers as they are; only the bar and m_finished change.
    if (!m_player || devcodec_player_pause(codec(m_player)) == 0)
        return;
    if (!isActiveUpdata())
        startUpdata(kTimerMs);
    m_progressTimer.stop();
    m_levelTimer.stop();
    // A null block with length 0 clears the level views.
    emit emitAudioData(nullptr, 0);
}

void QBasePlayWidget::OnStop()
{
    showPlayOrPause(false);
    m_finished = false;
    if (!m_player)
        return;
    // A section player is paused and sent back to the section start instead of being stopped.
    if (getIsSectionPlayer()) {
        devcodec_player_pause(codec(m_player));
        seekPlayerTime(0);
    } else {
        devcodec_player_stop(codec(m_player));
    }
    if (!isActiveUpdata())
        startUpdata(kTimerMs);
    m_progressTimer.stop();
    m_levelTimer.stop();
    showTime(0);
    setCtrlProgress(0.0);
    emit emitAudioData(nullptr, 0);
}

void QBasePlayWidget::OnClose()
{
    releasePlayer();
}

void QBasePlayWidget::timerEvent(QTimerEvent* event)
{
    // Both timers were started with this widget as receiver; any other timer id goes to the base
    // class.
    if (event->timerId() == m_progressTimer.timerId())
        playUpdataTimer();
    else if (event->timerId() == m_levelTimer.timerId())
        updataAudioDataTime();
    else
        QTKWidget::timerEvent(event);
}

void QBasePlayWidget::playUpdataTimer()
{
    if (!m_player)
        return;
    bool ended = devcodec_player_is_end(codec(m_player)) != 0;
    // In section mode, reaching the section length ends playback when the player reports play
    // state 1 or its own end. Either way the player is put at the section end.
    if (getIsSectionPlayer() && getPlayerCurrentTime() >= playDuration()) {
        ended = devcodec_player_play_state(codec(m_player)) == 1 || devcodec_player_is_end(codec(m_player)) != 0;
        seekPlayerTime(playDuration());
    }
    const qint64 duration = playDuration();
    // total is never 0, so the percentage below cannot divide by zero.
    const qint64 total = duration == 0 ? 1 : duration;
    if (ended) {
        // The end shows the full duration, except that a duration of 1 is shown as 0.
        const qint64 position = duration == 1 ? 0 : duration;
        playPosChange(position, total);
        showTime(quint64(position));
        m_preview->update();
        // OnPause clears m_finished, so m_finished is set only after it.
        OnPause();
        // With notifyFinish the bar's playFinished runs; in the base control it emits emitStop,
        // which reaches OnStop.
        if (m_notifyFinish)
            playFinished();
        else
            m_finished = true;
        return;
    }
    const qint64 current = getPlayerCurrentTime();
    // A time of 0 leaves the bar as it was.
    if (current == 0)
        return;
    // current is capped at total, so 7500000 of 10000000 shows 75 percent and an overrun shows
    // 100. The label still shows the uncapped time.
    const qint64 position = (current == 1 && total == 1) ? 0 : qMin(current, total);
    playPosChange(position, total);
    showTime(quint64(current));
    m_preview->update();
}

void QBasePlayWidget::playPosChange(qint64 position, qint64 total)
{
    // Converts to the 0 to 100 range of the bar's slider: 2500 of 10000 gives 25.0.
    setCtrlProgress(position * 100.0 / (total == 0 ? 1 : total));
}

void QBasePlayWidget::progressValueChange(double fraction)
{
    if (!m_player)
        return;
    // An ended player is stopped before the seek.
    if (devcodec_player_is_end(codec(m_player)) != 0)
        devcodec_player_stop(codec(m_player));
    // fraction scales the duration: 0.25 of 8000000 seeks to 2000000, plus the section start.
    const qint64 time = qint64(playDuration() * fraction);
    seekPlayerTime(time);
    // Cleared so the next OnPlay does not stop the player again.
    m_finished = false;
    showTime(quint64(time));
}

void QBasePlayWidget::BeginAsyncSeek()
{
    if (m_player)
        devcodec_player_seek_begin(codec(m_player), 2000000);
}

void QBasePlayWidget::EndAsyncSeek()
{
    if (m_player)
        devcodec_player_seek_end(codec(m_player));
}

void QBasePlayWidget::volumeValueChange(quint32 volume)
{
    // Only the volume of the active mode is stored and sent; the other is ignored.
    if (m_rendererVolumeMode)
        return;
    m_volume = volume;
    sendVolume(volume);
}

void QBasePlayWidget::rendererVolumeValueChange(quint32 volume)
{
    if (!m_rendererVolumeMode)
        return;
    m_rendererVolume = volume;
    sendVolume(volume);
}

void QBasePlayWidget::sendVolume(quint32 volume)
{
    if (!m_player)
        return;
    // The set call is bracketed by volume_update with 1 and then 0, in that order.
    devcodec_player_volume_update(codec(m_player), 1);
    devcodec_player_set_volume(codec(m_player), volume);
    devcodec_player_volume_update(codec(m_player), 0);
}

void QBasePlayWidget::frameStepUp()
{
    stepFrame(1);
}

void QBasePlayWidget::frameStepDown()
{
    stepFrame(-1);
}

void QBasePlayWidget::stepFrame(int direction)
{
    if (!m_player)
        return;
    // Pauses first, then steps one frame in the given direction. It then updates the bar at once,
    // because OnPause stopped the progress timer.
    OnPause();
    devcodec_player_frame_step(codec(m_player), direction);
    playUpdataTimer();
}

void QBasePlayWidget::updataScreenTimer()
{
    // Refreshes only while a player exists, the preview is visible or absent, and the timer is
    // running.
    if (m_player && (!m_preview || m_preview->isVisible()) && m_screenTimer->isRunning())
        devcodec_player_refresh_frame(codec(m_player));
}

void QBasePlayWidget::updataAudioDataTime()
{
    if (!m_player)
        return;
    // The block is freed right after the emit, so receivers must use or copy the data during the
    // call.
    unsigned char* block = devcodec_player_pcm_block(codec(m_player), 1);
    if (block)
        emit emitAudioData(block, int(qFromLittleEndian<quint32>(block + kSampleRateOffset) / 2));
    devcodec_player_free_pcm_block(block);
}

void QBasePlayWidget::OnSnapshot()
{
    // Without a folder, no snapshot is taken.
    if (m_snapshotFolder.isEmpty())
        return;
    // The name is the prefix, a millisecond timestamp and the lower-case format, defaulting to
    // Snapshot and png: Snapshot_<timestamp>.png.
    const QString name = QString("%1_%2.%3")
                             .arg(m_snapshotPrefix.isEmpty() ? QString("Snapshot") : m_snapshotPrefix,
                                  QDateTime::currentDateTime().toString("yyyyMMddhhmmsszzz"),
                                  (m_snapshotFormat.isEmpty() ? QString("PNG") : m_snapshotFormat).toLower());
    // The folder is created when it is missing.
    QDir().mkpath(m_snapshotFolder);
    QString path = QString("%1/%2").arg(m_snapshotFolder, name);
    path.replace('\\', '/').replace("//", "/");
    // The path is announced only after a successful save.
    if (screenShots(path))
        emit emitScreenShotsPath(path);
}

bool QBasePlayWidget::screenShots(const QString& path)
{
    if (!m_player)
        return false;
    // Without a known display aspect, 0 by 0 goes to the snapshot call.
    int numerator = 0;
    int denominator = 0;
    devcodec_player_display_aspect(codec(m_player), &numerator, &denominator);
    int width = 0;
    int height = 0;
    if (numerator != 0 && denominator != 0) {
        width = devcodec_player_video_width(codec(m_player));
        height = devcodec_player_video_height(codec(m_player));
        // The shorter side grows to match the aspect, with an odd result rounded up to even. For
        // example, 1920 by 1080 with 4:3 becomes 1920 by 1440, and 720 by 576 with 16:9 becomes
        // 1024 by 576.
        if (qint64(height) * numerator <= qint64(width) * denominator)
            height = int((qint64(width) * denominator / numerator + 1) & ~1LL);
        else
            width = int((qint64(height) * numerator / denominator + 1) & ~1LL);
    }
    int length = 0;
    unsigned char* encoded = devcodec_player_snapshot(codec(m_player), width, height, 0, &length);
    if (!encoded)
        return false;
    QImage image;
    // The player returns encoded image bytes, which are decoded here and then freed with the
    // player's own free call.
    image.loadFromData(encoded, length);
    devcodec_player_free_snapshot(encoded);
    // The format goes to the saver in upper case, with quality 100.
    const QString format = (m_snapshotFormat.isEmpty() ? QString("PNG") : m_snapshotFormat).toUpper();
    // Never overwrite, nor write through a link: a file already there keeps its content.
    return QFileUtil::savePrivateImage(image, path, format.toLatin1().constData(), 100);
}
